/*
 * Drives the recovery supervisor through crashes, hangs, failed launches and retries with a fake
 * coach service and a manual clock. Tests report spawns, readiness and exits to the supervisor; it
 * answers through its hooks, the notifier, telemetry and status lines, which the fixture records
 * as text. A restart is scheduled on the clock, so nothing relaunches until a test advances it,
 * except on retry(), which acts at once. An episode runs from the loss of the coach until it is
 * ready again, and keeps its cause throughout.
 */
#include "core/services/coach/recovery/coach_recovery_supervisor.h"

#include "manual_clock.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

// Writes each call as one line of text into a list it does not own, so that list must outlive the
// supervisor holding this object.
struct RecordedTelemetry final : CoachRecoveryTelemetry {
    QStringList *events;
    explicit RecordedTelemetry(QStringList *sink) : events(sink) {}
    void crashed(int code) override { events->append(QStringLiteral("crashed %1").arg(code)); }
    void unresponsive(int failed, qint64 silent) override
    {
        events->append(QStringLiteral("unresponsive %1 %2").arg(failed).arg(silent));
    }
    void recovered(int attempts, CoachRecoveryCause cause, qint64 down) override
    {
        events->append(QStringLiteral("recovered %1 %2 %3").arg(attempts).arg(coachRecoveryCauseName(cause)).arg(down));
    }
    void restartPaused(CoachRecoveryCause cause, const QString &limit, int count) override
    {
        events->append(QStringLiteral("paused %1 %2 %3").arg(coachRecoveryCauseName(cause), limit).arg(count));
    }
};

// The coach service as the supervisor sees it: a process flag, relaunches that spawn at once,
// and probes answered from a script.
class SupervisorTest : public ::testing::Test {
protected:
    SupervisorTest()
    {
        CoachRecoverySupervisor::Hooks hooks;
        // Spawns inside the call: the flag is set and onSpawned() runs before done() ends a
        // relaunch that worked. Readiness is left to the test.
        hooks.relaunch = [this](CoachRecoverySupervisor::Done done) {
            relaunches.append(elapsed());
            hasProcess = true;
            supervisor->onSpawned();
            done(nullptr);
        };
        hooks.hasProcess = [this] { return hasProcess; };
        // Only counts. The process flag stays set, so a test must report the exit itself, as a
        // real process would end some time after the kill.
        hooks.killProcess = [this] { ++kills; };
        // Answers before it returns, so a tick and its verdict fall in the same clock step.
        hooks.probe = [this](std::function<void(CoachProbeOutcome)> answer) {
            ++probes;
            answer(probeOutcome);
        };
        hooks.isHibernating = [this] { return hibernating; };
        hooks.lastLiveHeartbeatAt = [this] { return liveBeat; };
        hooks.log = [this](const QString &line) { logs.append(line); };
        supervisor = std::make_unique<CoachRecoverySupervisor>(
            notifier, std::move(hooks), std::make_unique<RecordedTelemetry>(&telemetry), clock);
        supervisor->setStatusCallback([this](const QString &line) { statuses.append(line); });
    }

    // Whole seconds since the fixture was built; relaunch times are recorded on this scale.
    std::chrono::seconds elapsed() const
    {
        return std::chrono::duration_cast<std::chrono::seconds>(clock.now() - start);
    }
    // Pass false to stop at the spawn, which leaves the coach not yet ready.
    void firstLaunch(bool ready = true)
    {
        hasProcess = true;
        supervisor->onSpawned();
        if (ready)
            supervisor->onReady();
    }
    // Clears the process flag before reporting the exit. The false says that nobody asked for the
    // exit.
    void crash(int code = 1)
    {
        hasProcess = false;
        supervisor->onExit(code, false);
    }
    // Runs the scheduled restart, if any.
    void runScheduled()
    {
        // Moves the clock exactly to the next due timer, so recorded relaunch times show the
        // back-off with no slack. With no restart scheduled it does nothing.
        if (auto due = clock.nextDue(); due && supervisor->isRespawnScheduled())
            clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(*due - clock.now()));
    }

    test::ManualClock clock;
    // Needs the clock declared above it, since its initial value is read from there.
    test::ManualClock::TimePoint start = clock.now();
    CoachLifecycleNotifier notifier;
    QStringList telemetry;
    QStringList logs;
    QStringList statuses;
    QList<std::chrono::seconds> relaunches;
    bool hasProcess = false;
    bool hibernating = false;
    int kills = 0;
    int probes = 0;
    CoachProbeOutcome probeOutcome = CoachProbeOutcome::ready;
    std::optional<QDateTime> liveBeat;
    // Last, so that it is destroyed before the notifier, clock and lists it refers to.
    std::unique_ptr<CoachRecoverySupervisor> supervisor;
};

} // namespace

