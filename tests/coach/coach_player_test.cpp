/*
 * Checks how the service orders and repeats the player requests it sends to the coach:
 * clear_player, set_player and the settings sent again after a restart. Each test scripts the fake
 * coach's answers, issues calls without blocking, and moves the manual clock over the waits. The
 * results are read from three places: the callbacks, the log lines and the requests the fake coach
 * recorded on disk. A clear that could not be delivered stays pending in the service, and a
 * set_player waits for it, so most tests check clearPlayerPending as well as the order of
 * requests.
 */
#include "coach_service_fixture.h"

#include <QDir>
#include <QJsonDocument>

using namespace kestrevan;
using namespace std::chrono_literals;
using Outcome = KestrevanBackendService::ClearPlayerOutcome;

namespace {

// The player protocol against the fake coach; every wait of the protocol on the manual clock.
class CoachPlayerTest : public test::CoachServiceFixture {
protected:
    // The control requests the coach received, "METHOD /path", without the readiness polls.
    QStringList requests() const
    {
        // Readiness polls are dropped because their number depends on timing, which would make
        // exact list comparisons unstable.
        QStringList seen;
        for (const test::FakeCoachRequest &request : bundle.recordedRequests())
            if (request.path != "/ready")
                seen << request.method + " " + request.path;
        return seen;
    }
    qsizetype count(const QString &request) const { return requests().count(request); }
    // Deletes the recorded files themselves, so later counts start from zero; call it only when no
    // request of interest is still on its way.
    void forgetRecordedRequests() const
    {
        QDir(bundle.runtimeDirectory() + "/fake_coach/requests").removeRecursively();
    }

    // Returns nullopt if no outcome came within the wait. The outcome is shared with the callback,
    // because a late call must not write into a stack frame that is gone.
    std::optional<Outcome> clear()
    {
        auto outcome = std::make_shared<std::optional<Outcome>>();
        service.clearCoachPlayer([outcome](Outcome o) { *outcome = o; });
        test::waitUntil([&] { return outcome->has_value(); });
        return *outcome;
    }

    // The done flag is separate from failed so that a test can tell a call still waiting from one
    // that ended without an error.
    struct Reply {
        bool done = false;
        QJsonObject body;
        bool failed = false;
    };
    // Returns at once with a reply that is filled in later, which lets a test have several players
    // in flight and check that one is still waiting.
    std::shared_ptr<Reply> setPlayer(const QString &steamId, const KestrevanBackendService::PlayerOptions &options = {})
    {
        auto reply = std::make_shared<Reply>();
        service.setPlayer("api-key-0123456789", true, steamId, options,
                          [reply](const QJsonObject &body, const std::exception_ptr &error) {
                              reply->done = true;
                              reply->body = body;
                              reply->failed = bool(error);
                          });
        return reply;
    }
};

TEST_F(CoachPlayerTest, ABusyCoachIsAskedAgainWhenItSaysAndThenOnTheRetrySchedule)
{
    struct Row {
        std::optional<QByteArray> retryAfter;
        std::chrono::milliseconds wait;
    };
    // Retry-After is in seconds and the wait is held between 250 and 3000 ms: 0.1 s is 100 ms and
    // is raised to 250, while 10 s is cut to 3000. A value that is no number, or no header at all,
    // gives 1000 ms.
    const Row rows[] = {{"0.1", 250ms}, {"10", 3000ms}, {"soon", 1000ms}, {std::nullopt, 1000ms}};
    ASSERT_TRUE(startAndWait());
    for (const Row &row : rows) {
        SCOPED_TRACE(row.retryAfter.value_or("(none)").constData());
        forgetRecordedRequests();
        logLines.clear();
        QJsonObject headers;
        if (row.retryAfter)
            headers.insert("Retry-After", QString::fromLatin1(*row.retryAfter));
        // The answer stays in force for the retry too, so the second 429 is what ends the call as
        // busy.
        bundle.setAnswer("POST /clear_player", 429, R"({"status": "busy"})", headers);

        std::optional<Outcome> outcome;
        service.clearCoachPlayer([&](Outcome o) { outcome = o; });
        ASSERT_TRUE(test::waitUntil([&] { return logLines.size() == 1; }));
        EXPECT_EQ(logLines.first(), QStringLiteral("clear_player: coach busy (429); retrying in %1 ms").arg(row.wait.count()));
        // Stops one millisecond short to prove the retry does not go early; the next advance of 1
        // ms then releases it.
        clock.advance(row.wait - 1ms);
        test::drainEvents();
        EXPECT_EQ(count("POST /clear_player"), 1);
        clock.advance(1ms);
        ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }));
        EXPECT_EQ(*outcome, Outcome::busy);
        EXPECT_EQ(count("POST /clear_player"), 2);
        // A busy outcome ends the caller's wait but not the duty to clear, which the service goes
        // on retrying by itself.
        EXPECT_TRUE(service.clearPlayerPending());

        // Still owed: the first retry goes out 2 s later, and once the coach has room it clears.
        bundle.clearAnswers();
        clock.advance(2s);
        ASSERT_TRUE(test::waitUntil([&] { return !service.clearPlayerPending(); }));
        EXPECT_EQ(count("POST /clear_player"), 3);
    }
}

