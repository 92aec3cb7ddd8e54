/*
 * Drives the main layout screen through real providers and a real router, and checks which body it
 * shows, where it navigates and what it does with scroll offsets. The fixture builds the providers
 * and router first; a test then calls make() to build the screen, usually open() to make the coach
 * ready and supply a check answer, and go() to change the route. Work the screen puts off until
 * after the current frame shows up once test::drainEvents() has run, so some tests assert on both
 * sides of a drain. The offset retries run on timers instead and move with the manual clock.
 */
#include "presentation/screens/main_layout/main_layout_screen.h"

#include "core/navigation/app_router.h"
#include "core/navigation/navigation_history.h"
#include "core/services/coach/updates/coach_updater_service.h"
#include "core/theme/ui_scale.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/screens/main_layout/coach_setup_view.h"
#include "presentation/screens/main_layout/global_back_bar.h"
#include "presentation/screens/main_layout/main_layout_scroll_area.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/shell/custom_tab_bar.h"
#include "presentation/widgets/shell/main_tab.h"
#include "presentation/widgets/status/app_error_widget.h"
#include "presentation/widgets/status/startup_status_line.h"
#include "root/router_config.h"

#include "../../widgets/motion/motion_test_fixture.h"
#include "fake_game_analysis.h"
#include "fake_backend.h"
#include "fake_public_check.h"
#include "performance_stack.h"
#include "wait.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

// The routed page: as tall as the test says.
class FakePage final : public QWidget {
public:
    // The width of 1000 is a hint the layout does not keep: the header test expects the page to
    // fill the window between its gutters. The height is the part that decides the scroll range.
    QSize sizeHint() const override { return {1000, height}; }
    void setPageHeight(int h)
    {
        // A changed sizeHint() is not noticed by itself. updateGeometry() asks for a new layout
        // pass, and that pass runs with the event loop, so a test drains events before it relies
        // on the new height.
        height = h;
        updateGeometry();
    }
    int height = 400;
};

// The screen over real providers and a real router on the application's routes, in a window of
// the design size, everything on the manual clock.
class MainLayoutScreenTest : public test::MotionTest {
protected:
    MainLayoutScreenTest()
    {
        // The router exists before the history attaches and before a screen is built. A test that
        // needs another first page calls router->go() ahead of make().
        AppRouter::Config config;
        config.routes = RouterConfig::routes();
        config.initialLocation = QStringLiteral("/performance-profile");
        router = std::make_unique<AppRouter>(config);
        history.attach(router.get());
        // The three providers share one account id, which the failed-check and pull-to-refresh
        // tests later compare against.
        profile.updateAuth(QStringLiteral("token"), true, kSteamId);
        performance.updateAuth(QStringLiteral("token"), false, kSteamId);
        games.updateAuth(QStringLiteral("token"), kSteamId);
    }

    MainLayoutScreen &make()
    {
        // The tourOverlay factory stays unset here. The tour itself still starts, so these tests
        // can watch it through the provider without an overlay on top of the tabs.
        MainLayoutServices s;
        s.router = router.get();
        s.history = &history;
        s.goalSetting = &goals;
        s.profile = &profile;
        s.coachUpdater = &updater;
        s.performance = &performance;
        s.gameAnalysis = &games;
        s.tour = &tour;
        // `page` is a borrowed pointer for setPageHeight(): it is null until make() has run, and
        // the fixture never deletes the widget.
        page = new FakePage;
        screen = std::make_unique<MainLayoutScreen>(page, std::move(s));
        // The exact size matters, because the header test works out the page width from the same
        // 1440.
        screen->resize(1440, 900);
        screen->show();
        test::drainEvents();
        return *screen;
    }

    // Coach ready and a check answer with `status`.
    void open(std::optional<int> status = 1)
    {
        // Both calls are needed to leave the loading body. The status then picks the layout: 1
        // gives tabs and the tour, 15 tabs without the tour, 3 neither, and 0 a move to the
        // no-data page. The drain lets the deferred navigation or tour start happen before the
        // test goes on.
        goals.setBackendReady(true);
        profile.setCheckAnswer(status, false);
        test::drainEvents();
    }

    void go(const QString &location, const QVariantMap &extra = {})
    {
        // After the drain the screen has handled the new route, including a first try at restoring
        // a list offset, which is why the list test already counts one try when go() returns.
        router->go(location, extra);
        test::drainEvents();
    }

