/*
 * Runs the application widget with its provider tree and router, while the fixture controls
 * sign-in, storage, clock, lifecycle and quitting. A test that needs a user sets one up first,
 * then calls make(), which builds the router, hands it to MyApp and shows the window. From there
 * it drives the app through the router, the lifecycle or a provider, and reads the location, the
 * logged events or the exit codes. Navigation requested by a provider runs later, so its effect is
 * checked after draining events or advancing the clock.
 */
#include "presentation/screens/root/my_app.h"

#include "../../../core/navigation/navigation_test_support.h"
#include "core/di/provider_tree.h"
#include "core/navigation/app_route_paths.h"
#include "core/navigation/app_router.h"
#include "core/navigation/navigation_history.h"
#include "core/theme/app_theme.h"
#include "manual_clock.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/screens/root/router_error_page.h"
#include "presentation/widgets/custom/app_snack_bar.h"
#include "presentation/widgets/custom/custom_button.h"
#include "root/app_providers.h"
#include "root/router_config.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <QTest>

namespace kestrevan {
namespace {

using namespace std::chrono_literals;

class MyAppTest : public ::testing::Test {
protected:
    MyAppTest()
    {
        AppProviderInputs inputs;
        // The tree gets the same sign-in object that make() gives to the router, so both see one
        // user.
        inputs.restoredAuth = &auth;
        tree = std::make_unique<ProviderTree>(getAppProviders(std::move(inputs)));
    }

    std::unique_ptr<MyApp> make()
    {
        RouterConfig::Options routing;
        routing.storage = [this] { return static_cast<const StorageService *>(store.storage.get()); };
        AppRouter *router = RouterConfig::router(
            auth, tree->read<GoalSettingProvider>(), [] { return false; }, nullptr, routing);
        MyApp::Options options;
        options.clock = &clock;
        options.logEvent = [this](const QString &event) { events << event; };
        // Records the code instead of ending the process, so the quit sequence can run to its end
        // inside a test.
        options.quit.exitApplication = [this](int code) { exitCodes << code; };
        options.history = &history;
        options.lifecycle = &lifecycle;
        // Login alone has a screen; the other locations fall back to the page for a route without
        // one, which is enough for tests that compare locations.
        options.screens.addScreen(ScreenKey::Login, [](const ScreenArguments &) { return new QWidget; });
        // The router arrives as a raw pointer and becomes a child of the app, which then deletes
        // it.
        auto app = std::make_unique<MyApp>(*tree, router, std::move(options));
        app->resize(1440, 900);
        app->show();
        return app;
    }

    // Signed in, terms accepted, integration configured: every page of the shell is open.
    void setUpUser()
    {
        // Has to happen before make(): the router picks its first page from this state and sends a
        // signed-in user on from the sign-in page.
        const QString steamId = QStringLiteral("76561198000000001");
        store.acceptTerms(steamId);
        store.configureGsi();
        auth.signIn(steamId);
    }

