#pragma once

#include <QPointer>

class QWidget;

namespace kestrevan {

class GoalSettingProvider;
class PerformanceProvider;
class ProfileProvider;
class TourProvider;

// The providers the goals screen and its two tabs read, found in the application root's tree.
struct GoalsContext {
    QPointer<GoalSettingProvider> goals;
    QPointer<PerformanceProvider> performance;
    QPointer<ProfileProvider> profile;
    QPointer<TourProvider> tour;

    // From the application root above `widget`; all none when there is no root yet.
    static GoalsContext fromApp(QWidget *widget);
};

} // namespace kestrevan