    MainLayoutScrollArea &content() const { return *screen->content(); }
    // Tests write page heights as viewportHeight() + n, which makes n the largest offset the page
    // can scroll to: a page of viewportHeight() + 600 stops at 600.
    int viewportHeight() const { return content().viewport()->height(); }

    static inline const QString kSteamId = QStringLiteral("76561198000000001");
    std::unique_ptr<AppRouter> router;
    NavigationHistory history;
    GoalSettingProvider goals;
    // Loads go to the fake backend, which knows no profile.
    test::FakeBackend backend;
    // Has to stay above `performance`, whose initializer calls dependencies() on it; members are
    // built in the order they are declared.
    test::PerformanceStack stats;
    PerformanceProvider performance{stats.dependencies()};
    // No check runs until a test hands out the repository.
    std::shared_ptr<test::FakePublicCheckRepository> checks;
    // The lambda captures `this` and reads `checks` at the time it is called, so a test can assign
    // the repository after the fixture is built. `performance` is passed in and therefore has to
    // be declared earlier.
    ProfileProvider profile{performance,
                            {std::make_shared<test::MemoryPublicCheckUnlockStore>(),
                             [this](const QString &) -> std::shared_ptr<PublicAccountCheckRepository> { return checks; },
                             nullptr,
                             {}}};
    GameAnalysisProvider games{test::silentGameHistory(std::make_shared<test::SilentGameAnalysisRepository>())};
    CoachUpdaterService updater;
    QStringList tourEvents;
    // Event names are recorded in order with their parameters dropped, so a test can count how
    // often the tour started.
    TourProvider tour{nullptr, [this](const QString &name, const QVariantMap &) { tourEvents << name; }};
    FakePage *page = nullptr;
    // Declared last so that it is destroyed first, while the router, history and providers it
    // points to are still alive.
    std::unique_ptr<MainLayoutScreen> screen;
};

TEST_F(MainLayoutScreenTest, TheSetupViewShowsWhatTheCoachIsDoing)
{
    make();
    // open() is not used here: readiness and the answer arrive one at a time at the end, so each
    // earlier stage of the setup view can be seen on the way.
    CoachSetupView *setup = screen->setupView();
    EXPECT_EQ(screen->body(), MainLayoutBody::loading);
    EXPECT_TRUE(setup->isVisible());
    EXPECT_EQ(setup->objectName(), "main-layout-loading-screen");
    // progress() and statusLine() return null when that part is not shown. The two replace each
    // other as the state changes, so the test fetches them anew for each check instead of holding
    // a pointer.
    EXPECT_EQ(setup->progress(), nullptr);
    EXPECT_EQ(setup->statusLine(), nullptr) << "no status line while the status is empty";

    goals.setBackendStatus(QStringLiteral("UIMSG - Warming up the voice..."));
    ASSERT_NE(setup->statusLine(), nullptr);
    EXPECT_EQ(setup->statusLine()->status(), "UIMSG - Warming up the voice...");

    // The first download replaces the status line.
    goals.setDownloadProgress(0.25, QStringLiteral("[Installer] downloading coach..."));
    ASSERT_NE(setup->progress(), nullptr);
    EXPECT_EQ(setup->statusLine(), nullptr);
    EXPECT_EQ(setup->progress()->label(), "Downloading coach…");
    EXPECT_EQ(setup->progress()->percentText(), "25%");

    // The coach update's steps replace both.
    updater.setStateForTesting(CoachUpdaterState::downloading);
    EXPECT_EQ(setup->progress()->label(), "Downloading Coach update…");
    EXPECT_FALSE(setup->progress()->isDeterminate()) << "a progress of 0 runs indeterminate";
    EXPECT_EQ(setup->progress()->percentText(), "");
    // Sizes are shown in units of 1024 * 1024 bytes: 52428800 bytes read as 50.0, and the total of
    // 104857600 as 100.0.
    updater.setDownloadForTesting(0.5, 50 * 1024 * 1024, 100 * 1024 * 1024);
    EXPECT_EQ(setup->progress()->label(), "Downloading Coach update (50.0 / 100.0 MB)");
    EXPECT_EQ(setup->progress()->percentText(), "50%");
    updater.setStateForTesting(CoachUpdaterState::extracting);
    EXPECT_EQ(setup->progress()->label(), "Extracting bundle…");
    EXPECT_FALSE(setup->progress()->isDeterminate()) << "only a download shows its fraction";

    // A state without a label falls back to the first download's progress.
    updater.setStateForTesting(CoachUpdaterState::readyToInstall);
    EXPECT_EQ(setup->progress()->label(), "Downloading coach…");
    // Progress 0 ends the first download as far as the view is concerned. The status set near the
    // start is still there, so its line comes back in place of the bar.
    goals.setDownloadProgress(0, {});
    EXPECT_EQ(setup->progress(), nullptr);
    ASSERT_NE(setup->statusLine(), nullptr);

    // Coach ready but no answer: still the loading view.
    goals.setBackendReady(true);
    EXPECT_EQ(screen->body(), MainLayoutBody::loading);
    // The body changes while the provider's setter runs, so it can be checked without a drain.
    profile.setCheckAnswer(1, false);
    EXPECT_EQ(screen->body(), MainLayoutBody::open);
    EXPECT_TRUE(screen->openLayout()->isVisible());
    EXPECT_FALSE(setup->isVisible());
}

