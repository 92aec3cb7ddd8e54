/*
 * Runs the game analysis screen on a real provider over a scripted repository, so each test
 * decides when a full load ends and reads back what the screen did. The fixture owns the
 * providers, the manual clock and the recording lists, while open() builds a fresh screen over
 * them; dropping the screen and calling open() again stands for leaving the tab and returning. The
 * service callbacks write routes, events and views into the lists. Tests compare those lists with
 * the screen's view state and with the loads and refreshes the repository counted.
 */
#include "presentation/screens/analysis/game_analysis_screen.h"

#include "console_capture.h"
#include "core/utils/app_lifecycle.h"
#include "data/repositories/game_analysis_repository.h"
#include "manual_clock.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/widgets/custom/app_snack_bar.h"
#include "presentation/widgets/custom/custom_table/common_table_widget.h"
#include "presentation/widgets/custom/styled_text.h"
#include "presentation/widgets/shell/locked_cta_card.h"
#include "presentation/widgets/motion/focus_gated_periodic.h"
#include "presentation/widgets/status/loading_widget.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace kestrevan;
using namespace kestrevan::test;
using namespace std::chrono_literals;

namespace {

// The fixture signs this player in; the switch to the other one is what forces a second full load
// in the first test.
const QString kPlayer = QStringLiteral("76561198000000001");
const QString kOtherPlayer = QStringLiteral("76561198000000002");

// A history repository whose full loads wait for the test; refreshes and pages answer at once.
class ScriptedHistory final : public GameAnalysisRepository {
public:
    void getGameAnalysis(const QString &steamId, QObject *, Done done) override
    {
        // Noted before any answer, so a load that is still waiting already counts.
        loads << steamId;
        // Kept instead of called: the load stays open until answerLoads() runs.
        pending.push_back(std::move(done));
    }
    void refreshGameAnalysis(const QString &steamId, QObject *, Done done) override
    {
        refreshes << steamId;
        // Answered before returning, so a test may check the outcome right after the call that
        // caused the refresh.
        done(GameAnalysisResult{page, std::nullopt, false});
    }
    // A page request gets no answer; pageOf() therefore reports that there is nothing more to
    // fetch.
    void getGameAnalysisPage(const QString &, int, int, QObject *, Done) override {}

    void answerLoads()
    {
        // The list is moved out first because a callback may start another load, which would push
        // into pending while the loop walks it. Such a load waits for the next call, and clear()
        // brings the moved-from vector back to a known empty state.
        auto waiting = std::move(pending);
        pending.clear();
        for (Done &done : waiting)
            done(GameAnalysisResult{page, std::nullopt, false});
    }

    QStringList loads;
    QStringList refreshes;
    std::vector<Done> pending;
    // Copied into a full load's answer when answerLoads() runs, not when the load is asked for;
    // refreshes copy it at once.
    GameAnalysisResponseModel page;
};

QJsonObject matchJson(const QString &id, const QString &status = {}, const QString &reason = {})
{
    // With no status or reason given, the key is left out altogether, so the model meets a missing
    // field instead of an empty string.
    QJsonObject match{{"match_id", id}, {"result", "won"}, {"kestrevan_score", 6.5}, {"hero_name", "Axe"}};
    if (!status.isEmpty())
        match.insert("status", status);
    if (!reason.isEmpty())
        match.insert("failure_reason", reason);
    return match;
}

GameAnalysisResponseModel pageOf(const QJsonArray &matches)
{
    return GameAnalysisResponseModel::fromJson(
        QJsonObject{{"matches", matches},
                    {"pagination", QJsonObject{{"has_more", false}, {"limit", 20}, {"offset", 0}, {"total", matches.size()}}}});
}

class GameAnalysisScreenTest : public ::testing::Test {
protected:
    GameAnalysisScreenTest()
    {
        // The lifecycle is one object for the whole process, so a state left by an earlier test
        // has to be cleared; Resumed then lets the periodic refresh run.
        AppLifecycle::instance().resetForTesting();
        AppLifecycle::instance().setState(LifecycleState::Resumed);
        history->page = pageOf({matchJson("8100000001"), matchJson("8100000002", "pending")});
        GameAnalysisProvider::Dependencies with;
        // The same repository serves whichever player is signed in, so its lists keep growing
        // across updateAuth() calls.
        with.makeRepository = [this](const QString &) { return history; };
        games = std::make_unique<GameAnalysisProvider>(with);
        games->updateAuth(QStringLiteral("tok"), kPlayer);
    }
    ~GameAnalysisScreenTest() override
    {
        // Closing the screen logs an event through a lambda that uses this fixture, so it is
        // destroyed while the lists are alive and before the lifecycle is reset.
        screen.reset();
        AppLifecycle::instance().resetForTesting();
    }

