// Recovery against the real fake coach: a coach that stops answering HTTP, one whose heartbeat
// freezes in a live match and one that never gets through start-up are each killed once and
// respawned. The service's clock is manual; its wall time starts a minute behind the real one,
// so what the coach writes in real time lands after the spawn and its age grows as the test
// moves the clock on.
#include "core/services/coach/status/coach_lifecycle_notifier.h"

#include "coach_service_fixture.h"

#include <QJsonDocument>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

struct Seen {
    CoachLifecycle value;
    std::optional<CoachRecoveryCause> cause;
    bool operator==(const Seen &) const = default;
};

class CoachRecoveryTest : public test::CoachServiceFixture {
protected:
    CoachRecoveryTest() : CoachServiceFixture({QDateTime::currentDateTimeUtc().addSecs(-60), true})
    {
        CoachLifecycleNotifier &notifier = service.lifecycleNotifier();
        watch = QObject::connect(&notifier, &CoachLifecycleNotifier::changed, &notifier,
                                 [this, &notifier] { seen.push_back({notifier.value(), notifier.cause()}); });
    }

    // The fixture stops the coach after this part is gone.
    ~CoachRecoveryTest() override { QObject::disconnect(watch); }

    // Moves the manual clock on a second at a time, letting the coach and the sockets run in
    // between, until `done` holds; false once `limit` of manual time has gone by.
    // One project second per step; `realPerStep` is how long each step lets real work (a child's
    // exit, a respawn) catch up, which a loaded machine needs more of.
    bool advanceUntil(const std::function<bool()> &done, std::chrono::seconds limit,
                      std::chrono::milliseconds realPerStep = 5ms)
    {
        const Clock::TimePoint end = clock.now() + limit;
        while (clock.now() < end) {
            if (test::waitUntil(done, realPerStep))
                return true;
            clock.advance(1s);
        }
        return done();
    }

    bool logged(const QString &text) const
    {
        return std::any_of(logLines.begin(), logLines.end(), [&](const QString &line) { return line.contains(text); });
    }

    int logCount(const QString &text) const
    {
        return int(std::count_if(logLines.begin(), logLines.end(), [&](const QString &line) { return line.contains(text); }));
    }

    QJsonObject heartbeat() const
    {
        QFile file(bundle.runtimeDirectory() + QStringLiteral("/heartbeat.json"));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }

    // Waits in real time until the coach's heartbeat shows a live match and stops changing.
    QDateTime frozenLiveHeartbeat()
    {
        EXPECT_TRUE(test::waitUntil([&] { return heartbeat().value("state").toString().startsWith("DOTA_GAMERULES"); }, 30s));
        EXPECT_TRUE(test::waitUntil([&] { return logged("heartbeat stalled"); }, 30s));
        return QDateTime::fromMSecsSinceEpoch(qint64(heartbeat().value("ts").toDouble() * 1000.0), Qt::UTC);
    }

    bool sawCause(CoachRecoveryCause cause) const
    {
        return std::any_of(seen.begin(), seen.end(), [&](const Seen &s) {
            return s.value == CoachLifecycle::reconnecting && s.cause == cause;
        });
    }

    std::vector<Seen> seen;
    QMetaObject::Connection watch;
};

TEST_F(CoachRecoveryTest, ACoachThatStopsAnsweringIsKilledAsHungAndRespawned)
{
    ASSERT_TRUE(startAndWait("hang_http"));
    const Clock::TimePoint readyAt = clock.now();

    ASSERT_TRUE(advanceUntil([&] { return logged("Coach unresponsive"); }, 200s));
    // Five missed probes 20 s apart, each given 5 s to answer.
    const auto killedAfter = std::chrono::duration_cast<std::chrono::seconds>(clock.now() - readyAt);
    EXPECT_GE(killedAfter, 100s);
    EXPECT_LE(killedAfter, 130s);
    EXPECT_TRUE(sawCause(CoachRecoveryCause::hung));

    ASSERT_TRUE(advanceUntil([&] { return runner.spawns == 2 && logged("Coach gone ("); }, 60s, 50ms));
    EXPECT_EQ(logCount("Coach gone ("), 1);
    EXPECT_FALSE(logged("Coach heartbeat stalled"));
}

TEST_F(CoachRecoveryTest, AHeartbeatFrozenInALiveMatchIsKilledAsHungPastNinetySeconds)
{
    ASSERT_TRUE(startAndWait("stall_heartbeat:300"));
    const QDateTime frozenAt = frozenLiveHeartbeat();

    ASSERT_TRUE(advanceUntil([&] { return logged("Coach heartbeat stalled"); }, 300s));
    // Judged on 5 s ticks: the first tick past 90 s.
    const qint64 ageMs = frozenAt.msecsTo(clock.wallNow());
    EXPECT_GT(ageMs, 90'000);
    EXPECT_LE(ageMs, 96'000);
    EXPECT_TRUE(sawCause(CoachRecoveryCause::hung));
    EXPECT_FALSE(logged("Coach unresponsive")); // the coach kept answering HTTP

    ASSERT_TRUE(advanceUntil([&] { return runner.spawns == 2; }, 60s, 50ms));
    EXPECT_EQ(logCount("Coach gone ("), 1);
}

TEST_F(CoachRecoveryTest, ACoachStuckStartingIsKilledAsWontStartAfterTheStartUpCap)
{
    const auto result = start("stuck_starting");
    const QDateTime spawnedAt = clock.wallNow();

    ASSERT_TRUE(advanceUntil([&] { return logged("Coach won't become ready"); }, 700s));
    EXPECT_GT(spawnedAt.secsTo(clock.wallNow()), 480);
    EXPECT_TRUE(sawCause(CoachRecoveryCause::wontStart));
    EXPECT_FALSE(result->done && result->error.isEmpty());
    EXPECT_EQ(logCount("Coach won't become ready"), 1);
}

TEST_F(CoachRecoveryTest, WhenBothMonitorsFindTheCoachDeadItIsKilledOnce)
{
    // HTTP hangs and the live heartbeat freezes: the heartbeat monitor (90 s) and the HTTP
    // watchdog (100 s) both find the coach dead. Which one speaks first depends on when the
    // coach's real process froze against the test clock; whichever does, the kill is one.
    ASSERT_TRUE(startAndWait("hang_http,stall_heartbeat:300"));
    frozenLiveHeartbeat();

    ASSERT_TRUE(advanceUntil([&] { return runner.spawns == 2; }, 300s));
    EXPECT_TRUE(logged("Coach heartbeat stalled") || logged("Coach unresponsive"));
    EXPECT_EQ(logCount("Coach gone ("), 1);
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                            [](const Seen &s) { return s.value == CoachLifecycle::reconnecting; }),
              1);
}

} // namespace
