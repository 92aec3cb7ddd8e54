#pragma once

#include "core/services/coach/status/coach_status_records.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace kestrevan {

class CoachPersistedState;

enum class CoachLivenessFailure { none, stall, stuckInit };

struct CoachLivenessVerdict {
    CoachLivenessFailure failure = CoachLivenessFailure::none;
    std::optional<QString> reason;
    std::optional<double> heartbeatAgeSec; // one decimal
    std::optional<QString> coachState;
    std::optional<QString> matchId;
};

// Limits of the heartbeat-file monitor.
struct CoachLivenessConfig {
    static constexpr qint64 kTickGapMs = 30'000;        // a longer gap follows a sleep: judge nothing
    static constexpr double kStallSec = 90.0;           // a live-match heartbeat older than this froze
    static constexpr qint64 kStartupCapSec = 480;       // start-up is first judged this long after the spawn
    static constexpr qint64 kStartupProgressSec = 120;  // ... and needs a sign of life this often
};

// Whether the coach froze in a live match or never got through its start-up. `pid` is the
// process's pid (0 when unknown).
CoachLivenessVerdict classifyLiveness(qint64 pid, bool firstHeartbeatSeen, const std::optional<CoachHeartbeat> &heartbeat,
                                      const QDateTime &lastSignOfLife, const std::optional<QDateTime> &previousTick,
                                      const QDateTime &now, const QDateTime &spawnedAt);

// The coach's failure episode in progress, from "episode.json"; absent without one.
std::optional<Episode> currentEpisode(const CoachPersistedState &state);

} // namespace kestrevan