    GameAnalysisScreen *open()
    {
        GameAnalysisScreenServices services;
        services.games = games.get();
        services.performance = &performance;
        services.profile = &profile;
        services.goals = &goals;
        // Read at call time, so a test can move the route under an open screen.
        services.location = [this] { return location; };
        services.go = [this](const QString &to) { opened << to; };
        // Looks up the launch field when called, which lets each case swap it; the first argument
        // is dropped because no test checks it.
        services.launch = [this](const std::optional<QString> &, GameAnalysisScreenServices::Done done) {
            launch(std::move(done));
        };
        services.logEvent = [this](const QString &name, const QVariantMap &parameters) {
            events << name;
            // Holds the latest parameters per event name, while events keeps every occurrence in
            // order.
            lastParameters[name] = parameters;
        };
        services.logScreenView = [this](const QString &name) { views << name; };
        // The assignment builds the new screen before it destroys an old one, so tests that reopen
        // reset the screen first to have its close event come before the next open event.
        screen = std::make_unique<GameAnalysisScreen>(std::move(services));
        screen->resize(1440, 900);
        screen->show();
        settle();
        return screen.get();
    }
    static void settle()
    {
        // Delivers posted events such as layout requests without waiting for real timers; time
        // moves through the manual clock.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents();
    }
    QString snackText() const
    {
        // Looks in the window of the current screen, so one must be open. With no bar the result
        // is empty, which fails a comparison with a message.
        const AppSnackBar *bar = AppSnackBar::shownIn(screen->window());
        return bar ? bar->messageText()->text() : QString();
    }

    ManualClock clock;
    // Declared after the clock and before the providers: the override is in place when they are
    // built and is lifted before the clock is destroyed.
    ScopedClockOverride useClock{clock};
    std::shared_ptr<ScriptedHistory> history = std::make_shared<ScriptedHistory>();
    std::unique_ptr<GameAnalysisProvider> games;
    PerformanceProvider performance;
    // Built from performance, which therefore has to be declared above it.
    ProfileProvider profile{performance};
    GoalSettingProvider goals;
    QString location = QStringLiteral("/game-analysis");
    std::function<void(GameAnalysisScreenServices::Done)> launch = [](GameAnalysisScreenServices::Done) {};
    QStringList opened;
    QStringList events;
    QStringList views;
    QHash<QString, QVariantMap> lastParameters;
    std::unique_ptr<GameAnalysisScreen> screen;
};

} // namespace