    test::ManualClock clock;
    test::SetupStore store;
    test::FakeSignIn auth;
    NavigationHistory history;
    AppLifecycle lifecycle;
    std::unique_ptr<ProviderTree> tree;
    QStringList events;
    QList<int> exitCodes;
};

TEST_F(MyAppTest, StartsOnTheSignInPageAndLogsTheStart)
{
    auto app = make();
    EXPECT_EQ(app->router().location(), "/login");
    // The sign-in route's screen, not the page for a route without one.
    ASSERT_NE(app->currentPage(), nullptr);
    EXPECT_EQ(qobject_cast<RouterErrorPage *>(app->currentPage()), nullptr);
    EXPECT_EQ(app->router().parent(), app.get());
    EXPECT_EQ(events, QStringList{"app_start"});
    EXPECT_TRUE(tree->isCreated(ProviderTree::keyOf<GoalSettingProvider>()));
}

// repaint() paints at once, so a count of 0 right after it shows that the signal is sent later,
// from the event loop. The second repaint shows that later frames do not send it again.
TEST_F(MyAppTest, TheFirstFrameIsAnnouncedOnceAfterItWasPainted)
{
    auto app = make();
    int painted = 0;
    QObject::connect(app.get(), &MyApp::firstFramePainted, [&] { ++painted; });
    app->repaint();
    EXPECT_EQ(painted, 0); // after the frame, not inside it
    ASSERT_TRUE(test::waitUntil([&] { return painted == 1; }));
    app->repaint();
    test::drainEvents();
    EXPECT_EQ(painted, 1);
}

TEST_F(MyAppTest, ARestoredSessionIsSentOnFromSignInAndTheHistoryFollowsTheRouter)
{
    setUpUser();
    auto app = make();
    EXPECT_EQ(app->router().location(), routes::performanceProfile);
    app->router().go(routes::settings);
    // The back stack holds the page the redirect led to, not the sign-in page.
    EXPECT_EQ(history.backStack(), QStringList{routes::performanceProfile});
    EXPECT_EQ(history.current(), routes::settings);
}

TEST_F(MyAppTest, SessionEndOpensTheRecapOnTheNextTurn)
{
    setUpUser();
    auto app = make();
    auto &goals = tree->read<GoalSettingProvider>();
    goals.requestSessionNavigation();
    // The request is taken and cleared at once; the navigation itself waits for the next turn.
    EXPECT_FALSE(goals.hasPendingSessionNavigation());
    EXPECT_EQ(app->router().location(), routes::performanceProfile) << "runs after the current task";
    test::drainEvents();
    EXPECT_EQ(app->router().location(), MyApp::kSessionRoute);
    EXPECT_EQ(AppSnackBar::shownIn(app.get()), nullptr);
}

TEST_F(MyAppTest, OnDiagnosticsTheSnackBarOffersTheRecapAndTheScreenStays)
{
    setUpUser();
    auto app = make();
    app->router().go("/diagnostics");
    tree->read<GoalSettingProvider>().requestSessionNavigation();
    test::drainEvents();
    EXPECT_EQ(app->router().location(), "/diagnostics");
    AppSnackBar *bar = AppSnackBar::shownIn(app.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->actionButton()->text(), "View");
    EXPECT_EQ(bar->actionButton()->look().foreground, AppTheme::darkTheme()->kit.snackBar.action);
    QTest::mouseClick(bar->actionButton(), Qt::LeftButton, {}, QPoint(5, 5));
    test::drainEvents();
    EXPECT_EQ(app->router().location(), "/session");
}

TEST_F(MyAppTest, APendingRecapOpensThreeHundredMillisecondsAfterResume)
{
    setUpUser();
    auto &goals = tree->read<GoalSettingProvider>();
    goals.requestSessionNavigation(); // while nothing listens: the application was in the background
    auto app = make();
    lifecycle.setState(LifecycleState::Inactive);
    // Neither building the app nor going Inactive consumes a request made earlier; Resumed does.
    EXPECT_TRUE(goals.hasPendingSessionNavigation());
    lifecycle.setState(LifecycleState::Resumed);
    EXPECT_FALSE(goals.hasPendingSessionNavigation());
    // Draining first shows that turns of the event loop are not enough: the manual clock has to
    // cover the whole delay, and one millisecond less is too early.
    test::drainEvents();
    clock.advance(MyApp::kResumeNavigationDelay - 1ms);
    EXPECT_EQ(app->router().location(), routes::performanceProfile);
    clock.advance(1ms);
    EXPECT_EQ(app->router().location(), "/session");
}

TEST_F(MyAppTest, CloseRunsTheQuitSequenceOnceAndDetachDoesNotRepeatIt)
{
    auto app = make();
    app->onWindowClose();
    // The second close finds the sequence already started, so there is one log entry and one exit
    // code, 0.
    app->onWindowClose();
    test::drainEvents();
    EXPECT_EQ(events.count("app_quit"), 1);
    EXPECT_EQ(exitCodes, QList<int>{0});
    lifecycle.setState(LifecycleState::Detached);
    EXPECT_EQ(events.count("app_quit"), 1);
}

} // namespace
} // namespace kestrevan
