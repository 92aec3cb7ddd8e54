#pragma once

#include "presentation/widgets/goals/try_next_row.h"

#include <QPointer>

namespace kestrevan {

class GoalSettingProvider;
class PerformanceProvider;
class ProfileProvider;
class TourProvider;

// What the goals screen and its two tabs read: the providers of the application's tree, and what
// their goal cards do on their own (load the heroes to try next, log their events).
struct GoalsContext {
    QPointer<GoalSettingProvider> goals;
    QPointer<PerformanceProvider> performance;
    QPointer<ProfileProvider> profile;
    QPointer<TourProvider> tour;
    TryNextLoader tryNextLoader{};
    TryNextLogEvent logCardEvent{};
};

} // namespace kestrevan
