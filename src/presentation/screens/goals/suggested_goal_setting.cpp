#include "presentation/screens/goals/suggested_goal_setting.h"

namespace kestrevan {

SuggestedGoalSetting::SuggestedGoalSetting(GoalsContext context, QWidget *parent) : QWidget(parent), m_context(std::move(context)) {}

SuggestedGoalSetting::~SuggestedGoalSetting() = default;

} // namespace kestrevan