TEST_F(SupervisorTest, TheSixthRestartInABurstPauses)
{
    firstLaunch();
    // Readiness is never reported between the crashes, so all of them belong to one burst.
    for (int i = 0; i < 5; ++i) {
        crash();
        EXPECT_EQ(notifier.value(), CoachLifecycle::reconnecting);
        runScheduled();
        EXPECT_EQ(notifier.value(), CoachLifecycle::reconnecting); // spawned, not ready
    }
    // Back-off by the hourly count: 1, 10, 30, 60, 120 s.
    EXPECT_EQ(relaunches, (QList<std::chrono::seconds>{1s, 11s, 41s, 101s, 221s}));
    // This crash comes at 221 s, inside the 300 s window. It is the sixth restart, over the burst
    // limit of five but still within the hourly six, so the burst cap is what pauses it.
    crash();
    EXPECT_EQ(notifier.value(), CoachLifecycle::degraded);
    EXPECT_EQ(notifier.cause(), CoachRecoveryCause::crashed);
    EXPECT_FALSE(supervisor->isRespawnScheduled());
    EXPECT_EQ(telemetry.last(), QStringLiteral("paused crashed burst 6"));
    // The crash that led to the pause is reported as well.
    EXPECT_EQ(telemetry.count(QStringLiteral("crashed 1")), 6);
    EXPECT_EQ(statuses.last(), QStringLiteral("INFO - Coach keeps stopping — automatic restart paused."));
    EXPECT_TRUE(logs.contains(QStringLiteral("Coach automatic restart paused (burst cap, cause CoachRecoveryCause.crashed, "
                                             "6 restarts in window). Leaving the coach stopped.")));
    // The counts in the log already include the restart being scheduled.
    EXPECT_TRUE(logs.contains(QStringLiteral("Coach gone (exit code 1, CoachRecoveryCause.crashed) — respawning in 1s "
                                             "(1/6 this hour, 1/5 burst)")));
    EXPECT_TRUE(supervisor->canRetry());
    // A pause does not end by itself, even after the hour has passed.
    clock.advance(1h);
    EXPECT_EQ(relaunches.size(), 5);
}

TEST_F(SupervisorTest, TheSeventhRestartInAnHourPausesEvenWithReadinessBetween)
{
    firstLaunch();
    for (int i = 0; i < 6; ++i) {
        crash(3);
        runScheduled();
        supervisor->onReady(); // resets the burst, not the hour
        EXPECT_EQ(notifier.value(), CoachLifecycle::ready);
    }
    // The sixth restart also waits 120 s, so it comes at 221 + 120 = 341 s.
    EXPECT_EQ(relaunches, (QList<std::chrono::seconds>{1s, 11s, 41s, 101s, 221s, 341s}));
    // Each episode ends with its readiness, so each has one attempt; only the first was down for
    // just 1 s.
    EXPECT_EQ(telemetry.count(QStringLiteral("recovered 1 crashed 1")), 1); // the first waited 1 s
    crash(3);
    EXPECT_EQ(notifier.value(), CoachLifecycle::degraded);
    // The count is 6 because the refused seventh restart is not added to the hour.
    EXPECT_EQ(telemetry.last(), QStringLiteral("paused crashed hourly 6"));

    // Retry relaunches at once and empties the hour.
    ASSERT_TRUE(supervisor->canRetry());
    const auto before = relaunches.size();
    supervisor->retry();
    EXPECT_EQ(relaunches.size(), before + 1);
    // The clock was not advanced, so the relaunch happened inside retry() without any back-off.
    EXPECT_EQ(relaunches.last(), elapsed());
    EXPECT_EQ(notifier.value(), CoachLifecycle::reconnecting);
    EXPECT_EQ(notifier.cause(), CoachRecoveryCause::crashed);
    // The relaunch by hand is not entered in the hour either, so the automatic budget starts
    // empty.
    EXPECT_TRUE(supervisor->hourlyRestarts().isEmpty());
    EXPECT_EQ(statuses.last(), QStringLiteral("INFO - Restarting the coach…"));
    supervisor->onReady();
    // No time has passed since the last crash, so the downtime is 0 s.
    EXPECT_EQ(telemetry.last(), QStringLiteral("recovered 1 crashed 0"));
}