TEST_F(GameAnalysisScreenTest, TheFirstVisitLoadsALaterVisitRefreshesSilentlyAndAnotherPlayerLoadsAgain)
{
    open();
    EXPECT_EQ(views, QStringList{"ganalysis"});
    EXPECT_EQ(events, QStringList{"tab_ganalysis_open"});
    EXPECT_EQ(history->loads, QStringList{kPlayer});
    EXPECT_EQ(screen->view(), GameAnalysisScreen::View::loading);
    EXPECT_TRUE(screen->loadingBlock()->isVisible());
    // With the 900 high window that open() asks for, the block must be at least 690 high.
    EXPECT_GE(screen->loadingBlock()->minimumHeight(), screen->window()->height() - 210);

    history->answerLoads();
    EXPECT_EQ(screen->view(), GameAnalysisScreen::View::content);
    ASSERT_NE(screen->table(), nullptr);
    // Both matches of the fixture's page get a row, the pending one included.
    EXPECT_EQ(screen->table()->inputs().rows.size(), 2);
    EXPECT_EQ(screen->table()->inputs().storageKey, "game_history_table");
    EXPECT_EQ(screen->table()->inputs().columns.size(), 8);
    EXPECT_NE(screen->reviewHeader(), nullptr);
    EXPECT_NE(screen->graph(), nullptr);

    clock.advance(1500ms);
    // Destroying the screen is what logs the close event; its duration is the 1500 ms the manual
    // clock moved since opening.
    screen.reset();
    EXPECT_EQ(events.last(), "tab_ganalysis_close");
    EXPECT_EQ(lastParameters["tab_ganalysis_close"].value("duration_ms").toLongLong(), 1500);

    // The same player again: the held page stays on screen while it is refreshed.
    open();
    // The provider outlives the screen and still holds the page, so the full loads stay at one and
    // a refresh is added.
    EXPECT_EQ(history->loads, QStringList{kPlayer});
    EXPECT_EQ(history->refreshes, QStringList{kPlayer});
    EXPECT_EQ(screen->view(), GameAnalysisScreen::View::content);
    screen.reset();

    games->updateAuth(QStringLiteral("tok"), kOtherPlayer);
    open();
    EXPECT_EQ(history->loads, (QStringList{kPlayer, kOtherPlayer}));
    EXPECT_EQ(screen->view(), GameAnalysisScreen::View::loading);
}

TEST_F(GameAnalysisScreenTest, RefreshesEveryMinuteOnlyInTheForeground)
{
    open();
    history->answerLoads();
    EXPECT_EQ(screen->refreshTimer()->source(), "game_analysis_refresh");
    clock.advance(60s);
    EXPECT_EQ(history->refreshes.size(), 1);
    AppLifecycle::instance().setState(LifecycleState::Hidden);
    // Three intervals pass while hidden and none of them refreshes.
    clock.advance(180s);
    EXPECT_EQ(history->refreshes.size(), 1);
    AppLifecycle::instance().setState(LifecycleState::Resumed);
    // Coming back gives a single refresh at once, not one for each missed minute; the next follows
    // a full minute later.
    EXPECT_EQ(history->refreshes.size(), 2);
    clock.advance(60s);
    EXPECT_EQ(history->refreshes.size(), 3);
}

TEST_F(GameAnalysisScreenTest, ALockingStatusBlursTheContentUnderTheCardWhateverTheLoadState)
{
    struct Case {
        const char *name;
        std::optional<int> status;
        bool answered;
        GameAnalysisScreen::View view;
    };
    // Statuses 15 and 16 lock the screen whether or not the matches have arrived; 1 and a missing
    // status let the content through.
    const Case cases[] = {
        {"private, still loading", 15, false, GameAnalysisScreen::View::locked},
        {"no eligible match, loaded", 16, true, GameAnalysisScreen::View::locked},
        {"public", 1, true, GameAnalysisScreen::View::content},
        {"no answer", std::nullopt, true, GameAnalysisScreen::View::content},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case index ends the id, so each case is another player and starts a full load
        // instead of refreshing the page held from the case before.
        games->updateAuth(QStringLiteral("tok"), QStringLiteral("7656119800000%1").arg(int(&c - cases)));
        profile.setCheckAnswer(c.status, false);
        open();
        if (c.answered)
            history->answerLoads();
        settle();
        EXPECT_EQ(screen->view(), c.view);
        if (c.view == GameAnalysisScreen::View::locked) {
            ASSERT_NE(screen->lockedCard(), nullptr);
            EXPECT_TRUE(screen->lockedCard()->isVisible());
            EXPECT_EQ(screen->lockedCard()->options().status, *c.status);
            // The live content is hidden while locked; the blurred image takes its place.
            EXPECT_FALSE(screen->content()->isVisible());
            EXPECT_FALSE(screen->blurredContent()->image().isNull());
            // A repaint alone does not blur again.
            const int blurs = screen->blurredContent()->blurCount();
            screen->repaint();
            settle();
            EXPECT_EQ(screen->blurredContent()->blurCount(), blurs);
        }
        // The first case never answers its load. Dropping the callback keeps the next case's
        // answerLoads() from delivering it late.
        history->pending.clear();
        screen.reset();
    }
}