TEST_F(MainLayoutScreenTest, StatusZeroGoesToTheNoDataPageWithoutTabs)
{
    make();
    // The two setters are called directly because open() would drain, and the moment before the
    // redirect is part of what is checked: the body is still loading and the route has not moved.
    goals.setBackendReady(true);
    profile.setCheckAnswer(0, false);
    EXPECT_EQ(screen->body(), MainLayoutBody::loading);
    EXPECT_EQ(router->location(), "/performance-profile") << "after the current frame";
    test::drainEvents();
    EXPECT_EQ(router->location(), "/performance-profile-no-data");
    EXPECT_EQ(router->state().extra, (QVariantMap{{"isNoData", true}}));
    EXPECT_EQ(screen->body(), MainLayoutBody::open);
    EXPECT_EQ(screen->tabBar(), nullptr);
    EXPECT_TRUE(screen->tabSpacer()->isVisible());
    // The spacer stands in for the missing tab bar, with a design height of 8 scaled and rounded
    // to whole pixels.
    EXPECT_EQ(screen->tabSpacer()->height(), qRound(UiScale::instance().scaleHeight(8)));
    EXPECT_FALSE(screen->tourStartRequested()) << "status 0 starts no tour";
}

TEST_F(MainLayoutScreenTest, ALockedProfileLeavesTheNoDataPageAndStartsNoTour)
{
    // The route is set before the screen exists, so the screen starts on the no-data page and has
    // to leave it by itself once the answer is 15.
    router->go(QStringLiteral("/performance-profile-no-data"));
    make();
    open(15);
    EXPECT_EQ(router->location(), "/performance-profile");
    ASSERT_NE(screen->tabBar(), nullptr);
    EXPECT_EQ(screen->tabBar()->options().selectedIndex, 0);
    EXPECT_FALSE(screen->tabSpacer()->isVisible());
    // The tab bar is present and the tour still is not requested, so having tabs is not enough to
    // start it.
    EXPECT_FALSE(screen->tourStartRequested());
    EXPECT_FALSE(tour.isActive());
}

TEST_F(MainLayoutScreenTest, AnOtherStatusOpensWithoutTabsAndStays)
{
    make();
    // Status 3 opens the layout but gets neither the redirect of status 0 nor the tab bar of 1 and
    // 15.
    open(3);
    EXPECT_EQ(screen->body(), MainLayoutBody::open);
    EXPECT_EQ(router->location(), "/performance-profile");
    EXPECT_EQ(screen->tabBar(), nullptr);
}

TEST_F(MainLayoutScreenTest, TheTourStartsOnceAfterTheFirstOpenFrame)
{
    make();
    goals.setBackendReady(true);
    profile.setCheckAnswer(1, false);
    EXPECT_FALSE(tour.isActive()) << "after the current frame";
    test::drainEvents();
    EXPECT_TRUE(screen->tourStartRequested());
    EXPECT_TRUE(tour.isActive());
    EXPECT_EQ(tourEvents.count("tour_started"), 1);
    // Ending the tour first makes the next check meaningful: a second request would now meet an
    // inactive tour instead of one that is already running.
    tour.skip();
    go(QStringLiteral("/game-analysis"));
    go(QStringLiteral("/performance-profile"));
    EXPECT_EQ(tourEvents.count("tour_started"), 1) << "tab switches do not ask again";
}

