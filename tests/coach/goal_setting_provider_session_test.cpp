/*
 * Checks launch states and the bookkeeping of matches within a session. Launches run through the
 * recording URL launcher, game changes are emitted on the monitor, and match and session bodies go
 * straight into the provider's handlers, with no HTTP in between. Outcomes are read from the
 * provider's getters and from the fixture's recorded lines. A recorded match enters both the
 * recent list and the session list; the session's matches and benchmarks then stay for the recap
 * until clearSessionAnalytics().
 */
#include "goal_setting_provider_fixture.h"

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

class GoalSettingSessionTest : public test::GoalSettingProviderFixture {
protected:
    // Launches and waits until the launch has an outcome; the outcome's error text, empty on success.
    std::optional<QString> launchAndWait(const std::optional<QString> &role = std::nullopt)
    {
        // Shared with the callback, so a late answer still has somewhere valid to write after this
        // method has returned.
        auto outcome = std::make_shared<std::optional<QString>>();
        provider->launch(role, [outcome](const std::exception_ptr &error) {
            *outcome = error ? errorText(error) : QString();
        });
        // A timeout is not checked here: it leaves the outcome unset, which differs from the empty
        // text of a success and so fails the caller's comparison.
        drive([&] { return outcome->has_value(); });
        return *outcome;
    }
};

TEST_F(GoalSettingSessionTest, ALaunchAfterAFailedLaunchWorksAndTheGameStillMovesTheState)
{
    auto &goals = make();
    ASSERT_TRUE(signIn());

    urls->answer = false;
    EXPECT_EQ(launchAndWait(), "could not open steam://rungameid/570");
    EXPECT_EQ(goals.launchState(), LaunchGameState::error);
    // Exactly one line also shows that the successful sign-in wrote nothing to the session log.
    ASSERT_EQ(sessionLines.size(), 1);
    // Only the beginning is compared, because more text follows the line break.
    EXPECT_TRUE(sessionLines.first().startsWith("[ERROR] Game launch failed: could not open steam://rungameid/570\n"));

    urls->answer = true;
    EXPECT_EQ(launchAndWait(), "");
    // The launcher records refused attempts too, so the failed launch and the successful one give
    // two equal entries.
    EXPECT_EQ(urls->opened, (QList<QUrl>{QUrl("steam://rungameid/570"), QUrl("steam://rungameid/570")}));
    EXPECT_EQ(goals.launchState(), LaunchGameState::launching);

    // A second press while launching is ignored.
    goals.launch();
    // Lets queued work run, so that a wrongly accepted press would show up as a third URL.
    test::drainEvents();
    EXPECT_EQ(urls->opened.size(), 2);

    // Emitted directly in place of a scan. The state goes from launching to running, and back to
    // ready once the game closes.
    emit monitor.onGameRunningChanged(true);
    EXPECT_EQ(goals.launchState(), LaunchGameState::running);
    emit monitor.onGameRunningChanged(false);
    EXPECT_EQ(goals.launchState(), LaunchGameState::ready);
    EXPECT_TRUE(monitor.isBoosted());
}

