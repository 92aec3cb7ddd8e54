#include "core/navigation/app_route_paths.h"
#include "core/navigation/app_router.h"
#include "core/navigation/route_extras.h"
#include "navigation_test_support.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/gsi_setup_provider.h"
#include "root/router_config.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// "/step/N" redirects to "/step/N+1" until N reaches `last`.
AppRouter::Config steps(int last)
{
    AppRouter::Config config;
    config.routes = RoutingTable({{"/step/:n", ScreenKey::Goals}, {"/home", ScreenKey::Profile}});
    config.redirect = [last](const QString &path) -> std::optional<QString> {
        const int n = path.section(QLatin1Char('/'), 2).toInt();
        if (path.startsWith("/step/") && n < last)
            return QStringLiteral("/step/%1").arg(n + 1);
        return std::nullopt;
    };
    config.initialLocation = "/home";
    return config;
}

// The application's router over a sign-in, the coached-session controller and a real store.
class AppRouterTest : public ::testing::Test {
protected:
    AppRouter &router()
    {
        if (!m_router) {
            RouterConfig::Options options;
            options.storage = [this] { return static_cast<const StorageService *>(store.storage.get()); };
            options.breadcrumb = [this](const QString &message, const QString &category,
                                        const QVariantMap &data) {
                breadcrumbs.append({message, category, data});
            };
            m_router.reset(RouterConfig::router(
                auth, goals, [this] { return gsiSetup.state() == GsiSetupState::Success; }, nullptr,
                options));
        }
        return *m_router;
    }

    struct Breadcrumb {
        QString message;
        QString category;
        QVariantMap data;
    };

    const QString steamId = QStringLiteral("76561198000000001");
    SetupStore store;
    FakeSignIn auth;
    GoalSettingProvider goals;
    GsiSetupProvider gsiSetup;
    QList<Breadcrumb> breadcrumbs;

private:
    std::unique_ptr<AppRouter> m_router;
};

} // namespace

TEST(AppRouter, FollowsFiveRedirectsInARowAndStopsTheSixth)
{
    {
        AppRouter router(steps(5));
        router.go("/step/0");
        EXPECT_FALSE(router.state().error);
        EXPECT_EQ(router.location(), "/step/5");
    }
    AppRouter router(steps(6));
    router.go("/step/0?from=test");
    ASSERT_TRUE(router.state().error);
    EXPECT_EQ(router.state().error->kind, RouterError::Kind::RedirectLimit);
    EXPECT_EQ(router.location(), "/step/0?from=test") << "the error page stands for the location asked for";
    EXPECT_EQ(router.state().error->message,
              QStringLiteral(
                  "Too many redirects (more than 5): /step/0?from=test \u2192 /step/1 \u2192 /step/2 \u2192 "
                  "/step/3 \u2192 /step/4 \u2192 /step/5 \u2192 /step/6"));
    EXPECT_FALSE(router.state().match);
}

TEST(AppRouter, UnknownPlacesAndTextsThatAreNoLocationShowTheErrorState)
{
    AppRouter router(steps(0));
    for (const QString &location :
         {QStringLiteral("/nowhere?x=1"), QStringLiteral("https://example.com/home"), QStringLiteral("home"),
          QString()}) {
        SCOPED_TRACE(location.toStdString());
        router.go(location);
        ASSERT_TRUE(router.state().error);
        EXPECT_EQ(router.state().error->kind, RouterError::Kind::NoRoute);
        EXPECT_EQ(router.location(), location);
        router.go("/home");
        EXPECT_FALSE(router.state().error);
    }
}

TEST(AppRouter, NotifiesOncePerNavigationThatChangedSomething)
{
    AppRouter router(steps(3));
    QSignalSpy spy(&router, &PerfRouteSource::locationChanged);
    router.go("/step/0"); // three redirects: one change
    EXPECT_EQ(spy.count(), 1);
    router.go("/step/3");
    router.go("/step/1"); // lands where it stands
    router.refresh();
    EXPECT_EQ(spy.count(), 1);
    router.go("/step/3?tab=2");
    EXPECT_EQ(spy.count(), 2) << "a new query is a new location";
    router.go("/step/3?tab=2", {{"k", 1}});
    EXPECT_EQ(spy.count(), 3) << "new extra data is a new navigation";
    EXPECT_EQ(router.state().extra.value("k"), 1);
}

