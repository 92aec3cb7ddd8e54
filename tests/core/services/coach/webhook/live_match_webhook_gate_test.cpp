/*
 * Checks how the webhook gate decides between delivering, holding and dropping match ends and
 * session ends. The fixture supplies the gate's callbacks: handlers that record deliveries, an
 * evidence source that reads the fixture's game state, and a log. A test sets that state, sends
 * events and, where something is held, changes the state and calls reevaluate to have it released.
 * Time comes from a manual clock, so heartbeat ages and the session-end window are exact.
 */
#include "core/services/coach/webhook/live_match_webhook_gate.h"

#include "manual_clock.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

constexpr char kInProgress[] = "DOTA_GAMERULES_STATE_GAME_IN_PROGRESS";
constexpr char kPostGame[] = "DOTA_GAMERULES_STATE_POST_GAME";

// The id goes in as a JSON string, even when it looks like a number.
QJsonObject matchEnd(const QString &id)
{
    return {{"match_id", id}};
}

// The gate over evidence the test sets, on the manual clock.
class LiveMatchGateTest : public ::testing::Test {
protected:
    LiveMatchGateTest()
    {
        gate = std::make_unique<LiveMatchWebhookGate>(
            [this](const QJsonObject &body, std::function<void(MatchEndDisposition)> answer) {
                // Recorded before the handler can throw or answer, so the list counts attempts,
                // including those that failed.
                delivered << webhookMatchIdText(body.value("match_id"));
                if (throwing)
                    throw std::runtime_error("handler failed");
                answer(disposition);
            },
            [this](const QJsonObject &) { delivered << "session_end"; },
            [this](auto answer) {
                // Parks the gate's question so that a test can answer it later, which leaves a
                // match end half processed in the meantime.
                if (holdEvidence)
                    heldEvidence.push_back(answer);
                else
                    answer(evidence(), QString());
            },
            [this](const QString &line) { log << line; }, clock);
    }

    // The game runs and the coach's heartbeat, `ageSeconds` old, shows `state` for `matchId`.
    void play(const char *state, const QString &matchId, int ageSeconds = 3, bool running = true)
    {
        dotaRunning = running;
        CoachHeartbeat beat;
        // The heartbeat's time is in seconds with a fraction: with the clock at 1,000,000 ms and
        // an age of 3, it is 997.0. It is fixed at this moment, so advancing the clock afterwards
        // makes the heartbeat older.
        beat.ts = double(clock.wallNow().toMSecsSinceEpoch() - ageSeconds * 1000) / 1000.0;
        beat.state = QString::fromLatin1(state);
        beat.matchId = matchId;
        heartbeat = beat;
    }
    void closeGame()
    {
        dotaRunning = false;
        heartbeat.reset();
    }
    LiveMatchEvidence evidence() const { return {dotaRunning, heartbeat, clock.wallNow()}; }

    std::optional<GatedMatchEndResult> end(const QString &id)
    {
        // Stays empty if the gate has not answered when onMatchEnd returns. The callback writes to
        // this local by reference, so the answer must not come later; while evidence is held, only
        // a duplicate can be sent this way.
        std::optional<GatedMatchEndResult> result;
        gate->onMatchEnd(matchEnd(id), [&](const GatedMatchEndResult &r) { result = r; });
        return result;
    }
    std::optional<GatedSessionEnd> sessionEnd()
    {
        std::optional<GatedSessionEnd> result;
        gate->onSessionEnd({}, [&](GatedSessionEnd r) { result = r; });
        return result;
    }

    test::ManualClock clock;
    std::unique_ptr<LiveMatchWebhookGate> gate;
    bool dotaRunning = false;
    std::optional<CoachHeartbeat> heartbeat;
    bool holdEvidence = false;
    std::vector<std::function<void(const std::optional<LiveMatchEvidence> &, const QString &)>> heldEvidence;
    MatchEndDisposition disposition = MatchEndDisposition::recorded;
    bool throwing = false;
    QStringList delivered;
    QStringList log;
};