TEST_F(MainLayoutScreenTest, AFailedCheckShowsTheErrorPageAndTryAgainChecksAfresh)
{
    make();
    goals.setBackendReady(true);
    // The repository has to be in place before updateAuth(), which looks it up and starts the
    // check with the new token. The call is already recorded when updateAuth() returns.
    checks = std::make_shared<test::FakePublicCheckRepository>();
    profile.updateAuth(QStringLiteral("token-2"), true, kSteamId);
    ASSERT_EQ(checks->calls.size(), 1);
    EXPECT_EQ(checks->calls.at(0).steamId, kSteamId);
    // answer() reports whether it could deliver the result, so the assertion stops the test here
    // if no check was waiting for one.
    ASSERT_TRUE(checks->answer(PlayerPublicAccountCheckResult::error(ServerFailure(QStringLiteral("boom")))));
    test::drainEvents();
    EXPECT_EQ(screen->body(), MainLayoutBody::checkError);
    AppErrorWidget *error = screen->errorView();
    ASSERT_TRUE(error->isVisible());
    EXPECT_EQ(error->title()->text(), "Unable to Load Data");
    // The failure's own text, "boom", is not what the page shows; the message is the provider's
    // wording for a failed check.
    EXPECT_EQ(error->message()->text(), "Error checking profile publicity");
    EXPECT_FALSE(screen->openLayout()->isVisible()) << "no app bar and no tabs";

    QTest::mouseClick(error->retryButton(), Qt::LeftButton, {}, error->retryButton()->rect().center());
    test::drainEvents();
    EXPECT_EQ(checks->calls.size(), 2);
    EXPECT_EQ(screen->body(), MainLayoutBody::loading) << "the previous answer is not kept";
    PlayerPublicAccountCheckModel unlocked;
    unlocked.status = 1;
    ASSERT_TRUE(checks->answer(PlayerPublicAccountCheckResult::success(unlocked)));
    test::drainEvents();
    EXPECT_EQ(screen->body(), MainLayoutBody::open);
}

TEST_F(MainLayoutScreenTest, TheHeaderStandsAsLaidOutAndTheTabsNavigate)
{
    make();
    open();
    const UiScale &scale = UiScale::instance();
    QWidget *header = screen->header();
    auto *bar = header->findChild<CustomAppBar *>();
    ASSERT_NE(bar, nullptr);
    // Positions are mapped into the screen's coordinates before comparing. The tolerance of 1
    // absorbs the rounding of scaled, fractional design sizes to whole pixels.
    EXPECT_NEAR(bar->mapTo(screen.get(), QPoint()).y(), scale.scaleHeight(12), 1);
    EXPECT_NEAR(screen->content()->mapTo(screen.get(), QPoint()).y(), header->height(), 1);
    EXPECT_NEAR(screen->content()->page()->x(), MainLayoutScrollArea::pageGutter(), 1);
    // The gutter is rounded once and taken off on both sides: a gutter of 40.4 would count as 40
    // and leave 1440 - 80 = 1360.
    EXPECT_EQ(screen->content()->page()->width(), 1440 - 2 * qRound(MainLayoutScrollArea::pageGutter()));

    CustomTabBar *tabs = screen->tabBar();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tab(1)->objectName(), "tour_tab_game_analysis");
    QTest::mouseClick(tabs->tab(2), Qt::LeftButton, {}, tabs->tab(2)->rect().center());
    test::drainEvents();
    EXPECT_EQ(router->location(), "/goals");
    EXPECT_EQ(screen->tabBar()->options().selectedIndex, 2);
    // Settings has no tab of its own. The bar stays, and an index of -1 means that no tab is
    // marked.
    go(QStringLiteral("/settings"));
    EXPECT_EQ(screen->tabBar()->options().selectedIndex, -1);
}

TEST_F(MainLayoutScreenTest, TheBackChipFollowsTheHistory)
{
    make();
    open();
    EXPECT_EQ(screen->backBar()->button(), nullptr) << "never on the performance profile";
    go(QStringLiteral("/game-analysis"));
    ASSERT_NE(screen->backBar()->button(), nullptr);
    // Mapped to the parent of the scroll area, not to the window, so the header's height does not
    // enter the expected position.
    const QPoint chip = screen->backBar()->button()->mapTo(screen->content()->parentWidget(), QPoint());
    EXPECT_NEAR(chip.x(), MainLayoutScreen::backChipLeft(), 1);
    EXPECT_NEAR(chip.y(), UiScale::instance().scaleHeight(8), 1);
    EXPECT_EQ(screen->backBar()->button()->accessibleName(), "Back");
    CutBackButton *button = screen->backBar()->button();
    // Going back lands on the performance profile, where the chip is removed, so `button` must not
    // be used after the drain.
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    test::drainEvents();
    EXPECT_EQ(router->location(), "/performance-profile");
    EXPECT_EQ(screen->backBar()->button(), nullptr);
}