TEST_F(GameAnalysisScreenTest, ARowClickOpensTheMatchOrExplainsAFailedAnalysis)
{
    struct Case {
        const char *name;
        QJsonObject match;
        QString opened;
        QString snack;
    };
    const QString expired = QStringLiteral(
        "Replay no longer available. Valve only keeps replays for about two weeks, so this match can't be analyzed.");
    const QString generic = QStringLiteral("Analysis failed. Kestrevan couldn't analyze this match.");
    // The status matches in either letter case, but the reason is only trimmed: " replay_expired "
    // gets the specific text, while "Replay_Expired" falls back to the general one.
    const Case cases[] = {
        {"failed, reason with blanks", matchJson("8100000003", "FAILED", " replay_expired "), {}, expired},
        {"failed, reason in other letters", matchJson("8100000004", "failed", "Replay_Expired"), {}, generic},
        {"pending opens", matchJson("8100000005", "pending"), "/postgame-game-analysis/8100000005", {}},
    };
    open();
    history->answerLoads();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        screen->openGameHistoryMatch(GameAnalysisMatchModel::fromJson(c.match));
        // The tap is logged for failed matches too, not just for those that open.
        EXPECT_EQ(events.last(), "tbl_ganalysis");
        EXPECT_EQ(opened, c.opened.isEmpty() ? QStringList{} : QStringList{c.opened});
        // The opening case skips this check, since a bar from an earlier case may still be up.
        if (!c.snack.isEmpty())
            EXPECT_EQ(snackText(), c.snack);
    }

    opened.clear();
    ConsoleCapture console;
    // An id that is not a number opens nothing, yet the event is still logged with the raw id.
    screen->openGameHistoryMatch(GameAnalysisMatchModel::fromJson(matchJson("abc")));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(lastParameters["tbl_ganalysis"].value("match_id").toString(), "abc");
    EXPECT_TRUE(console.text().contains("[GameHistory] row tap ignored — invalid matchId \"abc\""));
}

TEST_F(GameAnalysisScreenTest, TheTableIsLeftOutWhileTheAnalysisRouteIsShownAbove)
{
    location = QStringLiteral("/postgame-game-analysis/8100000001");
    open();
    history->answerLoads();
    EXPECT_EQ(screen->view(), GameAnalysisScreen::View::content);
    EXPECT_EQ(screen->table(), nullptr);

    location = QStringLiteral("/game-analysis");
    // Changing the location field notifies nobody. The refresh answers at once and makes the
    // screen read the route again, which brings the table back.
    games->silentRefresh();
    ASSERT_NE(screen->table(), nullptr);
    EXPECT_EQ(screen->table()->inputs().rows.size(), 2);
}

TEST_F(GameAnalysisScreenTest, AFailedLaunchFromTheCardReachesTheSnackBar)
{
    struct Case {
        const char *name;
        std::function<void(GameAnalysisScreenServices::Done)> launch;
    };
    // A launcher can fail in two ways, by throwing during the call or by handing an exception to
    // done; both must give the same message.
    const Case cases[] = {
        {"thrown at once", [](GameAnalysisScreenServices::Done) { throw std::runtime_error("no steam"); }},
        {"through done",
         [](GameAnalysisScreenServices::Done done) {
             done(std::make_exception_ptr(std::runtime_error("no steam")));
         }},
    };
    // A locking status is needed for the card to exist; no load has to be answered for it.
    profile.setCheckAnswer(16, false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        launch = c.launch;
        open();
        ASSERT_NE(screen->lockedCard(), nullptr);
        // Checked first because the next line calls the callback directly and so goes round the
        // card's own controls.
        ASSERT_TRUE(screen->lockedCard()->canLaunch());
        screen->lockedCard()->options().onLaunchCoachedSession(QStringLiteral("Mid"));
        EXPECT_EQ(snackText(), "Failed to launch: no steam");
        // The next case looks in a new window, so this bar cannot satisfy its check.
        screen.reset();
    }
}