TEST_F(GoalSettingSessionTest, ALaunchAfterAFailedCoachStartStartsTheCoachAgain)
{
    auto &goals = make();
    env.set("FAKE_COACH_MODE", "exit:3");
    // signIn() is not used here, since it waits for a ready coach and this one exits.
    goals.updateAuth(kToken, kSteamId);
    // The start-up's own start fails first; the launch then tries again and fails the same way.
    ASSERT_TRUE(drive([&] { return !lifecycleLines.isEmpty(); }));
    EXPECT_EQ(launchAndWait(), "") << "a failed coach start is not the caller's failure";
    // The failure shows in the state and the session log, while the launch callback reports no
    // error.
    EXPECT_EQ(goals.launchState(), LaunchGameState::error);
    // The coach start comes before the game is opened, so a failed start leaves the launcher
    // untouched.
    EXPECT_TRUE(urls->opened.isEmpty());
    ASSERT_FALSE(sessionLines.isEmpty());
    EXPECT_TRUE(sessionLines.contains("[BACKEND] Starting backend..."));
    EXPECT_TRUE(sessionLines.last().startsWith("[ERROR] Backend start failed: "));

    // The same provider is kept, which shows that a failed start does not block later ones.
    env.set("FAKE_COACH_MODE", "");
    EXPECT_EQ(launchAndWait("Mid"), "");
    EXPECT_TRUE(goals.isBackendReady());
    EXPECT_TRUE(goals.isPlayerConfigured());
    EXPECT_EQ(goals.launchState(), LaunchGameState::launching);
    // Counts the second launch alone, as the failed one opened nothing.
    EXPECT_EQ(urls->opened.size(), 1);
    // The role override goes out as the player's one selected role.
    const QList<test::FakeCoachRequest> players = coachRequestsTo("/set_player");
    ASSERT_FALSE(players.isEmpty());
    // Looks at the last request, the one that belongs to this launch, and matches compact JSON
    // without spaces.
    EXPECT_TRUE(players.last().body.contains(R"("selected_roles":["Mid"])")) << qPrintable(players.last().body);
    EXPECT_FALSE(goals.roleOverrideError());
}

