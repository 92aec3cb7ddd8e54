#include "../services/performance/perf_test_fixture.h"
#include "core/navigation/app_route_paths.h"
#include "navigation_test_support.h"
#include "presentation/providers/goal_setting_provider.h"
#include "root/router_config.h"

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// The application's router feeding a real performance monitor.
class RouterPerfRouteTest : public PerfMonitorTest {
protected:
    RouterPerfRouteTest()
    {
        RouterConfig::Options routerOptions;
        routerOptions.storage = [this] { return static_cast<const StorageService *>(store.storage.get()); };
        routerOptions.breadcrumb = [](const QString &, const QString &, const QVariantMap &) {};
        router.reset(RouterConfig::router(
            auth, goals, [] { return false; }, nullptr, routerOptions));
        source.attach(monitor());
        monitor().attachRouter(router.get());
    }

    QStringList routeEvents()
    {
        QStringList messages;
        for (const PerfEvent &event : eventsOf(PerfEventKind::Route))
            messages.append(event.message);
        return messages;
    }

    SetupStore store;
    FakeSignIn auth;
    GoalSettingProvider goals;
    FakeFrameSource source;
    std::unique_ptr<AppRouter> router;
};

} // namespace

// Frames arrive in batches after the fact: those that began before the navigation count for the
// page left, those after it for the page entered.
TEST_F(RouterPerfRouteTest, ANavigationDuringFramesSplitsTheRouteStatisticsAtTheChange)
{
    const QString steamId = QStringLiteral("76561198000000001");
    store.acceptTerms(steamId);
    store.configureGsi();
    auth.signIn(steamId); // from the sign-in page on to the profile tab
    monitor().handleFrameTimings({frameAt(1000), frameAt(2000)});
    source.frameStartUs = 5000; // the latest frame began here when the user navigated
    router->go("/postgame-game-analysis/8123456789?tab=laning");
    monitor().handleFrameTimings({frameAt(4000), frameAt(5000), frameAt(6000), frameAt(7000)});

    const PerfSnapshot s = monitor().snapshot();
    EXPECT_EQ(routeIn(s, routes::performanceProfile)->frames, 4);
    EXPECT_EQ(routeIn(s, "/postgame-game-analysis/:id")->frames, 2);
    EXPECT_EQ(
        routeEvents(),
        (QStringList{QStringLiteral("/ \u2192 /login"), QStringLiteral("/login \u2192 /performance-profile"),
                     QStringLiteral("/performance-profile \u2192 /postgame-game-analysis/:id")}));
}

TEST_F(RouterPerfRouteTest, TheMonitorSeesWhereARedirectLandsNeverTheTargetItReplaced)
{
    router->go(routes::goals); // signed out: sent to the sign-in page, where it already is
    router->go("/no-such-page");
    EXPECT_EQ(routeEvents(), QStringList{QStringLiteral("/ \u2192 /login")})
        << "neither navigation moved the user";
    EXPECT_EQ(monitor().snapshot().route, routes::login);
}
