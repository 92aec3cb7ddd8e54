#include "presentation/screens/root/my_app.h"

#include "core/di/app_providers.h"
#include "core/di/provider_tree.h"
#include "manual_clock.h"
#include "presentation/providers/auth_source.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/screens/root/app_router.h"
#include "presentation/screens/root/route_placeholder_page.h"
#include "presentation/widgets/custom/app_snack_bar.h"
#include "presentation/widgets/custom/custom_button.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <QTest>

namespace kestrevan {
namespace {

using namespace std::chrono_literals;

class SignedOut final : public AuthSource {
public:
    AuthState state() const override { return AuthState::Unauthenticated; }
    QString token() const override { return {}; }
    QString steamId() const override { return {}; }
    bool isNewSignup() const override { return false; }
};

class MyAppTest : public ::testing::Test {
protected:
    MyAppTest()
    {
        AppProviderInputs inputs;
        inputs.restoredAuth = &auth;
        tree = std::make_unique<ProviderTree>(getAppProviders(std::move(inputs)));
    }

    std::unique_ptr<MyApp> make()
    {
        MyApp::Options options;
        options.clock = &clock;
        options.logEvent = [this](const QString &event) { events << event; };
        options.quit.exitApplication = [this](int code) { exitCodes << code; };
        auto app = std::make_unique<MyApp>(*tree, std::move(options));
        app->resize(1440, 900);
        app->show();
        return app;
    }

    QString page(MyApp &app) { return static_cast<RoutePlaceholderPage *>(app.currentPage())->route(); }

    test::ManualClock clock;
    SignedOut auth;
    std::unique_ptr<ProviderTree> tree;
    QStringList events;
    QList<int> exitCodes;
};

TEST_F(MyAppTest, StartsOnTheSignInPlaceholderAndLogsTheStart)
{
    auto app = make();
    EXPECT_EQ(app->router().location(), "/login");
    EXPECT_EQ(page(*app), "/login");
    EXPECT_EQ(events, QStringList{"app_start"});
    EXPECT_TRUE(tree->isCreated(ProviderTree::keyOf<GoalSettingProvider>()));
}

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

TEST_F(MyAppTest, SessionEndOpensTheRecapOnTheNextTurn)
{
    auto app = make();
    auto &goals = tree->read<GoalSettingProvider>();
    goals.requestSessionNavigation();
    EXPECT_FALSE(goals.hasPendingSessionNavigation());
    EXPECT_EQ(app->router().location(), "/login") << "runs after the current task";
    test::drainEvents();
    EXPECT_EQ(app->router().location(), MyApp::kSessionRoute);
    EXPECT_EQ(page(*app), "/session");
    EXPECT_EQ(AppSnackBar::shownIn(app.get()), nullptr);
}

TEST_F(MyAppTest, OnDiagnosticsTheSnackBarOffersTheRecapAndTheScreenStays)
{
    auto app = make();
    app->router().go("/diagnostics");
    tree->read<GoalSettingProvider>().requestSessionNavigation();
    test::drainEvents();
    EXPECT_EQ(app->router().location(), "/diagnostics");
    AppSnackBar *bar = AppSnackBar::shownIn(app.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->actionButton()->text(), "View");
    EXPECT_EQ(bar->actionButton()->look().foreground, MyApp::kSnackBarActionColor);
    QTest::mouseClick(bar->actionButton(), Qt::LeftButton, {}, QPoint(5, 5));
    test::drainEvents();
    EXPECT_EQ(app->router().location(), "/session");
}

TEST_F(MyAppTest, APendingRecapOpensThreeHundredMillisecondsAfterResume)
{
    auto &goals = tree->read<GoalSettingProvider>();
    goals.requestSessionNavigation(); // while nothing listens: the application was in the background
    auto app = make();
    app->handleLifecycleState(LifecycleState::Inactive);
    EXPECT_TRUE(goals.hasPendingSessionNavigation());
    app->handleLifecycleState(LifecycleState::Resumed);
    EXPECT_FALSE(goals.hasPendingSessionNavigation());
    test::drainEvents();
    clock.advance(MyApp::kResumeNavigationDelay - 1ms);
    EXPECT_EQ(app->router().location(), "/login");
    clock.advance(1ms);
    EXPECT_EQ(app->router().location(), "/session");

}

TEST_F(MyAppTest, CloseRunsTheQuitSequenceOnceAndDetachDoesNotRepeatIt)
{
    auto app = make();
    app->onWindowClose();
    app->onWindowClose();
    test::drainEvents();
    EXPECT_EQ(events.count("app_quit"), 1);
    EXPECT_EQ(exitCodes, QList<int>{0});
    app->handleLifecycleState(LifecycleState::Detached);
    EXPECT_EQ(events.count("app_quit"), 1);
}

} // namespace
} // namespace kestrevan