TEST(MainLayoutBackBar, NothingWithoutABackEntry)
{
    // This history is attached to no router and has recorded nothing. The route given is one where
    // a chip could otherwise appear, so the missing entry alone explains the null button.
    NavigationHistory history;
    GlobalBackBar bar(QStringLiteral("/settings"), history);
    EXPECT_EQ(bar.button(), nullptr);
}

TEST_F(MainLayoutScreenTest, ScrollOffsetsAreKeptPerScreen)
{
    make();
    open();
    // The page must be much taller than the viewport, or a jump to 700 would be beyond its range.
    page->setPageHeight(5000);
    test::drainEvents();
    content().jumpTo(700);
    go(QStringLiteral("/settings"));
    // Offsets are stored under the screen's name for a tab page and under its path for settings,
    // so the keys "Performance Profile" and "/settings" sit side by side.
    EXPECT_EQ(content().offsets().value("Performance Profile"), 700);
    EXPECT_EQ(content().offset(), 0) << "settings has its own position";
    content().jumpTo(100);
    go(QStringLiteral("/performance-profile"));
    EXPECT_EQ(content().offset(), 700);
    EXPECT_EQ(content().offsets().value("/settings"), 100);
    // The screens are listed in the order they were first visited; returning to the profile adds
    // no second entry.
    EXPECT_EQ(content().knownScreens(), (QStringList{"Performance Profile", "/settings"}));
}

// Back from a match's analysis to a list that is still too short: 40 tries 50 ms apart, then
// the offset clamped to what the list allows.
TEST_F(MainLayoutScreenTest, TheListOffsetIsRestoredOnceTheListIsLongEnoughOrClampedAfterFortyTries)
{
    router->go(QStringLiteral("/game-analysis"));
    make();
    open();
    page->setPageHeight(viewportHeight() + 3000);
    test::drainEvents();
    content().jumpTo(1200);
    EXPECT_EQ(content().offsets().value("Game Analysis"), 1200);

    // The saved 1200 has to outlive the page getting shorter. Had it been cut to 200 here, the 600
    // available on the way back would be enough and the first try would succeed.
    page->setPageHeight(viewportHeight() + 200);
    go(QStringLiteral("/postgame-game-analysis/8123456789"));
    page->setPageHeight(viewportHeight() + 600); // the list comes back short
    go(QStringLiteral("/game-analysis"));
    EXPECT_EQ(content().offset(), 0);
    EXPECT_EQ(screen->restoreTries(), 1) << "the first try came after the frame";

    // One try is made after the frame and then one every 50 ms: 37 periods bring the count from 1
    // to 38. The steps of 49 ms and 1 ms then pin the period exactly, and the 40th try falls 39 *
    // 50 = 1950 ms after the first.
    test::advanceSettling(clock, 50ms * 37);
    EXPECT_EQ(screen->restoreTries(), 38);
    EXPECT_EQ(content().offset(), 0);
    test::advanceSettling(clock, 49ms);
    EXPECT_EQ(screen->restoreTries(), 38);
    test::advanceSettling(clock, 1ms);
    EXPECT_EQ(screen->restoreTries(), 39);
    EXPECT_EQ(content().offset(), 0);
    test::advanceSettling(clock, 50ms);
    EXPECT_EQ(screen->restoreTries(), 40);
    // The smaller of the saved 1200 and the available 600 wins. Until this last try the offset
    // stays at 0 instead of creeping along with a short list.
    EXPECT_EQ(content().offset(), 600) << "clamped on the 40th try";
    test::advanceSettling(clock, 1s);
    EXPECT_EQ(screen->restoreTries(), 40);
}

