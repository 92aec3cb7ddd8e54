/*
 * Judges one heartbeat reading by comparing times, and loads the failure episode in progress.
 * classifyLiveness keeps nothing between calls, so the caller supplies the earlier tick, the spawn
 * time and the last sign of life. Its tests depend on their order: unusable evidence is dropped
 * first, then a frozen live match is looked for, then a coach past its start-up is cleared, and
 * what remains is measured for start-up progress.
 */
#include "core/services/coach/recovery/coach_liveness.h"

#include "core/services/coach/status/coach_persisted_state.h"

#include <cmath>

namespace kestrevan {

CoachLivenessVerdict classifyLiveness(qint64 pid, bool firstHeartbeatSeen, const std::optional<CoachHeartbeat> &heartbeat,
                                      const QDateTime &lastSignOfLife, const std::optional<QDateTime> &previousTick,
                                      const QDateTime &now, const QDateTime &spawnedAt)
{
    using Config = CoachLivenessConfig;
    if (previousTick && previousTick->msecsTo(now) > Config::kTickGapMs)
        return {};

    // A heartbeat of another process, or one written before this spawn, says nothing of this one.
    std::optional<CoachHeartbeat> beat = heartbeat;
    if (beat) {
        const std::optional<QDateTime> wall = beat->tsWall();
        // A beat without a pid or a time is kept, as nothing shows that it belongs to another
        // process or an earlier launch.
        if ((pid != 0 && beat->pid && *beat->pid != pid) || (wall && *wall < spawnedAt))
            beat.reset();
    }

    if (beat && beat->ts > 0 && CoachPersistedState::isLive(beat->state)) {
        const std::optional<QDateTime> wall = beat->tsWall();
        // Without a wall time the age is 0, so no stall can follow. A live beat 95.26 s old
        // exceeds the 90 s limit: the reason says 95s and heartbeatAgeSec becomes 95.3.
        const double ageSec = wall ? double(wall->msecsTo(now)) / 1000.0 : 0.0;
        if (ageSec > Config::kStallSec) {
            CoachLivenessVerdict verdict;
            verdict.failure = CoachLivenessFailure::stall;
            verdict.reason = QStringLiteral("heartbeat frozen %1s while %2 (live match)")
                                 .arg(QString::number(ageSec, 'f', 0), beat->state.value_or(QString()));
            verdict.heartbeatAgeSec = std::round(ageSec * 10.0) / 10.0;
            verdict.coachState = beat->state;
            verdict.matchId = beat->matchId;
            return verdict;
        }
    }

    // Past its start-up: any state but the two start-up ones, an absent state included.
    if (beat && beat->ts > 0
        && (!beat->state
            || (*beat->state != QLatin1String("starting") && *beat->state != QLatin1String("loading_models")))) {
        return {};
    }

    QDateTime progress = lastSignOfLife > spawnedAt ? lastSignOfLife : spawnedAt;
    if (beat) {
        if (const std::optional<QDateTime> wall = beat->tsWall(); wall && *wall > progress)
            progress = *wall;
    }
    const qint64 sinceProgressMs = progress.msecsTo(now);
    // Both limits must be exceeded. At 500 s after the spawn, a last sign of life 100 s ago still
    // passes, while one 130 s ago gives stuckInit.
    if (spawnedAt.msecsTo(now) <= Config::kStartupCapSec * 1000 || sinceProgressMs <= Config::kStartupProgressSec * 1000)
        return {};

    CoachLivenessVerdict verdict;
    verdict.failure = CoachLivenessFailure::stuckInit;
    verdict.reason = QStringLiteral("no startup progress for %1s past the %2s cap (firstHeartbeatSeen=%3)")
                         .arg(sinceProgressMs / 1000)
                         .arg(Config::kStartupCapSec)
                         .arg(firstHeartbeatSeen ? QStringLiteral("true") : QStringLiteral("false"));
    verdict.coachState = beat && beat->state ? *beat->state : QStringLiteral("startup");
    return verdict;
}

std::optional<Episode> currentEpisode(const CoachPersistedState &state)
{
    const std::optional<QJsonObject> json = state.readEpisode();
    return json ? Episode::fromJson(*json) : std::nullopt;
}

} // namespace kestrevan