TEST_F(SupervisorTest, ExitsThatWereAskedForOrCode42Stop)
{
    firstLaunch();
    hasProcess = false;
    // Exit code 42 ends in stopped although the flag says that nobody asked for it; below, the
    // flag alone does the same for code 1.
    supervisor->onExit(42, false);
    EXPECT_EQ(notifier.value(), CoachLifecycle::stopped);
    firstLaunch();
    hasProcess = false;
    supervisor->onExit(1, true);
    EXPECT_EQ(notifier.value(), CoachLifecycle::stopped);
    // Neither exit counts as a crash, so telemetry stays empty.
    EXPECT_TRUE(telemetry.isEmpty());
    EXPECT_FALSE(supervisor->isRespawnScheduled());
}

TEST_F(SupervisorTest, AKillForRecoveryIsNotACrashAndKeepsItsCause)
{
    firstLaunch();
    // Reconnecting is shown at once, before the process has gone.
    supervisor->killForRecovery(CoachRecoveryCause::hung);
    supervisor->killForRecovery(CoachRecoveryCause::wontStart); // pending: ignored
    EXPECT_EQ(kills, 1);
    EXPECT_EQ(notifier.value(), CoachLifecycle::reconnecting);
    EXPECT_EQ(notifier.cause(), CoachRecoveryCause::hung);
    // The exit that follows the kill. It must not be reported as a crash or replace the cause of
    // the kill.
    crash(-9);
    EXPECT_FALSE(telemetry.contains(QStringLiteral("crashed -9")));
    EXPECT_EQ(notifier.cause(), CoachRecoveryCause::hung);
    EXPECT_EQ(statuses.last(), QStringLiteral("INFO - Coach not responding — restarting…"));
    runScheduled();
    EXPECT_EQ(notifier.value(), CoachLifecycle::reconnecting);
    supervisor->onReady();
    // One attempt after the first back-off of 1 s, still under the cause hung.
    EXPECT_EQ(telemetry.last(), QStringLiteral("recovered 1 hung 1"));

    hasProcess = false;
    supervisor->killForRecovery(CoachRecoveryCause::hung); // no process
    // With no process there is nothing to kill, so the count stays at one.
    EXPECT_EQ(kills, 1);
}

TEST_F(SupervisorTest, LaunchFailures)
{
    // A first launch that fails is not retried automatically, but the user may retry it.
    supervisor->onLaunchFailed(QStringLiteral("no such file"));
    EXPECT_EQ(notifier.value(), CoachLifecycle::degraded);
    EXPECT_EQ(notifier.cause(), CoachRecoveryCause::wontLaunch);
    EXPECT_FALSE(supervisor->isRespawnScheduled());
    EXPECT_TRUE(supervisor->canRetry());
    // The relaunch hook spawns a process here, but readiness is not reported, so the episode stays
    // open for the next step.
    supervisor->retry();
    EXPECT_EQ(relaunches.size(), 1);
    EXPECT_EQ(notifier.cause(), CoachRecoveryCause::wontLaunch);

    // Inside an episode a failed spawn schedules the next attempt.
    hasProcess = false;
    // The same call as at the top, but now inside an episode, which is what makes it schedule a
    // restart.
    supervisor->onLaunchFailed(QStringLiteral("again"));
    EXPECT_TRUE(supervisor->isRespawnScheduled());
    EXPECT_TRUE(logs.last().startsWith(QStringLiteral("Coach gone (launch failed, CoachRecoveryCause.wontLaunch)")));
}

TEST_F(SupervisorTest, IntentionalStopCancelsTheScheduledRestart)
{
    firstLaunch();
    crash();
    ASSERT_TRUE(supervisor->isRespawnScheduled());
    supervisor->onIntentionalStop();
    EXPECT_EQ(notifier.value(), CoachLifecycle::stopped);
    // Far longer than the longest back-off of 120 s, so a timer left running would have fired by
    // now.
    clock.advance(10min);
    EXPECT_TRUE(relaunches.isEmpty());
    EXPECT_FALSE(supervisor->episodeCause());
}

TEST_F(SupervisorTest, PluginLoopPausesAndRetryStartsAnEpisodeWithThatCause)
{
    firstLaunch();
    // Pauses recovery without any exit, so the count in telemetry is 0 and the watchdog has to be
    // stopped separately.
    supervisor->onPluginRestartSuppressed();
    EXPECT_EQ(notifier.value(), CoachLifecycle::degraded);
    EXPECT_EQ(notifier.cause(), CoachRecoveryCause::pluginLoop);
    EXPECT_EQ(telemetry.last(), QStringLiteral("paused pluginLoop plugin_restart 0"));
    EXPECT_FALSE(supervisor->isWatchdogRunning());
    hasProcess = false;
    supervisor->retry();
    EXPECT_EQ(relaunches.size(), 1);
    // The pause passes its cause on to the new episode.
    EXPECT_EQ(supervisor->episodeCause(), CoachRecoveryCause::pluginLoop);
}

