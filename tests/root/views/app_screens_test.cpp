/*
 * Checks the registry that appScreens fills: which route keys have a screen, how route arguments
 * reach the widget that is built, and when a factory gives no widget. The fixture joins real
 * provider rows, a router and a test sign-in over one store. Most tests call a factory directly
 * and cast the result to the expected screen type. The last one goes through the router and a
 * shown RouterView, so redirects and the surrounding layout take part as well.
 */
#include "root/views/app_screens.h"

#include "../../core/navigation/navigation_test_support.h"
#include "core/di/provider_tree.h"
#include "core/navigation/app_router.h"
#include "core/navigation/navigation_history.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/screens/auth/login_screen.h"
#include "presentation/screens/analysis/game_analysis_screen.h"
#include "presentation/screens/goals/goals_screen.h"
#include "presentation/screens/lessons/lesson_viewer_screen.h"
#include "presentation/screens/onboarding/end_user_license_agreement_screen.h"
#include "presentation/screens/onboarding/gsi_setup_screen.h"
#include "presentation/screens/performance_monitor/performance_monitor_screen.h"
#include "presentation/screens/pga_detail/pga_detail_screen.h"
#include "presentation/screens/main_layout/main_layout_screen.h"
#include "presentation/screens/profile/profile_screen.h"
#include "presentation/screens/root/router_view.h"
#include "presentation/screens/settings/coach_callouts/screen/coach_callouts_screen.h"
#include "root/app_providers.h"
#include "root/router_config.h"
#include "core/services/storage_service.h"
#include "wait.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace kestrevan {
namespace {

// Walked in full to check both directions, that built screens are registered and that the others
// are not. A new ScreenKey is covered only once it is added here. Of these sixteen, Performance,
// Settings, PerformanceProfileEmpty and SessionAnalysis are expected to have no screen.
const ScreenKey kAllKeys[] = {
    ScreenKey::GsiSetup,
    ScreenKey::Login,
    ScreenKey::EndUserLicenseAgreement,
    ScreenKey::ManualAuth,
    ScreenKey::Diagnostics,
    ScreenKey::PerformanceMonitor,
    ScreenKey::LessonViewer,
    ScreenKey::Performance,
    ScreenKey::GameAnalysis,
    ScreenKey::Goals,
    ScreenKey::Profile,
    ScreenKey::Settings,
    ScreenKey::CoachCallouts,
    ScreenKey::PerformanceProfileEmpty,
    ScreenKey::PgaDetail,
    ScreenKey::SessionAnalysis,
};

// The application's screens over the real provider rows around a sign-in the test drives.
class AppScreensTest : public ::testing::Test {
protected:
    // The providers come first because the router is given a reference to the goal setting
    // provider read from that tree.
    AppScreensTest()
    {
        AppProviderInputs inputs;
        inputs.restoredAuth = &auth;
        inputs.storage = store.storage.get();
        providers = std::make_unique<ProviderTree>(getAppProviders(std::move(inputs)));
        router.reset(
            RouterConfig::router(auth, providers->read<GoalSettingProvider>(), [] { return false; }));
    }

    // Hands out plain pointers to the fixture's objects as they are at the time of the call. A
    // test that replaces the router must call this afterwards, or the screens would point at the
    // destroyed one. Passing false leaves the providers null.
    AppScreenSources sources(bool withProviders = true)
    {
        AppScreenSources s;
        s.providers = withProviders ? providers.get() : nullptr;
        s.router = router.get();
        s.history = &history;
        s.storage = store.storage.get();
        return s;
    }

    // A null result has two possible causes, a key with no factory and a factory that declined to
    // build. A test that needs to tell them apart asks hasScreen as well. The caller owns the
    // widget.
    static std::unique_ptr<QWidget> build(const ScreenRegistry &screens, ScreenKey key,
                                          const ScreenArguments &arguments = {})
    {
        const ScreenRegistry::ScreenFactory factory = screens.screen(key);
        return std::unique_ptr<QWidget>(factory ? factory(arguments) : nullptr);
    }

