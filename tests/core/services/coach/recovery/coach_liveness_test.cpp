/*
 * Tests how a running coach is judged alive, frozen or stuck in start-up, in two layers. The table
 * calls classifyLiveness directly with times counted from a fixed spawn. The fixture then runs the
 * monitor on a manual clock: its ticks read JSON status files from a temporary folder, and its
 * hooks append to lists that the tests compare. A failure verdict stops the monitor first and then
 * asks for a kill with a matching cause.
 */
#include "core/services/coach/recovery/coach_heartbeat_monitor.h"
#include "core/services/coach/recovery/coach_liveness.h"

#include "manual_clock.h"
#include "temp_dir.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

const QDateTime kSpawn = QDateTime::fromString(QStringLiteral("2026-12-16T10:00:00Z"), Qt::ISODate);
const QString kLive = QStringLiteral("DOTA_GAMERULES_STATE_GAME_IN_PROGRESS");

// The default pid is the one the table passes as the current process, so a row that gives another
// pid makes a beat that must be ignored. The time stamp is in seconds with a fraction, as in the
// heartbeat file.
CoachHeartbeat beat(const QDateTime &at, std::optional<QString> state, std::optional<qint64> pid = 100)
{
    CoachHeartbeat h;
    h.ts = double(at.toMSecsSinceEpoch()) / 1000.0;
    h.state = std::move(state);
    h.pid = pid;
    h.matchId = QStringLiteral("m1");
    return h;
}

} // namespace