TEST_F(CoachPlayerTest, AnOlderCoachWithoutClearPlayerIsSkippedAndSaidOnce)
{
    ASSERT_TRUE(startAndWait());
    bundle.setAnswer("POST /clear_player", 404, R"({"error": "not found"})");

    // Two calls at once share one request.
    std::vector<Outcome> outcomes;
    service.clearCoachPlayer([&](Outcome o) { outcomes.push_back(o); });
    service.clearCoachPlayer([&](Outcome o) { outcomes.push_back(o); });
    ASSERT_TRUE(test::waitUntil([&] { return outcomes.size() == 2; }));
    EXPECT_EQ(outcomes, (std::vector<Outcome>{Outcome::unsupported, Outcome::unsupported}));
    EXPECT_EQ(count("POST /clear_player"), 1);

    // The 404 is not remembered as a reason to stop asking: a later call sends a second request,
    // and only the log line is held to one.
    EXPECT_EQ(clear(), Outcome::unsupported);
    EXPECT_EQ(count("POST /clear_player"), 2);
    EXPECT_EQ(logLines.count("clear_player: coach has no /clear_player (404); skipped"), 1);
    EXPECT_FALSE(service.clearPlayerPending());
}

TEST_F(CoachPlayerTest, AClearOwedWhileTheCoachWasStoppedGoesOutBeforeTheNextPlayer)
{
    // The coach has not been started yet, so the outcome comes without any request and the clear
    // is kept for later.
    EXPECT_EQ(clear(), Outcome::notRunning);
    EXPECT_TRUE(logLines.contains("clear_player: coach not running; clear deferred"));
    EXPECT_TRUE(service.clearPlayerPending());

    ASSERT_TRUE(startAndWait());
    const auto reply = setPlayer("76561198000000001", {std::nullopt, true, {"Mid"}});
    ASSERT_TRUE(test::waitUntil([&] { return reply->done; }));
    EXPECT_FALSE(reply->failed);
    EXPECT_EQ(reply->body.value("status"), "success");
    // The test never calls clear again after the start, so the first request can only be the one
    // owed from before.
    EXPECT_EQ(requests(), (QStringList{"POST /clear_player", "POST /set_player"}));
    EXPECT_FALSE(service.clearPlayerPending());

    const QList<test::FakeCoachRequest> recorded = bundle.recordedRequests();
    const auto setPlayerRequest = std::find_if(recorded.begin(), recorded.end(),
                                               [](const auto &r) { return r.path == "/set_player"; });
    ASSERT_NE(setPlayerRequest, recorded.end());
    // The keys in their fixed order; firebase_uid is left out when not given.
    EXPECT_EQ(setPlayerRequest->body, R"({"steam_id":"76561198000000001","api_key":"api-key-0123456789",)"
                                      R"("force":true,"selected_roles":["Mid"],"match_log_auto_upload":true})");
}

TEST_F(CoachPlayerTest, AClearOvertakenByANewerAcceptedPlayerSendsNothing)
{
    ASSERT_TRUE(startAndWait());
    forgetRecordedRequests();
    // Holds the first set_player open, so that the clear queued behind it cannot be sent.
    bundle.stallAnswer("POST /set_player");

    const auto first = setPlayer("76561198000000001");
    ASSERT_TRUE(test::waitUntil([&] { return count("POST /set_player") == 1; }));
    std::optional<Outcome> outcome;
    service.clearCoachPlayer([&](Outcome o) { outcome = o; }); // waits for the first set_player
    const auto second = setPlayer("76561198000000002");        // waits for the clear to settle

    // Serves requests made from now on; the first set_player stays unanswered and has to run into
    // its own timeout.
    bundle.setAnswer("POST /set_player", 200, R"({"status": "success"})");
    // Ends the second player's wait for the clear, not the clear itself, which still stands behind
    // the first set_player.
    clock.advance(CoachPlayerConfig::kClearPlayerSettleLimit);
    EXPECT_TRUE(logLines.contains("clear_player: still pending after 12000 ms; continuing"));
    ASSERT_TRUE(test::waitUntil([&] { return second->done; })); // the second goes out and is accepted
    EXPECT_EQ(second->body.value("status"), "success");

    clock.advance(CoachPlayerConfig::kSetPlayerTimeout); // the first one gives up
    ASSERT_TRUE(test::waitUntil([&] { return first->done && outcome.has_value(); }));
    EXPECT_TRUE(first->failed);
    // By the time the clear could go out, the coach already holds the second player; sending it
    // now would wipe a newer choice, so it is dropped and nothing stays pending.
    EXPECT_EQ(*outcome, Outcome::superseded);
    EXPECT_TRUE(logLines.contains("clear_player: superseded by a newer set_player; not sent"));
    EXPECT_EQ(count("POST /clear_player"), 0);
    EXPECT_FALSE(service.clearPlayerPending());
}

