// A window of a signed-in user for gallery pages: the real providers, the real router and the main
// layout around the routed page. Pages set the providers up, then mount the layout.
#pragma once

#include "core/navigation/app_router.h"
#include "core/navigation/navigation_history.h"
#include "core/services/coach/status/coach_lifecycle_notifier.h"
#include "core/services/coach/updates/coach_updater_service.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/screens/main_layout/main_layout_screen.h"
#include "presentation/screens/root/router_view.h"
#include "presentation/screens/root/screen_registry.h"
#include "root/router_config.h"

#include <QVBoxLayout>

#include <functional>

namespace kestrevan::gallery {

// Assembles providers, a router with the application's own routes and a navigation history, so
// that a gallery page can show a screen inside the real main layout. The constructor creates them
// as children of the host; a page then adjusts them through the public pointers, registers its
// screens and calls mount(). Mounting gives the screen registry a shell builder that wraps a
// routed widget in the main layout, wired to these same objects, and then adds the router view.
// Call mount() once: it installs the host's layout, and a widget can have only one.
class SignedInLayoutHost : public QWidget {
public:
    explicit SignedInLayoutHost(const QString &initialLocation)
    {
        AppRouter::Config config;
        config.routes = RouterConfig::routes();
        config.initialLocation = initialLocation;
        router = new AppRouter(config, this);
        history = new NavigationHistory(this);
        // Attached here in the constructor, before a page gets the chance to navigate.
        history->attach(router);
        // Comes before the profile provider, whose constructor takes it by reference.
        performance = new PerformanceProvider;
        performance->setParent(this);
        profile = new ProfileProvider(*performance);
        profile->setParent(this);
        profile->updateAuth(QStringLiteral("token"), true, QStringLiteral("76561198000000001"));
        goals = new GoalSettingProvider;
        goals->setParent(this);
        games = new GameAnalysisProvider;
        games->setParent(this);
        updater = new CoachUpdaterService;
        updater->setParent(this);
        // The callback does nothing, so whatever the tour reports through it is dropped.
        tour = new TourProvider(nullptr, [](const QString &, const QVariantMap &) {});
        tour->setParent(this);
        coach = new CoachLifecycleNotifier(this);
    }

    // Builds the layout once the providers stand as the page wants them. `top` goes above it.
    void mount(const std::function<void(MainLayoutServices &)> &customize, QWidget *top = nullptr)
    {
        // Captures customize by value, because the registry keeps the builder and may call it
        // after mount() has returned. The provider pointers are read through this on each call.
        m_screens.setShell([this, customize](QWidget *child) {
            MainLayoutServices s;
            s.router = router;
            s.history = history;
            s.goalSetting = goals;
            s.profile = profile;
            s.coachUpdater = updater;
            s.performance = performance;
            s.gameAnalysis = games;
            s.tour = tour;
            s.appBar.profile = profile;
            s.appBar.performance = performance;
            s.appBar.coachLifecycle = coach;
            // Runs last, so a page can override anything set above. An empty function is allowed
            // and leaves the defaults as they are.
            if (customize)
                customize(s);
            return new MainLayoutScreen(child, std::move(s));
        });
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        if (top)
            column->addWidget(top);
        // With stretch 1 the router view takes the height left over by `top`, which is added
        // without a stretch of its own.
        column->addWidget(new RouterView(*router, m_screens, this), 1);
    }

    // The routed screens; pages add the screen they show before mounting.
    ScreenRegistry &screens() { return m_screens; }

    // Public so that pages can set them up before mounting. The host owns them as QObject
    // children, so a page must not delete them.
    AppRouter *router;
    NavigationHistory *history;
    PerformanceProvider *performance;
    ProfileProvider *profile;
    GoalSettingProvider *goals;
    GameAnalysisProvider *games;
    CoachUpdaterService *updater;
    TourProvider *tour;
    CoachLifecycleNotifier *coach;

private:
    // Handed out by reference through screens(), so screens added by a page land in the same
    // registry that mount() passes to the router view.
    ScreenRegistry m_screens;
};

} // namespace kestrevan::gallery
