#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <chrono>
#include <optional>

namespace kestrevan {

// The liveness watchdog's limits.
struct CoachWatchdogConfig {
    std::chrono::seconds probeInterval{20};
    int failedProbes = 3;
    std::chrono::seconds silence{90};
    std::chrono::seconds liveHeartbeatGrace{30};
    // A tick later than interval + allowance after the previous one follows a sleep or a stall.
    std::chrono::seconds sleepAllowance{30};
};

// How often and how fast the coach is restarted automatically.
struct CoachRecoveryConfig {
    int crashBudget = 5;
    std::chrono::seconds crashWindow{300};
    int hourlyCap = 6;
    std::chrono::seconds hourlyWindow{3600};
    std::array<std::chrono::seconds, 5> backoff{std::chrono::seconds{1}, std::chrono::seconds{10},
                                                std::chrono::seconds{30}, std::chrono::seconds{60},
                                                std::chrono::seconds{120}};
    CoachWatchdogConfig watchdog;
};

inline constexpr CoachRecoveryConfig kCoachRecoveryConfig{};

struct CrashBudgetDecision {
    bool allowed = false;
    int count = 0; // restarts in the burst window, the one asked for included
    QDateTime windowStart;
};

struct HourlyCapDecision {
    bool allowed = false;
    QList<QDateTime> recent; // the restarts inside the hour, plus the new one when allowed
    int count = 0;
};

// The burst budget: a fixed window that opens at the first restart after a quiet spell.
CrashBudgetDecision evaluateCrashRestartBudget(const std::optional<QDateTime> &windowStart, const QDateTime &now,
                                               int count);
// The hourly cap over a sliding window.
HourlyCapDecision evaluateHourlyRestartCap(const QList<QDateTime> &restarts, const QDateTime &now);
// The wait before the n-th restart of the hour (n from 1).
std::chrono::seconds restartBackoff(int n);

// One readiness probe of the coach's control API.
enum class CoachProbeOutcome { ready, answered, noAnswer };

enum class WatchdogAction { none, count, kill };

struct WatchdogDecision {
    WatchdogAction action = WatchdogAction::none;
    int failedProbes = 0;
    std::optional<QString> reason;
};

WatchdogDecision evaluateWatchdogProbe(int failedProbes, const std::optional<QDateTime> &lastLiveHeartbeat,
                                       const QDateTime &now, CoachProbeOutcome outcome, bool hasProcess,
                                       const QDateTime &lastHeard);

} // namespace kestrevan