TEST(AppRouter, ANavigationAskedForDuringTheDecisionRunsAfterIt)
{
    AppRouter *self = nullptr;
    AppRouter::Config config = steps(0);
    bool asked = false;
    config.redirect = [&](const QString &path) -> std::optional<QString> {
        if (path == "/step/1" && !asked) {
            asked = true;
            self->go("/home"); // a listener reacting inside the decision
        }
        return std::nullopt;
    };
    AppRouter router(config);
    self = &router;
    router.go("/step/1");
    EXPECT_EQ(router.location(), "/home") << "the later navigation wins, not the one it interrupted";
}

TEST_F(AppRouterTest, SigningInAcceptingAndSettingUpMoveTheUserWithoutNavigating)
{
    EXPECT_EQ(router().location(), routes::login);

    auth.signIn(steamId);
    EXPECT_EQ(router().location(), routes::endUserLicenseAgreement);

    store.acceptTerms(steamId);
    goals.requestSessionNavigation(); // any notification of the controller refreshes
    EXPECT_EQ(router().location(), routes::gsiSetup);

    // The set-up succeeds: its screen stays to show it until the set-up state moves on.
    store.configureGsi();
    gsiSetup.setState(GsiSetupState::Success);
    goals.clearPendingNavigation();
    EXPECT_EQ(router().location(), routes::gsiSetup);
    gsiSetup.setState(GsiSetupState::Initial);
    goals.requestSessionNavigation();
    EXPECT_EQ(router().location(), routes::performanceProfile);

    router().go(routes::settings);
    auth.setReconsent(true);
    EXPECT_EQ(router().location(), routes::endUserLicenseAgreement);
    auth.setReconsent(false);
    EXPECT_EQ(router().location(), routes::performanceProfile);

    auth.signOut();
    EXPECT_EQ(router().location(), routes::login);
}

TEST_F(AppRouterTest, ExtraDataAndQueryTravelWithTheNavigation)
{
    auth.signIn(steamId);
    store.acceptTerms(steamId);
    store.configureGsi();
    router().go("/lesson/8123456789?autoplay=1",
                {{route_extras::viewerUrl, "https://lessons.example/8123456789"}});
    const RouterState &state = router().state();
    EXPECT_EQ(state.location, "/lesson/8123456789?autoplay=1");
    EXPECT_EQ(router().currentPath(), "/lesson/8123456789");
    ASSERT_TRUE(state.match);
    EXPECT_EQ(state.match->arguments.value("viewerUrl"), "https://lessons.example/8123456789");

    // A redirect carries the navigation's extra data to where it lands.
    auth.setReconsent(true);
    router().go(routes::goals, {{route_extras::isReconsent, true}});
    ASSERT_TRUE(router().state().match);
    EXPECT_EQ(router().location(), routes::endUserLicenseAgreement);
    EXPECT_EQ(router().state().match->arguments.value("isReconsent"), true);
}

TEST_F(AppRouterTest, EachNavigationLeavesABreadcrumbWithRouteKeysOnly)
{
    auth.signIn(steamId);
    store.acceptTerms(steamId);
    store.configureGsi();
    router(); // starts on the sign-in page, sent on to the profile tab
    router().go("/postgame-game-analysis/8123456789?token=abc");
    ASSERT_EQ(breadcrumbs.size(), 2);
    EXPECT_EQ(breadcrumbs[0].category, "navigation");
    EXPECT_EQ(breadcrumbs[0].data, (QVariantMap{{"to", "/performance-profile"}}));
    EXPECT_EQ(breadcrumbs[1].data,
              (QVariantMap{{"from", "/performance-profile"}, {"to", "/postgame-game-analysis/:id"}}));
}
