/*
 * Holds the arithmetic for restarting the coach and for judging an unanswered probe. The functions
 * keep no state: their decisions carry the updated counts and times, which the caller stores and
 * hands back on the next call.
 */
#include "core/services/coach/recovery/coach_recovery_policy.h"

#include <algorithm>

namespace kestrevan {

CrashBudgetDecision evaluateCrashRestartBudget(const std::optional<QDateTime> &windowStart, const QDateTime &now,
                                               int count)
{
    const CoachRecoveryConfig &config = kCoachRecoveryConfig;
    CrashBudgetDecision decision;
    decision.windowStart = windowStart.value_or(now);
    decision.count = count;
    // The window does not slide. After five restarts, a sixth exactly 300 s after the window
    // opened is refused as number 6; one millisecond later it opens a new window as number 1.
    if (!windowStart || windowStart->msecsTo(now) > std::chrono::milliseconds(config.crashWindow).count()) {
        decision.windowStart = now;
        decision.count = 0;
    }
    ++decision.count;
    decision.allowed = decision.count <= config.crashBudget;
    return decision;
}

HourlyCapDecision evaluateHourlyRestartCap(const QList<QDateTime> &restarts, const QDateTime &now)
{
    const CoachRecoveryConfig &config = kCoachRecoveryConfig;
    const qint64 windowMs = std::chrono::milliseconds(config.hourlyWindow).count();
    HourlyCapDecision decision;
    for (const QDateTime &at : restarts) {
        if (at.msecsTo(now) < windowMs)
            decision.recent.append(at);
    }
    // With five recent restarts the new one is added and the count is 6; with six it is refused,
    // left out of the list, and the count stays 6.
    decision.allowed = decision.recent.size() < config.hourlyCap;
    if (decision.allowed)
        decision.recent.append(now);
    decision.count = int(decision.recent.size());
    return decision;
}

std::chrono::seconds restartBackoff(int n)
{
    const auto &schedule = kCoachRecoveryConfig.backoff;
    // The clamp gives 1 s for n of 1 or less and 120 s for n of 5 or more.
    return schedule[std::size_t(std::clamp(n - 1, 0, int(schedule.size()) - 1))];
}

WatchdogDecision evaluateWatchdogProbe(int failedProbes, const std::optional<QDateTime> &lastLiveHeartbeat,
                                       const QDateTime &now, CoachProbeOutcome outcome, bool hasProcess,
                                       const QDateTime &lastHeard)
{
    const CoachWatchdogConfig &config = kCoachRecoveryConfig.watchdog;
    if (!hasProcess || outcome != CoachProbeOutcome::noAnswer)
        return {};
    if (lastLiveHeartbeat
        && lastLiveHeartbeat->msecsTo(now) <= std::chrono::milliseconds(config.liveHeartbeatGrace).count()) {
        // The misses go back to 0 here, so a later kill needs a full new run of them.
        return {WatchdogAction::none, 0,
                QStringLiteral("probe unanswered but the live-match heartbeat is fresh (load)")};
    }
    const int misses = failedProbes + 1;
    const qint64 silenceMs = lastHeard.msecsTo(now);
    const qint64 silenceSec = silenceMs / 1000;
    // Three misses after 60 s of silence are merely counted; five after 100 s meet both limits and
    // kill.
    if (misses >= config.failedProbes && silenceMs >= std::chrono::milliseconds(config.silence).count()) {
        return {WatchdogAction::kill, misses,
                QStringLiteral("no answer to %1 probes, silent %2s").arg(misses).arg(silenceSec)};
    }
    return {WatchdogAction::count, misses,
            QStringLiteral("no answer (%1/%2), silent %3s").arg(misses).arg(config.failedProbes).arg(silenceSec)};
}

} // namespace kestrevan
