/*
 * Runs the match detail screen over the real analysis provider, while a scripted repository holds
 * each request until the test answers it by index. That makes the states between request and
 * answer visible: loading, error, status and finished analysis. The fixture records navigation,
 * screen views and analytics events in vectors, which the tests compare with what the screen
 * should have reported. Opening, closing and answering go through fixture helpers that keep
 * ownership and event delivery in order.
 */
#include "presentation/screens/pga_detail/pga_detail_screen.h"

#include "fake_pga_detail.h"
#include "manual_clock.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/pga_detail_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/screens/pga_match_nav_bar/pga_match_nav_bar.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/motion/swap_content.h"
#include "presentation/widgets/status/empty_state.h"
#include "presentation/widgets/status/loading_widget.h"
#include "wait.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace kestrevan;
using namespace kestrevan::test;
using namespace std::chrono_literals;

namespace {

const QString kScreenSteamId = QStringLiteral("76561198000000077");

// One analytics call, kept in the order it arrived so that tests can check names, parameters and
// the number of events.
struct LoggedEvent {
    QString name;
    QVariantMap parameters;
};

// The screen in a 1440 × 900 scrolling host, over the real analysis provider whose repository
// holds every fetch until the test answers it.
class PgaDetailScreenTest : public ::testing::Test {
protected:
    // The override is built from the clock, so the clock has to be declared before it.
    PgaDetailScreenTest() : clockOverride(clock)
    {
        PGADetailProvider::Dependencies with;
        // Returns the same repository each time, so the test and the provider share one list of
        // calls.
        with.makeRepository = [this](const QString &) { return repository; };
        with.clock = &clock;
        pga = std::make_unique<PGADetailProvider>(with);
        // Signs in before any screen opens, because the screen does not load without a steam id.
        pga->updateAuth(QStringLiteral("tok"), kScreenSteamId);
        // Lets the screen follow the size of the viewport, on which the panel height checks
        // depend.
        host.setWidgetResizable(true);
        host.resize(1440, 900);
        host.show();
    }
    // The screen must go before the members: it holds pointers to the provider and the history,
    // and it logs a closing event into `events` while being destroyed.
    ~PgaDetailScreenTest() override { close(); }

    PgaDetailScreen &open(const QString &matchId, TourProvider *tour = nullptr)
    {
        PgaDetailScreenServices services;
        services.pga = pga.get();
        services.history = &history;
        services.tour = tour;
        services.go = [this](const QString &location) { wentTo.push_back(location); };
        services.logScreenView = [this](const QString &name) { screenViews.push_back(name); };
        services.logEvent = [this](const QString &name, const QVariantMap &p) { events.push_back({name, p}); };
        screen = new PgaDetailScreen(matchId, services);
        // The scroll area takes ownership of the screen here, so `screen` is just a way to reach
        // it.
        host.setWidget(screen);
        drainEvents();
        return *screen;
    }

    // takeWidget() hands ownership back, which makes the explicit delete necessary. With no widget
    // left it does nothing, so the destructor may call it again after a test has closed the
    // screen.
    void close()
    {
        if (host.widget())
            delete host.takeWidget();
        screen = nullptr;
    }

    // `call` counts requests from zero in the order they were made. The events are drained so that
    // the screen has reacted by the time this returns.
    void answer(qsizetype call, PGADetailResult result)
    {
        repository->answer(call, std::move(result));
        drainEvents();
    }

    std::vector<QString> eventNames() const
    {
        std::vector<QString> names;
        for (const LoggedEvent &e : events)
            names.push_back(e.name);
        return names;
    }

    // An empty string means that the panel contains no such block, as opposed to a block with a
    // different title.
    static QString titleOf(QWidget *panel)
    {
        auto *block = panel->findChild<EmptyState *>();
        return block ? block->title()->text() : QString();
    }
    static QString bodyOf(QWidget *panel)
    {
        auto *block = panel->findChild<EmptyState *>();
        return block ? block->message()->text() : QString();
    }