TEST_F(LiveMatchGateTest, LiveEvidenceDecidesWhatHappensToAMatchEnd)
{
    struct Row {
        const char *name;
        const char *state;
        QString liveId;
        int age;
        bool running;
        GatedMatchEnd outcome;
    };
    // The incoming match end is for match 7 in each row. A heartbeat 10 seconds old still counts
    // as live and one 31 seconds old does not, so the age limit lies between the two.
    const Row rows[] = {
        {"the same match is being played", kInProgress, "7", 10, true, GatedMatchEnd::deferredLiveMatch},
        {"the coach cannot name the match", kInProgress, "None", 10, true, GatedMatchEnd::deferredLiveMatch},
        // Another match is live, so this one is over: it is delivered rather than lost.
        {"another match is being played", kInProgress, "8", 10, true, GatedMatchEnd::dispatched},
        {"a stale heartbeat", kInProgress, "7", 31, true, GatedMatchEnd::dispatched},
        {"after the game", kPostGame, "7", 3, true, GatedMatchEnd::dispatched},
        {"the game closed", kInProgress, "7", 3, false, GatedMatchEnd::dispatched},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh gate per row, because each row sends the same id and a gate that had already
        // delivered it would answer duplicate.
        gate = std::make_unique<LiveMatchWebhookGate>(
            [this](const QJsonObject &, std::function<void(MatchEndDisposition)> answer) {
                answer(MatchEndDisposition::recorded);
            },
            nullptr, [this](auto answer) { answer(evidence(), QString()); }, [](const QString &) {}, clock);
        play(row.state, row.liveId, row.age, row.running);
        const auto result = end("7");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->outcome, row.outcome);
        EXPECT_EQ(gate->hasDeferred(), row.outcome == GatedMatchEnd::deferredLiveMatch);
    }
}

TEST_F(LiveMatchGateTest, DuplicatesAreDroppedButAMatchNotTakenCareOfMayComeAgain)
{
    // Two copies at the same moment: the second arrives while the first gathers its evidence.
    holdEvidence = true;
    // Sent without the helper, since its answer arrives only when the parked evidence is released
    // below and must outlive the call.
    std::optional<GatedMatchEndResult> first;
    gate->onMatchEnd(matchEnd("1"), [&](const GatedMatchEndResult &r) { first = r; });
    EXPECT_EQ(end("1")->outcome, GatedMatchEnd::duplicate);
    // No game is running and there is no heartbeat, so the first copy is delivered.
    heldEvidence.front()(evidence(), QString());
    holdEvidence = false;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->outcome, GatedMatchEnd::dispatched);
    EXPECT_EQ(first->result, MatchEndDisposition::recorded);
    EXPECT_TRUE(log.contains("match_end 1 ignored: duplicate (already handled)"));

    // Remembered until 32 other matches were handled after it.
    for (int id = 2; id <= 32; ++id)
        end(QString::number(id));
    // Only 31 other ids have followed, so 1 is still remembered. This repeat must not renew its
    // place: the next new id, 33, is the 32nd and pushes 1 out.
    EXPECT_EQ(end("1")->outcome, GatedMatchEnd::duplicate);
    end("33");
    EXPECT_EQ(end("1")->outcome, GatedMatchEnd::dispatched);

    // Without a handler, or when it failed, the same match end is delivered when it comes again.
    disposition = MatchEndDisposition::noHandler;
    EXPECT_EQ(end("40")->result, MatchEndDisposition::noHandler);
    disposition = MatchEndDisposition::recorded;
    throwing = true;
    EXPECT_TRUE(end("40")->error);
    throwing = false;
    EXPECT_EQ(end("40")->result, MatchEndDisposition::recorded);
    EXPECT_EQ(end("40")->outcome, GatedMatchEnd::duplicate);
    // The three are the try without a handler, the one that threw and the one that was recorded;
    // the fourth copy was a duplicate and did not reach the handler.
    EXPECT_EQ(delivered.count("40"), 3);

    // Without an id there is nothing to remember: delivered every time.
    gate->onMatchEnd({}, [](const GatedMatchEndResult &) {});
    gate->onMatchEnd({}, [](const GatedMatchEndResult &) {});
    EXPECT_EQ(delivered.count(""), 2);
}

