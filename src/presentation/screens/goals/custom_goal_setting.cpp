#include "presentation/screens/goals/custom_goal_setting.h"

namespace kestrevan {

CustomGoalSetting::CustomGoalSetting(GoalsContext context, QWidget *parent) : QWidget(parent), m_context(std::move(context)) {}

CustomGoalSetting::~CustomGoalSetting() = default;

} // namespace kestrevan
