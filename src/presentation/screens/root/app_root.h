#pragma once

#include "presentation/screens/root/app_quit_sequence.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/screens/main_layout/main_layout_wiring.h"

class QWidget;

namespace kestrevan {

class AuthSource;
class MyApp;
class ProviderTree;

struct AppRootInputs {
    QuitSteps quit{};
    GoalSettingProvider::CoachControl coach{};
    // The monitor's diagnostic sink: the coach log's writer. Empty: the console.
    std::function<void(const QString &line)> coachLog{};
    // The process-wide services the tree lists as existing values; any may be absent.
    QObject *coachUpdater = nullptr;
    QObject *updateService = nullptr;
    QObject *binaryUpdate = nullptr;
    QObject *coachPatch = nullptr;
    // What the main layout's app bar reaches of the coach.
    MainLayoutCoach mainLayout{};
};

// Called by start-up once the session is restored: builds the provider tree around the restored
// sign-in provider, puts the root view into `view` (the main window's content) inside the zoom
// layer and its keys when the process has a zoom controller, and wires the
// window's frame probe to the performance monitor and analytics, and the display figures to
// error reports and analytics. Everything lives as long as `view`.
MyApp &installAppRoot(QWidget &view, AuthSource &auth, AppRootInputs inputs = {});

} // namespace kestrevan