TEST_F(LiveMatchGateTest, HeldEndsAreReleasedWhenTheLiveEvidenceEnds)
{
    // With no usable match id in the heartbeat, the gate cannot rule out any of the nine ids, so
    // it holds each one.
    play(kInProgress, "None");
    for (int id = 1; id <= 9; ++id)
        EXPECT_EQ(end(QString::number(id))->outcome, GatedMatchEnd::deferredLiveMatch);
    // Eight are kept. The ninth is accepted and pushes out the oldest, so match 1 is missing from
    // the deliveries below, which come in order of arrival.
    EXPECT_TRUE(log.contains("deferred match_end 1 dropped: too many held"));
    EXPECT_TRUE(delivered.isEmpty());

    gate->reevaluate("heartbeat");
    EXPECT_TRUE(delivered.isEmpty()); // still live

    play(kPostGame, "7");
    gate->reevaluate("heartbeat");
    EXPECT_EQ(delivered, (QStringList{"2", "3", "4", "5", "6", "7", "8", "9"}));
    // Only the start of the line is compared, because the evidence in the brackets varies.
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString &l) {
        return l.startsWith("deferred match_end 2 released (heartbeat): live evidence ended (");
    }));
    EXPECT_FALSE(gate->hasDeferred());
    EXPECT_EQ(end("5")->outcome, GatedMatchEnd::duplicate); // released ones count as handled
}

TEST_F(LiveMatchGateTest, ASessionEndWaitsForTheGameToCloseAndComesAfterTheMatchEnds)
{
    play(kInProgress, "7");
    EXPECT_EQ(end("7")->outcome, GatedMatchEnd::deferredLiveMatch);
    EXPECT_EQ(sessionEnd(), GatedSessionEnd::deferredLiveMatch);

    clock.advance(29s);
    // The window is checked before anything else could decide the outcome: 29 seconds is still
    // inside it.
    EXPECT_EQ(sessionEnd(), GatedSessionEnd::duplicate); // even though the first one is held
    EXPECT_TRUE(log.contains("session_end ignored: duplicate within 30s of the previous one"));

    closeGame();
    gate->reevaluate("Dota exited");
    // The match end goes out first although one reevaluate call releases both.
    EXPECT_EQ(delivered, (QStringList{"7", "session_end"}));
    EXPECT_TRUE(log.contains("session_end released (Dota exited): Dota is no longer running"));
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [](const QString &l) { return l.startsWith("deferred match_end 7 released (Dota exited)"); }));

    clock.advance(30s);
    // It is now 59 seconds since the first session end and exactly 30 since the ignored one and
    // the release, so a gap of exactly 30 seconds no longer counts as a duplicate.
    EXPECT_EQ(sessionEnd(), GatedSessionEnd::dispatched);
}

TEST_F(LiveMatchGateTest, WithoutEvidenceTheWebhookIsTrusted)
{
    // Its own gate, as the evidence source must answer with nothing but a reason; the missing
    // evidence leads to delivery, not to holding.
    gate = std::make_unique<LiveMatchWebhookGate>(
        [this](const QJsonObject &, std::function<void(MatchEndDisposition)> answer) {
            delivered << "end";
            answer(MatchEndDisposition::recorded);
        },
        nullptr, [](auto answer) { answer(std::nullopt, QStringLiteral("no process table")); },
        [this](const QString &line) { log << line; }, clock);
    EXPECT_EQ(end("3")->outcome, GatedMatchEnd::dispatched);
    EXPECT_TRUE(log.contains("live-match evidence unavailable (no process table); trusting the webhook"));
}

TEST(LiveMatchEvidenceTest, DescribesWhatItSaw)
{
    test::ManualClock clock;
    CoachHeartbeat beat;
    beat.ts = double(clock.wallNow().toMSecsSinceEpoch() - 3000) / 1000.0;
    beat.state = QStringLiteral("DOTA_GAMERULES_STATE_GAME_IN_PROGRESS");
    beat.matchId = QStringLiteral("7001");
    EXPECT_EQ((LiveMatchEvidence{true, beat, clock.wallNow()}.describe()),
              "dota_running=true, heartbeat=DOTA_GAMERULES_STATE_GAME_IN_PROGRESS match=7001 age=3s");
    // A zero time gives no usable age, so it is shown as a question mark and marked stale instead
    // of as a huge number of seconds.
    beat.ts = 0;
    EXPECT_EQ((LiveMatchEvidence{false, beat, clock.wallNow()}.describe()),
              "dota_running=false, heartbeat=DOTA_GAMERULES_STATE_GAME_IN_PROGRESS match=7001 age=? (stale)");
    EXPECT_EQ((LiveMatchEvidence{false, std::nullopt, clock.wallNow()}.describe()), "dota_running=false, heartbeat=none");
}

} // namespace
