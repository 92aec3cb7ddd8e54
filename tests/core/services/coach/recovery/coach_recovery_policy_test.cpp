/*
 * Checks the rules behind recovery as plain functions: the burst budget, the hourly cap, the
 * back-off and the watchdog's verdict on a probe. Each gets its past state and the current time as
 * arguments and returns the new state, so the tests need no clock and feed one result into the
 * next call where history matters. The last test covers the notifier, which publishes the
 * lifecycle value together with its cause.
 */
#include "core/services/coach/recovery/coach_recovery_policy.h"
#include "core/services/coach/status/coach_lifecycle_notifier.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

const QDateTime kPolicyT0 = QDateTime::fromString(QStringLiteral("2026-12-16T10:00:00Z"), Qt::ISODate);

// Turns milliseconds into a time after the fixed start, so the tables can hold plain numbers.
QDateTime at(qint64 ms)
{
    return kPolicyT0.addMSecs(ms);
}

} // namespace

TEST(CoachRecoveryPolicyTest, CrashBudgetIsAFixedWindowOfFive)
{
    struct Row {
        std::optional<qint64> windowStartMs;
        qint64 nowMs;
        int count;
        bool allowed;
        int newCount;
        qint64 newWindowStartMs;
    };
    // The window is fixed: later restarts do not move its start. Four restarts at exactly 300 s
    // become five and are allowed, while five at 299 s become six and are refused; the refused one
    // is counted as well. One millisecond past 300 s the old count is dropped, whatever it was,
    // and the new window starts with 1.
    const Row rows[] = {
        {std::nullopt, 5'000, 0, true, 1, 5'000},   // first restart opens the window
        {0, 100'000, 1, true, 2, 0},                // inside the window
        {0, 300'000, 4, true, 5, 0},                // exactly 300 s: still the same window
        {0, 299'000, 5, false, 6, 0},               // the sixth in the window
        {0, 300'001, 5, true, 1, 300'001},          // after 300 s a new window begins
        {0, 900'000, 9, true, 1, 900'000},
    };
    for (const Row &row : rows) {
        const std::optional<QDateTime> start = row.windowStartMs ? std::optional(at(*row.windowStartMs)) : std::nullopt;
        const CrashBudgetDecision d = evaluateCrashRestartBudget(start, at(row.nowMs), row.count);
        EXPECT_EQ(d.allowed, row.allowed) << row.nowMs;
        EXPECT_EQ(d.count, row.newCount) << row.nowMs;
        EXPECT_EQ(d.windowStart, at(row.newWindowStartMs)) << row.nowMs;
    }
}

TEST(CoachRecoveryPolicyTest, HourlyCapSlidesOverTheLastHour)
{
    // Restarts at 0, 1, 2, 3 and 4 minutes; the one asked for at 10 minutes is the sixth and the
    // last allowed.
    QList<QDateTime> five;
    for (int i = 0; i < 5; ++i)
        five.append(at(i * 60'000));
    HourlyCapDecision d = evaluateHourlyRestartCap(five, at(600'000));
    EXPECT_TRUE(d.allowed);
    EXPECT_EQ(d.count, 6);
    // An allowed restart is added to the returned list, so the caller can pass that list to the
    // next call.
    EXPECT_EQ(d.recent.last(), at(600'000));

    d = evaluateHourlyRestartCap(d.recent, at(700'000)); // the seventh in the hour
    EXPECT_FALSE(d.allowed);
    // A refused restart is not added, unlike in the burst budget, so asking again and again does
    // not lengthen the pause.
    EXPECT_EQ(d.count, 6);
    EXPECT_EQ(d.recent.size(), 6);

    // Exactly an hour after the first one, it has left the window.
    d = evaluateHourlyRestartCap(d.recent, at(3'600'000));
    EXPECT_TRUE(d.allowed);
    EXPECT_EQ(d.count, 6);
    // The entry at 0 ms is exactly 3,600,000 ms old and drops out. Five remain, and the new one
    // makes six again.
    EXPECT_EQ(d.recent.first(), at(60'000));

    d = evaluateHourlyRestartCap({}, at(0));
    EXPECT_TRUE(d.allowed);
    EXPECT_EQ(d.count, 1);
}

TEST(CoachRecoveryPolicyTest, BackoffFollowsTheHourlyCount)
{
    // Counts below 1 wait as long as the first restart, and from the fifth on the wait stays at
    // 120 s.
    const std::pair<int, std::chrono::seconds> rows[] = {{-3, 1s}, {0, 1s}, {1, 1s}, {2, 10s}, {3, 30s},
                                                        {4, 60s}, {5, 120s}, {6, 120s}, {40, 120s}};
    for (const auto &[n, wait] : rows)
        EXPECT_EQ(restartBackoff(n), wait) << n;
}

TEST(CoachRecoveryPolicyTest, WatchdogProbeDecisions)
{
    // The failed count is the one before this probe; the beat and the silence are given as ages in
    // milliseconds before now.
    struct Row {
        const char *name;
        int failed;
        std::optional<qint64> liveBeatMs; // before now
        CoachProbeOutcome outcome;
        bool hasProcess;
        qint64 silentMs;
        WatchdogAction action;
        int count;
        const char *reason;
    };
    using O = CoachProbeOutcome;
    using A = WatchdogAction;
    // A kill needs both limits at once: at least three misses, this one included, and at least 90
    // s of silence. With two earlier misses, 89,999 ms only counts and 90,000 ms kills. A live
    // beat up to 30,000 ms old clears the count, and one millisecond more does not. Silence is cut
    // to whole seconds in the text, so 89,999 ms reads 89s.
    const Row rows[] = {
        {"no process", 4, std::nullopt, O::noAnswer, false, 200'000, A::none, 0, nullptr},
        {"answered", 2, std::nullopt, O::answered, true, 200'000, A::none, 0, nullptr},
        {"ready", 2, std::nullopt, O::ready, true, 200'000, A::none, 0, nullptr},
        {"fresh live beat", 2, 30'000, O::noAnswer, true, 200'000, A::none, 0,
         "probe unanswered but the live-match heartbeat is fresh (load)"},
        {"stale live beat", 0, 30'001, O::noAnswer, true, 20'000, A::count, 1, "no answer (1/3), silent 20s"},
        {"third miss, short silence", 2, std::nullopt, O::noAnswer, true, 89'999, A::count, 3,
         "no answer (3/3), silent 89s"},
        {"silence, two misses", 1, std::nullopt, O::noAnswer, true, 200'000, A::count, 2,
         "no answer (2/3), silent 200s"},
        {"kill", 2, std::nullopt, O::noAnswer, true, 90'000, A::kill, 3, "no answer to 3 probes, silent 90s"},
        {"kill later", 4, std::nullopt, O::noAnswer, true, 100'500, A::kill, 5, "no answer to 5 probes, silent 100s"},
    };
    const QDateTime now = at(1'000'000);
    for (const Row &row : rows) {
        const std::optional<QDateTime> beat =
            row.liveBeatMs ? std::optional(now.addMSecs(-*row.liveBeatMs)) : std::nullopt;
        // The ages are subtracted from one shared now, so each row stands on its own.
        const WatchdogDecision d =
            evaluateWatchdogProbe(row.failed, beat, now, row.outcome, row.hasProcess, now.addMSecs(-row.silentMs));
        EXPECT_EQ(d.action, row.action) << row.name;
        EXPECT_EQ(d.failedProbes, row.count) << row.name;
        EXPECT_EQ(d.reason.value_or(QString()), row.reason ? QString::fromUtf8(row.reason) : QString()) << row.name;
    }
}

TEST(CoachLifecycleNotifierTest, NotifiesOnRealChangesAndKeepsCausesOnlyWhereTheyMean)
{
    CoachLifecycleNotifier n;
    QSignalSpy spy(&n, &CoachLifecycleNotifier::changed);
    EXPECT_EQ(n.value(), CoachLifecycle::stopped);

    // A stopped coach has no cause to show, so the cause is dropped before the comparison and
    // nothing counts as changed.
    n.set(CoachLifecycle::stopped, CoachRecoveryCause::crashed); // cause dropped, same value
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(n.cause());

    n.set(CoachLifecycle::reconnecting, CoachRecoveryCause::hung);
    EXPECT_EQ(spy.count(), 1);
    // The same value with the same cause sends no signal.
    n.set(CoachLifecycle::reconnecting, CoachRecoveryCause::hung);
    EXPECT_EQ(spy.count(), 1);
    n.set(CoachLifecycle::reconnecting, CoachRecoveryCause::crashed); // new cause, same value
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(n.cause(), CoachRecoveryCause::crashed);

    // A listener sees the new cause with the new value.
    std::optional<CoachRecoveryCause> seen;
    // Reads the cause from inside the signal, which works only if the notifier stores value and
    // cause before it emits.
    QObject::connect(&n, &CoachLifecycleNotifier::changed, [&] { seen = n.cause(); });
    n.set(CoachLifecycle::degraded, CoachRecoveryCause::pluginLoop);
    EXPECT_EQ(seen, CoachRecoveryCause::pluginLoop);

    // These values never carry a cause, even when the caller passes one and the value before had
    // one.
    for (CoachLifecycle v : {CoachLifecycle::starting, CoachLifecycle::ready, CoachLifecycle::stopped}) {
        n.set(v, CoachRecoveryCause::wontStart);
        EXPECT_FALSE(n.cause());
    }
    // The bare name and the prefixed text are different functions; the supervisor's log lines use
    // the prefixed form.
    EXPECT_EQ(coachRecoveryCauseName(CoachRecoveryCause::wontLaunch), QStringLiteral("wontLaunch"));
    EXPECT_EQ(coachRecoveryCauseText(CoachRecoveryCause::hung), QStringLiteral("CoachRecoveryCause.hung"));
}