TEST_F(GoalSettingSessionTest, MatchEndsAreAnsweredWithTheirDisposition)
{
    auto &goals = make();
    struct Row {
        const char *name;
        QJsonObject body;
        MatchEndDisposition disposition;
        bool clearsCurrentMatch;
        int recorded; // recentMatches afterwards
        // Null means that the row does not check breadcrumbs.
        const char *breadcrumb;
    };
    // Starts from a complete body, so the missing id is the only reason for the rejection.
    QJsonObject noId = matchEnd("x");
    noId.remove("match_id");
    QJsonObject noData{{"match_id", "m-2"}};
    // One provider serves the rows in turn, so the recorded counts are running totals: 0 until m-5
    // makes it 1 and m-6 makes it 2. The double space in the first breadcrumb is where the missing
    // id would stand.
    const Row rows[] = {
        {"no match id", noId, MatchEndDisposition::malformed, false, 0,
         "session: ignored malformed match_end  (missing match_id)"},
        {"no session data", noData, MatchEndDisposition::malformed, false, 0,
         "session: ignored malformed match_end m-2 (missing session_data)"},
        {"recovered after restart", matchEnd("m-3", {{"status", "recovered_after_restart"}}),
         MatchEndDisposition::endedNotRecorded, true, 0,
         "session: ignored match_end m-3 (status=recovered_after_restart)"},
        {"wrongly typed stats", matchEnd("m-4", {{"kills", QJsonObject{{"n", 1}}}}),
         MatchEndDisposition::endedNotRecorded, true, 0, nullptr},
        {"a played match", matchEnd("m-5"), MatchEndDisposition::recorded, true, 1, nullptr},
        {"another id than the tracked one", matchEnd("m-6"), MatchEndDisposition::recorded, true, 2,
         "session: match_end m-6 while tracking m-started"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared for each row, so a match can't come from an earlier one.
        breadcrumbs.clear();
        // Tracks a match again before each row, since earlier rows may have cleared it. Malformed
        // bodies leave it in place, while an ended match clears it even when it is not recorded.
        goals.handleMatchStarted("m-started");
        EXPECT_EQ(goals.handleMatchEnded(row.body), row.disposition);
        EXPECT_EQ(goals.currentMatchId().has_value(), !row.clearsCurrentMatch);
        EXPECT_EQ(goals.recentMatches().size(), row.recorded);
        if (row.breadcrumb) {
            EXPECT_TRUE(breadcrumbs.contains(row.breadcrumb)) << qPrintable(breadcrumbs.join(" | "));
        }
    }
    // The newest match comes first.
    EXPECT_EQ(goals.recentMatches().first().matchId, "m-6");
    EXPECT_EQ(goals.sessionMatches().size(), 2);
    EXPECT_TRUE(windowCalls.contains("hibernate match_started webhook"));
    EXPECT_TRUE(windowCalls.contains("wake match_ended webhook (deferred)"));
}

TEST_F(GoalSettingSessionTest, TheFiftyFirstMatchDropsTheOldestRecentOne)
{
    auto &goals = make();
    // Ids equal the order of arrival. After 51 matches the limit of 50 has pushed out m-1, which
    // leaves m-51 first and m-2 last.
    for (int i = 1; i <= 51; ++i)
        ASSERT_EQ(goals.handleMatchEnded(matchEnd(QString("m-%1").arg(i))), MatchEndDisposition::recorded);
    ASSERT_EQ(goals.recentMatches().size(), 50);
    EXPECT_EQ(goals.recentMatches().first().matchId, "m-51");
    EXPECT_EQ(goals.recentMatches().last().matchId, "m-2");
    EXPECT_EQ(goals.sessionMatches().size(), 51) << "the session keeps every match until cleared";
}

TEST_F(GoalSettingSessionTest, ASessionEndRequestsTheRecapAndOneSummary)
{
    // The summary service fails on purpose, because the recap has to open without it.
    backend.reply("POST", "/session-summary", test::FakeBackend::json(500, QJsonObject{{"error", "down"}}),
                  test::BackendRole::SessionSummaryService);
    auto &goals = make();
    goals.updateAuth(kToken, ""); // goals data without a coach start
    goals.handleMatchStarted("m-1");
    ASSERT_EQ(goals.handleMatchEnded(matchEnd("m-1")), MatchEndDisposition::recorded);
    // m-1 is awaited and m-2 is not, so the session may end while m-2 is still being processed.
    // The recap must hold benchmarks for both all the same.
    ASSERT_TRUE(drive([&] { return goals.hasProcessedMatch("m-1"); }));
    ASSERT_EQ(goals.handleMatchEnded(matchEnd("m-2", {{"hero_id", 8}})), MatchEndDisposition::recorded);

    goals.handleSessionEnded(QJsonObject{{"session_id", "s-1"}});
    ASSERT_TRUE(drive([&] { return goals.hasPendingSessionNavigation(); }));
    EXPECT_FALSE(goals.currentMatchId());
    EXPECT_EQ(goals.sessionBenchmarks().size(), 2);
    EXPECT_FALSE(goals.hasProcessedMatch("m-1")) << "the cache is handed over and cleared";
    EXPECT_TRUE(windowCalls.contains("wake session_ended webhook"));
    // The summary request may come after the navigation, so it is awaited before being counted.
    drive([&] { return !backend.requests("POST", "/session-summary", test::BackendRole::SessionSummaryService).isEmpty(); });
    // The condition never holds, so this simply lets 300 ms pass in which a second request could
    // appear.
    drive([] { return false; }, 300ms);
    EXPECT_EQ(backend.requests("POST", "/session-summary", test::BackendRole::SessionSummaryService).size(), 1);
    EXPECT_FALSE(goals.sessionAnalytics()) << "a failed summary leaves none";
    EXPECT_EQ(goals.sessionMatches().size(), 2) << "the recap shows them until it closes";

    // Stands for the closing of the recap, which is what finally empties the session.
    goals.clearSessionAnalytics();
    EXPECT_TRUE(goals.sessionMatches().isEmpty());
    EXPECT_TRUE(goals.sessionBenchmarks().isEmpty());
}

// Covers both reasons for having no recap: first a session without recorded matches, then one with
// a match but no token.
TEST_F(GoalSettingSessionTest, ASessionEndWithoutMatchesOrGoalsDataOnlyClears)
{
    auto &goals = make();
    goals.handleMatchStarted("m-1");
    goals.handleSessionEnded({});
    EXPECT_FALSE(goals.currentMatchId());
    EXPECT_FALSE(goals.hasPendingSessionNavigation());

    goals.handleMatchEnded(matchEnd("m-2")); // no token yet: no goals data
    goals.handleSessionEnded({});
    // With no recap to show them, the matches are dropped at the session's end rather than kept
    // for clearSessionAnalytics().
    EXPECT_TRUE(goals.sessionMatches().isEmpty());
    EXPECT_FALSE(goals.hasPendingSessionNavigation());
}

} // namespace
