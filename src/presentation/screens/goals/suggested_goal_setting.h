#pragma once

#include "presentation/screens/goals/goals_context.h"

#include <QWidget>

namespace kestrevan {

// The "Suggested goal setting" tab: a card for each of the player's two most played roles, or a locked sample.
class SuggestedGoalSetting final : public QWidget {
    Q_OBJECT

public:
    explicit SuggestedGoalSetting(GoalsContext context, QWidget *parent = nullptr);
    ~SuggestedGoalSetting() override;

private:
    GoalsContext m_context;
};

} // namespace kestrevan
