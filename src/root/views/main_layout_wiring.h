#pragma once

#include "presentation/screens/main_layout/main_layout_screen.h"

#include <functional>

namespace kestrevan {

class AnalyticsService;
class AppRouter;
class CoachedSessionCue;
class CoachLifecycleNotifier;
class NavigationHistory;
class ProviderTree;
class RestartLoopGuard;
class StorageService;

// What the app bar in the main layout reaches of the coach and the sign-in, as start-up hands it.
struct MainLayoutCoach {
    const CoachLifecycleNotifier *lifecycle = nullptr;
    std::function<bool()> canRetry{};
    std::function<void()> retry{};
    std::function<void()> logoutManually{};
};

// What the main layout is wired from: the root view's provider tree, router and history, the
// store, analytics and the coached-session cue. Absent ones are not used.
struct MainLayoutSources {
    ProviderTree *providers = nullptr;
    AppRouter *router = nullptr;
    NavigationHistory *history = nullptr;
    StorageService *storage = nullptr;
    AnalyticsService *analytics = nullptr;
    CoachedSessionCue *coachedSessionCue = nullptr;
    MainLayoutCoach coach{};
    RestartLoopGuard *loopGuard = nullptr;
};

MainLayoutServices mainLayoutServices(const MainLayoutSources &sources);

} // namespace kestrevan