    // The order matters for destruction, which runs backwards: the router goes before the
    // providers it refers to, and those go before the sign-in and the store they were built over.
    test::SetupStore store;
    test::FakeSignIn auth;
    NavigationHistory history;
    std::unique_ptr<ProviderTree> providers;
    std::unique_ptr<AppRouter> router;
};

TEST_F(AppScreensTest, TheBuiltScreensAreRegisteredUnderTheirRouteKeys)
{
    const ScreenRegistry screens = appScreens(sources());
    const QList<ScreenKey> built{
        ScreenKey::GsiSetup,           ScreenKey::Login,        ScreenKey::EndUserLicenseAgreement,
        ScreenKey::ManualAuth,         ScreenKey::Goals,        ScreenKey::Profile,
        ScreenKey::PerformanceMonitor, ScreenKey::LessonViewer, ScreenKey::Diagnostics,
        ScreenKey::CoachCallouts,      ScreenKey::GameAnalysis, ScreenKey::PgaDetail};
    // Comparing hasScreen with membership in the list catches a missing registration as well as an
    // unexpected one, and the key's name is printed on failure.
    for (ScreenKey key : kAllKeys)
        EXPECT_EQ(screens.hasScreen(key), built.contains(key)) << screenKeyName(key).toStdString();
    EXPECT_TRUE(screens.shell());

    // The temporary widget lives until the end of the statement, long enough for the cast. The
    // cast gives null for a widget of another class and for a missing widget alike.
    EXPECT_NE(qobject_cast<GsiSetupScreen *>(build(screens, ScreenKey::GsiSetup).get()), nullptr);
    EXPECT_NE(qobject_cast<GoalsScreen *>(build(screens, ScreenKey::Goals).get()), nullptr);
    EXPECT_NE(qobject_cast<ProfileScreen *>(build(screens, ScreenKey::Profile).get()), nullptr);
    EXPECT_NE(qobject_cast<GameAnalysisScreen *>(build(screens, ScreenKey::GameAnalysis).get()), nullptr);
    EXPECT_NE(qobject_cast<PerformanceMonitorScreen *>(build(screens, ScreenKey::PerformanceMonitor).get()), nullptr);
    EXPECT_NE(qobject_cast<CoachCalloutsScreen *>(build(screens, ScreenKey::CoachCallouts).get()), nullptr);
    // Kept in a variable, because viewer points into this widget and is used in the lines that
    // follow.
    const auto lesson = build(screens, ScreenKey::LessonViewer,
                              {{"matchId", "7000000001"}, {"viewerUrl", "https://lessons.example.test/a.html"}});
    const auto *viewer = qobject_cast<LessonViewerScreen *>(lesson.get());
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->matchId(), "7000000001");
    const auto analysis = build(screens, ScreenKey::PgaDetail, {{"matchId", "123"}});
    const auto *pgaScreen = qobject_cast<PgaDetailScreen *>(analysis.get());
    ASSERT_NE(pgaScreen, nullptr);
    EXPECT_EQ(pgaScreen->matchId(), "123");
}

// Both values are tried, so a screen that ignored the argument and used a fixed default would fail
// one of the two rounds.
TEST_F(AppScreensTest, TheTermsRouteHandsItsReconsentFlagToTheScreen)
{
    const ScreenRegistry screens = appScreens(sources());
    for (const bool reconsent : {true, false}) {
        auto made = build(screens, ScreenKey::EndUserLicenseAgreement, {{"isReconsent", reconsent}});
        auto *screen = qobject_cast<EndUserLicenseAgreementScreen *>(made.get());
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->isReconsent(), reconsent);
    }
}

TEST_F(AppScreensTest, AScreenWhoseProvidersAreMissingIsNotBuilt)
{
    // The sign-in screens act through the application's sign-in provider; the test's stand-in is not one.
    const ScreenRegistry screens = appScreens(sources());
    // Login and ManualAuth are registered for these same sources, as the first test checks, so the
    // null comes from the factory itself and not from a missing entry.
    EXPECT_EQ(build(screens, ScreenKey::Login), nullptr);
    EXPECT_EQ(build(screens, ScreenKey::ManualAuth), nullptr);

    // The registry is still made without a provider tree; the lack shows only when a screen is
    // asked for.
    const ScreenRegistry bare = appScreens(sources(false));
    EXPECT_EQ(build(bare, ScreenKey::Goals), nullptr);
    EXPECT_EQ(build(bare, ScreenKey::CoachCallouts), nullptr);
    EXPECT_EQ(build(bare, ScreenKey::Profile), nullptr);
    EXPECT_EQ(build(bare, ScreenKey::GameAnalysis), nullptr);
}

// Three conditions are prepared before navigating: accepted terms for this id, a game integration
// marked as configured, and a signed-in user with the same id.
TEST_F(AppScreensTest, AnAnalysisPathShowsTheAnalysisScreenInsideTheMainLayout)
{
    // A signed-in user past the terms and the game integration, so the path is not redirected.
    const QString steamId = QStringLiteral("76561198000000001");
    store.storage->acceptEulaForSteamId(steamId);
    QTemporaryDir game;
    ASSERT_TRUE(game.isValid());
    const QString config = game.filePath(QStringLiteral("gamestate_integration_kestrevan.cfg"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file stays empty; the test only needs it to exist at the path that is marked as
    // configured next.
    file.close();
    store.storage->markGsiConfigured(config, game.path());
    RouterConfig::Options options;
    options.storage = [this] { return static_cast<const StorageService *>(store.storage.get()); };
    // Replaces the fixture's router with one that gets the storage option and a callback answering
    // true instead of false. The new router is made before reset destroys the old one.
    router.reset(RouterConfig::router(auth, providers->read<GoalSettingProvider>(), [] { return true; }, nullptr,
                                      options));
    auth.signIn(steamId);
    // Called after the router was replaced, so the screens get the new one.
    const ScreenRegistry screens = appScreens(sources());
    // The view refers to the router and the registry. As the later local it is destroyed before
    // the registry, and the router belongs to the fixture.
    RouterView view(*router, screens);
    view.resize(1440, 900);
    view.show();
    router->go(QStringLiteral("/postgame-game-analysis/123"));
    test::drainEvents();

    // A redirect would leave another location here, so the test stops with the real cause before
    // it looks for widgets.
    ASSERT_EQ(router->location(), QStringLiteral("/postgame-game-analysis/123"));
    const auto *layout = view.findChild<MainLayoutScreen *>();
    ASSERT_NE(layout, nullptr);
    // Searched from the layout and not from the view, which proves that the analysis screen sits
    // inside the main layout.
    const auto *screen = layout->findChild<PgaDetailScreen *>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->matchId(), QStringLiteral("123"));
}

} // namespace
} // namespace kestrevan