    ManualClock clock;
    ScopedClockOverride clockOverride;
    std::shared_ptr<ScriptedPGADetailRepository> repository = std::make_shared<ScriptedPGADetailRepository>();
    std::unique_ptr<PGADetailProvider> pga;
    GameAnalysisProvider history;
    QScrollArea host;
    PgaDetailScreen *screen = nullptr;
    std::vector<QString> wentTo;
    std::vector<QString> screenViews;
    std::vector<LoggedEvent> events;
};

TEST_F(PgaDetailScreenTest, OpeningLoadsTheMatchAndLogsTheScreen)
{
    PgaDetailScreen &s = open("7001");
    EXPECT_EQ(repository->matchIds(), QStringList{"7001"});
    EXPECT_EQ(repository->calls.at(0).steamId, kScreenSteamId);
    EXPECT_EQ(screenViews, std::vector<QString>{"pga"});
    // Compares the whole list, so an additional event on opening would fail as well.
    EXPECT_EQ(eventNames(), std::vector<QString>{"tab_pga_open"});
    ASSERT_EQ(s.view(), PgaDetailScreen::View::Loading);
    // The panel takes what is left of the 900 px host after 210 px: 690.
    EXPECT_EQ(s.panel()->height(), 900 - 210);
    auto *loading = s.panel()->findChild<LoadingWidget *>();
    ASSERT_NE(loading, nullptr);
    ASSERT_NE(loading->message(), nullptr);
    EXPECT_EQ(loading->message()->text(), PgaDetailScreen::kLoadingText);
}

TEST_F(PgaDetailScreenTest, PanelsFollowTheProviderState)
{
    // Either a record or a failure is set. The loop relies on that, because it reads the failure
    // whenever there is no record.
    struct Case {
        const char *name;
        std::optional<PGADetailsModel> record; // none: a failure
        std::optional<Failure> failure;
        PgaDetailScreen::View view;
        QString title;
        QString body;
    };
    PGADetailsModel failedEmpty = pgaRecordWith("failed");
    PGADetailsModel failedTexts = pgaRecordWith("failed");
    // Markup in the server's texts shows whether a label would interpret it: the tags have to come
    // back literally.
    failedTexts.failureDisplay = QStringLiteral("<b>Replay missing</b>");
    failedTexts.failureReason = QStringLiteral("The replay <i>was</i> never saved");
    // A failed record without texts falls back to the screen's own title and body, while one with
    // texts shows those instead.
    const Case cases[] = {
        {"error", std::nullopt, Failure(QStringLiteral("Server down")), PgaDetailScreen::View::Error,
         PgaDetailScreen::kErrorTitle, QStringLiteral("Server down")},
        {"pending", pgaRecordWith("pending"), std::nullopt, PgaDetailScreen::View::Status,
         PgaDetailScreen::kPendingTitle, PgaDetailScreen::kPendingBody},
        {"failed, empty texts", failedEmpty, std::nullopt, PgaDetailScreen::View::Status,
         PgaDetailScreen::kFailedTitle, PgaDetailScreen::kFailedBody},
        {"failed, texts", failedTexts, std::nullopt, PgaDetailScreen::View::Status, failedTexts.failureDisplay,
         failedTexts.failureReason},
        {"finished", pgaRecordWith("done"), std::nullopt, PgaDetailScreen::View::Analysis, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the numbering again, so that index 0 is this case's own request. The provider is
        // kept from case to case, and opening the same match must still fetch it anew.
        repository->calls.clear();
        PgaDetailScreen &s = open("7001");
        answer(0, c.record ? PGADetailResult::success(*c.record) : PGADetailResult::error(*c.failure));
        ASSERT_EQ(s.view(), c.view);
        if (c.view == PgaDetailScreen::View::Analysis) {
            ASSERT_NE(s.navBar(), nullptr);
            EXPECT_NE(s.banner(), nullptr);
            EXPECT_NE(s.debriefView(), nullptr);
            EXPECT_EQ(s.scorecardView(), nullptr);
            // A finished analysis takes exactly the viewport height; the other panels have just a
            // lower bound, since longer texts may make them taller.
            EXPECT_EQ(s.panel()->height(), host.viewport()->height());
        } else {
            EXPECT_EQ(s.navBar(), nullptr);
            EXPECT_EQ(titleOf(s.panel()), c.title);
            EXPECT_EQ(bodyOf(s.panel()), c.body); // server texts stay plain text
            EXPECT_GE(s.panel()->height(), 900 - 210);
        }
        close();
    }
}

TEST_F(PgaDetailScreenTest, AnIdThatIsNoNumberShowsTheProvidersMessageAndTryAgainReloads)
{
    PgaDetailScreen &s = open("");
    EXPECT_TRUE(repository->calls.isEmpty()); // an empty id loads nothing
    // The id is rejected before it gets to the repository, as the call list further down contains
    // nothing but the two requests for 7001.
    s.setMatchId("abc");
    drainEvents();
    ASSERT_EQ(s.view(), PgaDetailScreen::View::Error);
    EXPECT_EQ(bodyOf(s.panel()), PGADetailProvider::kNoMatchIdMessage);

    close();
    PgaDetailScreen &again = open("7001");
    answer(0, PGADetailResult::success(pgaRecordWith("pending")));
    // The pending panel offers the button too, so reloading is not tied to errors.
    auto *retry = again.panel()->findChild<EmptyState *>()->actionButton();
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(repository->matchIds(), (QStringList{"7001", "7001"}));
}

TEST_F(PgaDetailScreenTest, AnotherMatchsAnalysisShowsTheLoadingPanel)
{
    open("7001");
    // The provider outlives the screen and keeps this analysis after the close, which sets up the
    // mix-up being tested.
    answer(0, PGADetailResult::success(pgaRecordWith("done")));
    close();
    PgaDetailScreen &s = open("7002");
    // The provider still holds 7001's analysis while 7002 loads.
    EXPECT_EQ(s.view(), PgaDetailScreen::View::Loading);
    // Requests so far: 0 for 7001, 1 for 7002, still unanswered, and 2 for 7001 again. Answering
    // number 2 gives the provider a finished analysis, but for the other match, so the screen must
    // go on loading.
    pga->loadPGADetails("7001", kScreenSteamId);
    answer(2, PGADetailResult::success(pgaRecordWith("done")));
    EXPECT_EQ(s.view(), PgaDetailScreen::View::Loading);
}

TEST_F(PgaDetailScreenTest, NextMatchStartsOnDebriefAtTheTopWithTheLoadingPanel)
{
    GameAnalysisMatchModel first;
    first.matchId = "7001";
    GameAnalysisMatchModel second;
    second.matchId = "7002";
    // The next button takes its target from this list, where 7002 follows 7001.
    history.setMatchesForTest({first, second});
    PgaDetailScreen &s = open("7001");
    PGADetailsModel tall = pgaRecordWith("done");
    answer(0, PGADetailResult::success(tall));
    ASSERT_EQ(s.view(), PgaDetailScreen::View::Analysis);
    // Leaves the first tab on purpose; otherwise the return to it for the next match would prove
    // nothing.
    s._onTabChanged(1);
    drainEvents();
    ASSERT_NE(s.scorecardView(), nullptr);

    QTest::mouseClick(s.navBar()->nextButton(), Qt::LeftButton);
    EXPECT_EQ(wentTo, std::vector<QString>{"/postgame-game-analysis/7002"});
    // The button merely asks for a new location. The test then passes on the new id, as the
    // navigation would, and this is what resets the tab and starts the load.
    s.setMatchId("7002");
    drainEvents();
    EXPECT_EQ(s.tab(), PgaDetailScreen::kDebrief);
    EXPECT_EQ(s.view(), PgaDetailScreen::View::Loading);
    EXPECT_EQ(repository->matchIds(), (QStringList{"7001", "7002"}));
    answer(1, PGADetailResult::success(tall));
    ASSERT_EQ(s.view(), PgaDetailScreen::View::Analysis);
    EXPECT_EQ(s.bodyArea()->verticalScrollBar()->value(), 0);
    EXPECT_NE(s.debriefView(), nullptr);
    EXPECT_EQ(s.navBar()->selectedIndex(), 0);
}

TEST_F(PgaDetailScreenTest, AChipTapLogsTheTabAndRebuildsTheScrollHandler)
{
    PgaDetailScreen &s = open("7001");
    answer(0, PGADetailResult::success(pgaRecordWith("done")));
    // Kept for comparison: a tap starts a new scroll handler, whereas a tab change by the tour
    // keeps the old one.
    SectionScrollAnalyticsHandler *before = s.scrollHandler();
    events.clear();
    QTest::mouseClick(s.navBar()->scorecardChip(), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(s.tab(), PgaDetailScreen::kScorecard);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "tab_phanalysis_pga");
    EXPECT_EQ(events[0].parameters, (QVariantMap{{"section_viewed", "scorecard"}}));
    EXPECT_NE(s.scrollHandler(), before);
    EXPECT_NE(s.scorecardView(), nullptr);
    EXPECT_EQ(s.navBar()->selectedIndex(), 1);
    // Choosing the current tab again must not count as a second view.
    s._onTabChanged(1); // already there
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(PgaDetailScreenTest, TheTourPicksTheTabWithoutAnEvent)
{
    TourProvider tour(nullptr, {});
    tour.maybeStart();
    // Walks the tour up to stop 22, the last one before the tab changes.
    tour.jumpToGameAnalysis();
    while (tour.stopIndex() < 22)
        tour.next();
    PgaDetailScreen &s = open("7001", &tour);
    answer(0, PGADetailResult::success(pgaRecordWith("done")));
    SectionScrollAnalyticsHandler *handler = s.scrollHandler();
    events.clear();
    // Stop 23 belongs to the scorecard. The tour made the change, not the user, so no event is
    // logged and the scroll handler stays the same object.
    tour.next();
    ASSERT_EQ(tour.stopIndex(), 23);
    drainEvents();
    EXPECT_EQ(s.tab(), PgaDetailScreen::kScorecard);
    EXPECT_NE(s.scorecardView(), nullptr);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(s.scrollHandler(), handler);
    // Three steps back lead from 23 to 20, where the debrief tab is due again.
    tour.back();
    tour.back();
    tour.back();
    ASSERT_EQ(tour.stopIndex(), 20);
    drainEvents();
    EXPECT_EQ(s.tab(), PgaDetailScreen::kDebrief);
    EXPECT_TRUE(events.empty());
}

TEST_F(PgaDetailScreenTest, LeavingLogsHowLongTheScreenWasOpen)
{
    open("7001");
    // The clock is moved by hand, so the logged duration is exact: 2500 ms.
    clock.advance(2500ms);
    // Drops the opening event, leaving the closing one as the sole entry.
    events.clear();
    close();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "tab_pga_close");
    EXPECT_EQ(events[0].parameters, (QVariantMap{{"duration_ms", qint64(2500)}}));
}

TEST_F(PgaDetailScreenTest, OpenedBeforeSignInLoadsWhenTheCredentialsArrive)
{
    // Undoes the sign-in made by the fixture, so the screen opens without a steam id.
    pga->updateAuth({}, {});
    // Captures just the opening, where the skipped load is reported.
    testing::internal::CaptureStderr();
    PgaDetailScreen &s = open("7001");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[PGA] _loadPgaDetailScreen skipped: steamId is empty, waiting for auth"), std::string::npos);
    EXPECT_TRUE(repository->calls.isEmpty());
    EXPECT_EQ(s.view(), PgaDetailScreen::View::Loading);
    // The arriving credentials alone start the load that was skipped; the screen is neither
    // reopened nor given its id again.
    pga->updateAuth(QStringLiteral("tok"), kScreenSteamId);
    drainEvents();
    EXPECT_EQ(repository->matchIds(), QStringList{"7001"});
}

} // namespace