TEST(CoachLivenessTest, ClassifyTable)
{
    using F = CoachLivenessFailure;
    // Times are whole seconds after the spawn. A null reason or state means that the verdict must
    // carry none.
    struct Row {
        const char *name;
        std::optional<CoachHeartbeat> heartbeat;
        qint64 signOfLifeSec; // after the spawn
        std::optional<qint64> previousTickSec;
        qint64 nowSec;
        F failure;
        const char *reason;
        const char *state;
    };
    // A live beat is a stall once it is over 90 s old: sent at 409.9 s and judged at 500 s it is
    // 90.1 s old. Start-up fails only past 480 s and after more than 120 s without progress,
    // counted from the later of the last sign of life and the last valid beat. Output at 360 s
    // judged at 481 s gives 121 s and fails, while output at 361 s gives 120 s and passes. A gap
    // of 100 s since the previous tick means the machine slept, so nothing is judged.
    const Row rows[] = {
        {"live beat 90.0 s old", beat(kSpawn.addSecs(410), kLive), 0, 595, 500, F::none, nullptr, nullptr},
        {"live beat 90.1 s old", beat(kSpawn.addMSecs(409'900), kLive), 0, 495, 500, F::stall,
         "heartbeat frozen 90s while DOTA_GAMERULES_STATE_GAME_IN_PROGRESS (live match)", "DOTA_GAMERULES_STATE_GAME_IN_PROGRESS"},
        {"after a sleep nothing is judged", beat(kSpawn.addSecs(10), kLive), 0, 400, 500, F::none, nullptr, nullptr},
        {"beat of another pid is ignored", beat(kSpawn.addSecs(10), kLive, 7), 470, 495, 500, F::none, nullptr, nullptr},
        {"past start-up", beat(kSpawn.addSecs(10), QStringLiteral("DOTA_GAMERULES_STATE_INIT")), 0, 995, 1000, F::none,
         nullptr, nullptr},
        {"starting, young", beat(kSpawn.addSecs(10), QStringLiteral("starting")), 0, 475, 480, F::none, nullptr, nullptr},
        {"starting, beat 100 s ago", beat(kSpawn.addSecs(400), QStringLiteral("starting")), 0, 495, 500, F::none, nullptr,
         nullptr},
        {"no heartbeat, output 121 s ago", std::nullopt, 360, 476, 481, F::stuckInit,
         "no startup progress for 121s past the 480s cap (firstHeartbeatSeen=false)", "startup"},
        {"no heartbeat, output 120 s ago", std::nullopt, 361, 476, 481, F::none, nullptr, nullptr},
        {"loading, stale", beat(kSpawn.addSecs(300), QStringLiteral("loading_models")), 0, 595, 600, F::stuckInit,
         "no startup progress for 300s past the 480s cap (firstHeartbeatSeen=false)", "loading_models"},
        // An absent state counts as neither starting nor loading: the coach is past its start-up.
        {"beat without a state, long past the cap", beat(kSpawn.addSecs(300), std::nullopt), 0, 595, 600, F::none,
         nullptr, nullptr},
        {"beat before the spawn is ignored", beat(kSpawn.addSecs(-5), kLive), 0, 595, 600, F::stuckInit,
         "no startup progress for 600s past the 480s cap (firstHeartbeatSeen=false)", "startup"},
    };
    for (const Row &row : rows) {
        const std::optional<QDateTime> previous =
            row.previousTickSec ? std::optional(kSpawn.addSecs(*row.previousTickSec)) : std::nullopt;
        const CoachLivenessVerdict v = classifyLiveness(100, false, row.heartbeat, kSpawn.addSecs(row.signOfLifeSec),
                                                        previous, kSpawn.addSecs(row.nowSec), kSpawn);
        EXPECT_EQ(v.failure, row.failure) << row.name;
        // An absent value becomes an empty string on both sides, so rows with and without a reason
        // share one comparison.
        EXPECT_EQ(v.reason.value_or(QString()), row.reason ? QString::fromUtf8(row.reason) : QString()) << row.name;
        EXPECT_EQ(v.coachState.value_or(QString()), row.state ? QString::fromUtf8(row.state) : QString()) << row.name;
    }
    // The age is rounded to one decimal: 500 s less 409.949 s is 90.051 s, reported as 90.1. With
    // no previous tick there is no gap to excuse the stall.
    const CoachLivenessVerdict stall = classifyLiveness(100, true, beat(kSpawn.addMSecs(409'949), kLive), kSpawn,
                                                        std::nullopt, kSpawn.addSecs(500), kSpawn);
    EXPECT_EQ(stall.heartbeatAgeSec, 90.1);
    EXPECT_EQ(stall.matchId, QStringLiteral("m1"));
}

namespace {

// The monitor over real status files in a temporary runtime directory.
class HeartbeatMonitorTest : public ::testing::Test {
protected:
    // The hooks capture the fixture, so a test can change a flag or a file after construction and
    // the next tick sees it.
    HeartbeatMonitorTest()
    {
        CoachHeartbeatMonitor::Hooks hooks;
        // Builds the state reader anew on each call, over the same folder that the test writes to.
        hooks.state = [this] { return std::optional(CoachPersistedState(CoachRuntimeDir(dir.path()))); };
        hooks.hasProcess = [] { return true; };
        hooks.stopRequested = [] { return false; };
        hooks.lifecycleReady = [] { return true; };
        hooks.setCoachState = [this](const std::optional<QString> &s, const std::optional<QString> &) {
            states.append(s.value_or(QString()));
        };
        hooks.appRuntimeDir = [this] { return dir.path(); };
        // Any pid gets the same answer, which the test controls through one flag.
        hooks.pidAlive = [this](qint64) { return sentinelAlive; };
        hooks.reportObservabilityMisconfig = [this](const QString &, const QString &, const QStringList &problems) {
            events.append(QStringLiteral("misconfig ") + problems.join(u'|'));
        };
        hooks.reportSentinelDead = [this] { events.append(QStringLiteral("sentinel dead")); };
        hooks.reportWontStart = [this](const QString &state, const QString &) { events.append(QStringLiteral("wontStart ") + state); };
        hooks.reportHung = [this](double age, const std::optional<QString> &, const std::optional<QString> &) {
            events.append(QStringLiteral("hung %1").arg(age));
        };
        // Only records the cause. No process exists here, so whether the monitor stops has to come
        // from the monitor itself.
        hooks.killForRecovery = [this](CoachRecoveryCause cause) { kills.append(cause); };
        hooks.log = [this](const QString &line) { logs.append(line); };
        monitor = std::make_unique<CoachHeartbeatMonitor>(std::move(hooks), clock);
    }

    void writeJson(const QString &name, const QJsonObject &object)
    {
        dir.write(name, QJsonDocument(object).toJson());
    }
    // Stamped with the manual clock, so a beat has age zero when written and grows older only as
    // the test advances. The default pid matches the one given to start().
    void writeHeartbeat(const QString &state, qint64 pid = 100)
    {
        writeJson(QStringLiteral("heartbeat.json"),
                  {{QStringLiteral("ts"), double(clock.wallNow().toMSecsSinceEpoch()) / 1000.0},
                   {QStringLiteral("pid"), pid},
                   {QStringLiteral("state"), state}});
    }

    test::ManualClock clock;
    test::TempDir dir;
    bool sentinelAlive = true;
    QStringList states;
    QStringList events;
    QStringList logs;
    QList<CoachRecoveryCause> kills;
    // Declared last so that it is destroyed first, while the clock, folder and lists its hooks use
    // still exist.
    std::unique_ptr<CoachHeartbeatMonitor> monitor;
};

} // namespace

TEST_F(HeartbeatMonitorTest, AFrozenLiveHeartbeatIsKilledOnceAsHung)
{
    monitor->start(100);
    // The only beat of this test, written at 0 s, so its age equals the time passed.
    writeHeartbeat(kLive);
    clock.advance(5s);
    EXPECT_EQ(states, QStringList{kLive});
    EXPECT_TRUE(monitor->freshHeartbeatSeen());
    EXPECT_TRUE(monitor->lastLiveHeartbeatAt());
    clock.advance(85s); // 90 s old at this tick: not yet
    EXPECT_TRUE(kills.isEmpty());
    clock.advance(5s);
    // The first tick over 90 s is the one at 95 s, which is why the reported age is 95.
    EXPECT_EQ(kills, QList<CoachRecoveryCause>{CoachRecoveryCause::hung});
    EXPECT_EQ(events, QStringList{QStringLiteral("hung 95")});
    EXPECT_FALSE(monitor->isRunning()); // stopped before the kill
    // The old beat is still on disk; a monitor that kept running would ask for a second kill.
    clock.advance(60s);
    EXPECT_EQ(kills.size(), 1);
}

TEST_F(HeartbeatMonitorTest, ACoachStuckStartingIsKilledAsWontStart)
{
    monitor->start(100);
    // No heartbeat is ever written, so start-up progress can come only from the sign of life noted
    // next.
    clock.advance(100s);
    monitor->noteSignOfLife(); // console output at 100 s
    clock.advance(380s);       // 480 s: first judged after this
    // The output is 380 s old by now, well over the 120 s allowed, but the 480 s cap has not been
    // passed.
    EXPECT_TRUE(kills.isEmpty());
    clock.advance(5s);
    EXPECT_EQ(kills, QList<CoachRecoveryCause>{CoachRecoveryCause::wontStart});
    EXPECT_EQ(events, QStringList{QStringLiteral("wontStart startup")});
    // At 485 s the last output, at 100 s, is 385 s old.
    EXPECT_TRUE(logs.last().startsWith(QStringLiteral("Coach won't become ready (no startup progress for 385s past the 480s cap")));
}

TEST_F(HeartbeatMonitorTest, HandshakeAndSentinelAreReportedOnce)
{
    monitor->start(100);
    // Names a runtime folder other than the one the app uses, which the monitor reports as a
    // misconfiguration.
    writeJson(QStringLiteral("session.json"), {{QStringLiteral("runtime_dir"), QStringLiteral("/elsewhere")},
                                              {QStringLiteral("schema_version"), 1}});
    // Written once and never refreshed, so the sentinel's own stamp ages through the loop below
    // while the coach's beats stay new.
    writeJson(QStringLiteral("sentinel.json"), {{QStringLiteral("ts"), double(clock.wallNow().toMSecsSinceEpoch()) / 1000.0},
                                               {QStringLiteral("sentinel_pid"), 4242}});
    writeHeartbeat(kLive);
    clock.advance(5s);
    // The sentinel is still fresh and alive at this tick, so the misconfiguration is the only
    // event.
    ASSERT_EQ(events.size(), 1);
    EXPECT_TRUE(events.first().startsWith(QStringLiteral("misconfig ")));

    // The sentinel goes quiet and its process is gone: one report, only while live.
    sentinelAlive = false;
    // Eight rounds of 5 s leave the sentinel's stamp 45 s old. The coach's beat is renewed in each
    // round, so the coach itself never looks frozen.
    for (int i = 0; i < 8; ++i) {
        writeHeartbeat(kLive);
        clock.advance(5s);
    }
    // Later ticks find the same dead sentinel but must not report it again.
    EXPECT_EQ(events.count(QStringLiteral("sentinel dead")), 1);
    // Losing the sentinel is only reported; it is no reason to kill a coach that still beats.
    EXPECT_TRUE(kills.isEmpty());
}