TEST_F(CoachPlayerTest, APlayerReplacedWhileWaitingForASettleIsNotSent)
{
    ASSERT_TRUE(startAndWait());
    bundle.stallAnswer("POST /clear_player");
    service.clearCoachPlayer([](Outcome) {});
    ASSERT_TRUE(test::waitUntil([&] { return count("POST /clear_player") == 1; }));

    const auto replaced = setPlayer("76561198000000001");
    // Takes the place of the call above while both wait, so when the wait ends only this steam id
    // may reach the coach.
    const auto latest = setPlayer("76561198000000002");
    test::drainEvents();
    EXPECT_FALSE(replaced->done); // both wait for the clear to settle

    // Must come before the clock moves: the set_player released by the timeout then meets the
    // normal answer.
    bundle.clearAnswers();
    clock.advance(CoachPlayerConfig::kClearPlayerTimeout); // the stalled clear gives up
    ASSERT_TRUE(test::waitUntil([&] { return replaced->done && latest->done; }));
    // The replaced call still gets its reply, with a cancelled status in the body, so its caller
    // is not left waiting.
    EXPECT_EQ(replaced->body, (QJsonObject{{"status", "cancelled"}, {"message", "Player changed"}}));
    EXPECT_TRUE(logLines.contains("set_player: superseded while a clear was pending; not sent"));
    EXPECT_EQ(latest->body.value("status"), "success");
    EXPECT_EQ(count("POST /set_player"), 1);
}

TEST_F(CoachPlayerTest, EveryReadyAfterTheFirstSendsThePlayerRoleVolumeAndHotkeysAgainInOrder)
{
    ASSERT_TRUE(startAndWait());
    EXPECT_EQ(requests(), QStringList{}); // the first ready re-applies nothing

    const auto reply = setPlayer("76561198000000001");
    bool role = false, hotkeys = false, volumeSet = false;
    service.callRoleOverride("Soft Support", [&](bool ok) { role = ok; });
    service.setVolume(40, [&](const std::exception_ptr &error) { volumeSet = !error; });
    service.pushHotkeyConfig(HotkeyBindingModel::defaultBindings(), [&](bool ok) { hotkeys = ok; });
    // All four must have been accepted before the stop, since the restart is expected to repeat
    // every one of them.
    ASSERT_TRUE(test::waitUntil([&] { return reply->done && role && volumeSet && hotkeys; }));

    bool stopped = false;
    service.stopBackend([&](const std::exception_ptr &) { stopped = true; });
    ASSERT_TRUE(drive([&] { return stopped; }));
    // Leaves only the second start's traffic to compare, without the four original requests and
    // the stop.
    forgetRecordedRequests();
    logLines.clear();
    ASSERT_TRUE(startAndWait());

    // Read straight after startAndWait with no further wait, so the settings must already have
    // been sent again by the time it returns.
    EXPECT_EQ(requests(), (QStringList{"POST /set_player", "POST /role_override", "POST /volume_set",
                                       "POST /hotkey_config"}));
    // Gives an empty object when no set_player was recorded, so the checks below fail cleanly
    // instead of reading a request that is not there.
    const auto setPlayerBody = [&] {
        for (const auto &request : bundle.recordedRequests())
            if (request.path == "/set_player")
                return QJsonDocument::fromJson(request.body.toUtf8()).object();
        return QJsonObject();
    }();
    EXPECT_EQ(setPlayerBody.value("force"), true);
    EXPECT_EQ(setPlayerBody.value("steam_id"), "76561198000000001");
    for (const char *line : {"✅ Restored player config after respawn",
                             "✅ Restored role override \"Soft Support\" after respawn",
                             "✅ Restored TTS volume 40 after respawn", "✅ Restored hotkey config after respawn"})
        EXPECT_TRUE(logLines.contains(QString::fromUtf8(line))) << line;

    // After the player changed, nothing of the previous one comes back.
    service.forgetUserSettings();
    // Still true from the first stop; without this reset drive would return before the second stop
    // had finished.
    stopped = false;
    service.stopBackend([&](const std::exception_ptr &) { stopped = true; });
    ASSERT_TRUE(drive([&] { return stopped; }));
    forgetRecordedRequests();
    ASSERT_TRUE(startAndWait());
    EXPECT_EQ(requests(), QStringList{});
}

} // namespace