TEST_F(MainLayoutScreenTest, AListThatGrowsInTimeGetsItsWholeOffsetBack)
{
    router->go(QStringLiteral("/game-analysis"));
    make();
    open();
    page->setPageHeight(viewportHeight() + 3000);
    test::drainEvents();
    content().jumpTo(1200);
    // A range of 100 cannot hold the saved 1200, so the tries made in the next 500 ms leave the
    // offset at 0.
    page->setPageHeight(viewportHeight() + 100);
    go(QStringLiteral("/postgame-game-analysis/8123456789"));
    go(QStringLiteral("/game-analysis"));
    test::advanceSettling(clock, 500ms);
    EXPECT_EQ(content().offset(), 0);
    // The range of 2000 now covers 1200, so the next try sets the full offset without clamping and
    // ends the retries before the 40th.
    page->setPageHeight(viewportHeight() + 2000); // the first page of matches arrived
    test::drainEvents();
    test::advanceSettling(clock, 50ms);
    EXPECT_EQ(content().offset(), 1200);
    // The count is remembered rather than written as a number. The 3 s that follow are longer than
    // the 1950 ms a full run of tries takes, so a timer left running would raise it.
    const int tries = screen->restoreTries();
    test::advanceSettling(clock, 3s);
    EXPECT_EQ(screen->restoreTries(), tries) << "done";
}

TEST_F(MainLayoutScreenTest, NothingIsRestoredWithoutASavedOffsetOrFromAnotherPage)
{
    router->go(QStringLiteral("/game-analysis"));
    make();
    open();
    page->setPageHeight(viewportHeight() + 100);
    // The list was never scrolled, so there is nothing to bring back, even though this is the kind
    // of return that normally starts the tries.
    go(QStringLiteral("/postgame-game-analysis/1"));
    go(QStringLiteral("/game-analysis"));
    EXPECT_EQ(screen->restoreTries(), 0) << "saved offset 0";

    page->setPageHeight(viewportHeight() + 3000);
    test::drainEvents();
    // The range of 3000 holds 900 at once, so the ordinary per-screen offsets bring it back after
    // settings and the retry counter is not touched.
    content().jumpTo(900);
    go(QStringLiteral("/settings"));
    go(QStringLiteral("/game-analysis"));
    EXPECT_EQ(screen->restoreTries(), 0) << "only a return from a match's analysis retries";
    EXPECT_EQ(content().offset(), 900);
}

// A touchpad pulled down at the top of the page.
void pull(QWidget *viewport, double distance)
{
    const QPointF at(100, 100);
    // The same delta goes in as pixel and as angle delta. A positive y moves the content down,
    // which at the top of the page counts as a pull.
    auto send = [&](Qt::ScrollPhase phase, QPoint delta) {
        QWheelEvent event(at, viewport->mapToGlobal(at), delta, delta, Qt::NoButton, Qt::NoModifier, phase, false);
        QApplication::sendEvent(viewport, &event);
    };
    send(Qt::ScrollBegin, {});
    // The distance is sent in steps of 20 and rounded up to the next step: 40 takes two events,
    // 100 takes five, and 50 would take three and pull 60.
    for (double pulled = 0; pulled < distance; pulled += 20)
        send(Qt::ScrollUpdate, {0, 20});
    send(Qt::ScrollEnd, {});
}

TEST_F(MainLayoutScreenTest, PullToRefreshReloadsTheTabItIsOn)
{
    make();
    open();
    pull(content().viewport(), 40);
    EXPECT_EQ(performance.state(), PlayerStatsState::initial) << "not far enough";
    pull(content().viewport(), MainLayoutScrollArea::kPullDistance);
    // The state is read right after the gesture and before events are drained, so the load has
    // begun but its reply has not been handled.
    EXPECT_EQ(performance.state(), PlayerStatsState::loading);
    EXPECT_EQ(performance.steamId(), kSteamId);

    go(QStringLiteral("/game-analysis"));
    // Checked first so that the loading seen after the pull comes from the pull and not from
    // opening the tab.
    EXPECT_FALSE(games.isLoading());
    pull(content().viewport(), 100);
    EXPECT_TRUE(games.isLoading());

    go(QStringLiteral("/goals"));
    EXPECT_FALSE(content().pullEnabled()) << "no pull-to-refresh on Goal Setting";
    go(QStringLiteral("/settings"));
    // Pulling is switched per route: leaving goals turns it on again.
    EXPECT_TRUE(content().pullEnabled());

    // Let the statistics requests end here: one still in flight when the tests end is a leak.
    EXPECT_TRUE(test::waitUntil([this] {
        return performance.state() != PlayerStatsState::loading &&
               (performance.miniGoals() || performance.isMiniGoalsUnavailable());
    }));
}

} // namespace
