/*
 * Turns the main layout's sources into the pointers and callbacks its widgets work with. Providers
 * are looked up once, while the callbacks test their target on each call, since the layout may
 * outlive what they reach. Router, history, analytics, tour and loop guard are captured as
 * QPointers, which become null when the object is destroyed, so a late call does nothing or yields
 * no widget.
 */
#include "root/views/main_layout_wiring.h"

#include "core/di/provider_tree.h"
#include "core/navigation/app_route_paths.h"
#include "core/navigation/app_router.h"
#include "core/navigation/navigation_history.h"
#include "core/services/analytics_service.h"
#include "core/services/app_update/restart_loop_guard.h"
#include "core/services/coach/updates/coach_updater_service.h"
#include "core/services/storage_service.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/widgets/tour/tour_overlay.h"
#include "presentation/widgets/update/loop_guard_banner.h"
#include "root/app_providers.h"

namespace kestrevan {

MainLayoutServices mainLayoutServices(const MainLayoutSources &sources)
{
    MainLayoutServices services;
    services.router = sources.router;
    services.history = sources.history;
    // Without a tree the provider pointers keep their defaults, and the app bar and the tour
    // overlay below get the same values.
    if (ProviderTree *tree = sources.providers) {
        services.goalSetting = tree->find<GoalSettingProvider>();
        services.profile = tree->find<ProfileProvider>();
        services.performance = tree->find<PerformanceProvider>();
        services.gameAnalysis = tree->find<GameAnalysisProvider>();
        services.tour = tree->find<TourProvider>();
        // The key is tested before it is read, and the cast gives null if the object stored under
        // it is of another type.
        if (tree->contains(provider_keys::kCoachUpdaterService))
            services.coachUpdater =
                qobject_cast<CoachUpdaterService *>(tree->readObject(provider_keys::kCoachUpdaterService));
    }
    const StorageService *storage = sources.storage; // lives for the process
    // A null store counts as not selected.
    services.telemetrySelected = [storage] {
        try {
            return storage && storage->isTelemetrySelected();
        } catch (const std::exception &) {
            return false; // only a debug line reads it
        }
    };

    AppBarServices &bar = services.appBar;
    // Copied by value into each lambda, so none of them refers to this function's locals after it
    // returns.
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
    QPointer<AnalyticsService> analytics(sources.analytics);
    bar.logEvent = [analytics](const QString &event) {
        if (analytics)
            analytics->logEvent(event);
    };
    bar.coachLifecycle = sources.coach.lifecycle;
    bar.canRetryCoach = sources.coach.canRetry;
    bar.retryCoach = sources.coach.retry;
    bar.logoutManually = sources.coach.logoutManually;
    // Copied from the fields filled above, so the tree lookup has to come first.
    bar.profile = services.profile;
    bar.performance = services.performance;
    bar.tour = services.tour;
    bar.coachedSessionCue = sources.coachedSessionCue;
    QPointer<TourProvider> tour = services.tour;
    // Runs when the layout asks for the overlay, not now. The new widget is given no parent here,
    // so the caller has to take it over.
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
    QPointer<RestartLoopGuard> guard(sources.loopGuard);
    // The warning is checked at the time of the call, so no banner is made once it has been
    // cleared.
    services.loopGuardBanner = [guard, router]() -> QWidget * {
        if (!guard || !guard->hasPendingLoopWarning())
            return nullptr;
        LoopGuardBannerServices banner;
        // The banner can ask again later; with the guard gone the answer is false.
        banner.hasPendingWarning = [guard] { return guard && guard->hasPendingLoopWarning(); };
        banner.clearWarning = [guard] {
            if (guard)
                guard->clearLoopWarning();
        };
        banner.openSettings = [router] {
            if (router)
                router->go(routes::settings);
        };
        return new LoopGuardBanner(std::move(banner));
    };
    return services;
}

} // namespace kestrevan
