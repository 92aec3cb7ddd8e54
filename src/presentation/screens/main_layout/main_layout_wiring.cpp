/*
 * Collects the router, history and providers that the root view holds into one services struct,
 * and wraps that step in a factory for the main layout screen. Callbacks for the app bar and the
 * tour overlay hold guarded pointers or look their service up when they run, so a target that has
 * gone turns the call into a no-op. The coach callbacks are passed through as given, apart from
 * logout, which has a fallback here.
 */
#include "presentation/screens/main_layout/main_layout_wiring.h"

#include "core/di/process_instance.h"
#include "core/di/provider_tree.h"
#include "core/navigation/app_router.h"
#include "core/navigation/navigation_history.h"
#include "core/services/analytics_service.h"
#include "core/services/coach/updates/coach_updater_service.h"
#include "core/services/storage_service.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/screens/main_layout/main_layout_screen.h"
#include "presentation/screens/root/my_app.h"
#include "presentation/widgets/tour/tour_overlay.h"
#include "root/app_providers.h"

namespace kestrevan {

MainLayoutServices mainLayoutServices(MyApp &root, const MainLayoutCoach &coach)
{
    ProviderTree &tree = root.providers();
    MainLayoutServices services;
    services.router = &root.router();
    services.history = &root.history();
    services.goalSetting = tree.find<GoalSettingProvider>();
    services.profile = tree.find<ProfileProvider>();
    services.performance = tree.find<PerformanceProvider>();
    services.gameAnalysis = tree.find<GameAnalysisProvider>();
    services.tour = tree.find<TourProvider>();
    // Looked up by key and only when the tree has it; an entry of another type casts to null.
    if (tree.contains(provider_keys::kCoachUpdaterService))
        services.coachUpdater = qobject_cast<CoachUpdaterService *>(tree.readObject(provider_keys::kCoachUpdaterService));
    // The store is looked up at each call, not now, so one registered later still counts; with no
    // store the answer is false.
    services.telemetrySelected = [] {
        try {
            const StorageService *storage = ProcessInstance<StorageService>::find();
            return storage && storage->isTelemetrySelected();
        } catch (const std::exception &) {
            return false; // only a debug line reads it
        }
    };

    AppBarServices &bar = services.appBar;
    QPointer<AppRouter> router = services.router;
    bar.go = [router](const QString &location) {
        if (router)
            router->go(location);
    };
    QPointer<NavigationHistory> history = services.history;
    bar.goHome = [history] {
        if (history)
            history->goHome();
    };
    bar.logEvent = [](const QString &event) {
        if (auto *analytics = ProcessInstance<AnalyticsService>::find())
            analytics->logEvent(event);
    };
    bar.coachLifecycle = coach.lifecycle;
    bar.canRetryCoach = coach.canRetry;
    bar.retryCoach = coach.retry;
    bar.logoutManually = coach.logoutManually;
    // A logout callback handed in by start-up wins. The provider's own is used only when that one
    // is empty and the tree holds an AuthProvider.
    if (!bar.logoutManually && tree.contains(ProviderTree::keyOf<AuthProvider>())) {
        QPointer<AuthProvider> auth = tree.find<AuthProvider>();
        bar.logoutManually = [auth] {
            if (auth)
                auth->logoutManually();
        };
    }
    bar.profile = services.profile;
    bar.performance = services.performance;
    bar.tour = services.tour;
    QPointer<TourProvider> tour = services.tour;
    // Each call builds a new overlay without a parent, so the caller has to place it; null means
    // the tour provider has gone.
    services.tourOverlay = [tour, router]() -> QWidget * {
        if (!tour)
            return nullptr;
        TourOverlayServices overlay;
        overlay.tour = tour;
        overlay.go = [router](const QString &location) {
            if (router)
                router->go(location);
        };
        return new TourOverlay(std::move(overlay));
    };
    return services;
}

std::function<QWidget *(QWidget *child, MyApp &root)> mainLayoutFactory(MainLayoutCoach coach)
{
    // The coach is captured by value, so the factory can outlive its argument, while the services
    // are gathered afresh for each screen.
    return [coach](QWidget *child, MyApp &root) -> QWidget * {
        return new MainLayoutScreen(child, mainLayoutServices(root, coach));
    };
}

} // namespace kestrevan
