#pragma once

#include "presentation/screens/goals/goals_context.h"

#include <QWidget>

namespace kestrevan {

// The "Custom goal setting" tab: up to two roles picked in a grid of five, a card per role.
class CustomGoalSetting final : public QWidget {
    Q_OBJECT

public:
    explicit CustomGoalSetting(GoalsContext context, QWidget *parent = nullptr);
    ~CustomGoalSetting() override;

private:
    GoalsContext m_context;
};

} // namespace kestrevan