TEST_F(SupervisorTest, WatchdogKillsAfterThreeMissesAndNinetySeconds)
{
    firstLaunch();
    probeOutcome = CoachProbeOutcome::noAnswer;
    // Ticks at 20, 40, 60, 80 s count; the fifth, at 100 s, kills.
    for (int i = 1; i <= 4; ++i) {
        clock.advance(20s);
        EXPECT_EQ(kills, 0) << i;
        EXPECT_EQ(supervisor->failedProbes(), i);
    }
    clock.advance(20s);
    EXPECT_EQ(kills, 1);
    EXPECT_EQ(notifier.cause(), CoachRecoveryCause::hung);
    EXPECT_EQ(telemetry.last(), QStringLiteral("unresponsive 5 100"));
    EXPECT_TRUE(logs.contains(
        QStringLiteral("Coach unresponsive (no answer to 5 probes, silent 100s) — killing for respawn (RC-5 hang recovery)")));
    // Must stop with the kill, or further ticks would judge a coach that is already going down.
    EXPECT_FALSE(supervisor->isWatchdogRunning());
}

TEST_F(SupervisorTest, WatchdogForgivesAnswersContactLoadSleepAndHibernation)
{
    firstLaunch();
    probeOutcome = CoachProbeOutcome::noAnswer;
    clock.advance(40s);
    EXPECT_EQ(supervisor->failedProbes(), 2);
    probeOutcome = CoachProbeOutcome::answered; // one answer resets the count and the silence
    clock.advance(20s);
    EXPECT_EQ(supervisor->failedProbes(), 0);

    // A control call heard from the coach just now: no probe at all.
    const int probesBefore = probes;
    // The contact falls 5 s before the next tick, recent enough for that tick to skip its probe.
    clock.advance(15s);
    supervisor->noteContact();
    clock.advance(5s);
    EXPECT_EQ(probes, probesBefore);

    // A fresh live-match heartbeat forgives an unanswered probe.
    probeOutcome = CoachProbeOutcome::noAnswer;
    // Set 10 s ahead, so the beat is 10 s old when the tick comes 20 s later, well within the 30 s
    // that count as fresh.
    liveBeat = clock.wallNow().addSecs(10);
    clock.advance(20s);
    EXPECT_EQ(supervisor->failedProbes(), 0);
    EXPECT_EQ(logs.last(), QStringLiteral("Coach watchdog: probe unanswered but the live-match heartbeat is fresh (load)"));
    liveBeat.reset();

    // While hibernating, and after a long gap, nothing is judged.
    hibernating = true;
    const int probesWhileAwake = probes;
    // Ten tick intervals pass without a probe, so the long silence cannot add up to a kill.
    clock.advance(200s);
    EXPECT_EQ(probes, probesWhileAwake);
    hibernating = false;
    // One leap of 51 s against a tick of 20 s looks like a sleep, so the unanswered probe is not
    // held against the coach.
    clock.jump(51s);
    EXPECT_EQ(supervisor->failedProbes(), 0);
    EXPECT_EQ(kills, 0);
}

TEST_F(SupervisorTest, AProbeThatAnswersAfterTheWatchdogStoppedIsDropped)
{
    // Keeps the answer instead of giving it, so the test can deliver it after the watchdog has
    // stopped.
    std::function<void(CoachProbeOutcome)> held;
    CoachRecoverySupervisor::Hooks hooks;
    hooks.hasProcess = [] { return true; };
    hooks.killProcess = [this] { ++kills; };
    hooks.probe = [&](std::function<void(CoachProbeOutcome)> answer) { held = std::move(answer); };
    CoachLifecycleNotifier n;
    // Built without telemetry, and with only the hooks that this path needs. The notifier is
    // declared first because the supervisor refers to it.
    CoachRecoverySupervisor s(n, std::move(hooks), nullptr, clock);
    s.onSpawned();
    s.onReady();
    clock.advance(20s);
    ASSERT_TRUE(held);
    s.stopWatchdog();
    // The late answer belongs to a watchdog run that is over, so it must neither count as a miss
    // nor lead to a kill.
    held(CoachProbeOutcome::noAnswer);
    EXPECT_EQ(s.failedProbes(), 0);
    EXPECT_EQ(kills, 0);
}
