#pragma once

#include "core/services/coach/recovery/coach_liveness.h"
#include "core/services/coach/status/coach_lifecycle.h"
#include "core/services/coach/status/coach_persisted_state.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace kestrevan {

class Clock;
class Timer;

// Watches the heartbeat file the coach keeps fresh, every 5 s from each spawn: it asks for a kill
// when the heartbeat freezes in a live match or the coach makes no start-up progress. It also
// feeds the game state onwards, wakes the live-match gate, checks once per launch that the coach
// shares our runtime directory, and reports a dead sentinel.
class CoachHeartbeatMonitor : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kTickInterval{5};
    static constexpr qint64 kSentinelStaleMs = 30'000;

    struct Hooks {
        // The coach's status files; absent while the runtime directory is unknown.
        std::function<std::optional<CoachPersistedState>()> state;
        std::function<bool()> hasProcess;
        std::function<bool()> stopRequested;
        std::function<bool()> lifecycleReady;
        std::function<void(const std::optional<QString> &state, const std::optional<QString> &matchId)> setCoachState;
        std::function<bool()> gateHasDeferred;
        std::function<void(const QString &reason)> reevaluateGate;
        std::function<QString()> appRuntimeDir;
        std::function<bool(qint64 pid)> pidAlive;
        std::function<void(const QString &appPath, const QString &coachPath, const QStringList &problems)>
            reportObservabilityMisconfig;
        std::function<void()> reportSentinelDead;
        std::function<void(const QString &coachState, const QString &reason)> reportWontStart;
        std::function<void(double heartbeatAgeSec, const std::optional<QString> &coachState,
                           const std::optional<QString> &matchId)>
            reportHung;
        // Asks the supervisor for a kill (wontStart or hung).
        std::function<void(CoachRecoveryCause cause)> killForRecovery;
        std::function<void(const QString &)> log;
    };

    CoachHeartbeatMonitor(Hooks hooks, Clock &clock, QObject *parent = nullptr);
    ~CoachHeartbeatMonitor() override;

    // Right after a spawn: fresh state for process `pid` (0 when unknown), and the timer armed.
    void start(qint64 pid);
    void stop();
    bool isRunning() const { return m_timer != nullptr; }
    // Coach output is a sign of life.
    void noteSignOfLife();
    void tick();

    std::optional<QDateTime> lastLiveHeartbeatAt() const { return m_lastLiveHeartbeatAt; }
    QDateTime spawnedAt() const { return m_spawnedAt; }
    QDateTime lastSignOfLifeAt() const { return m_lastSignOfLifeAt; }
    bool freshHeartbeatSeen() const { return m_freshHeartbeatSeen; }

private:
    void runTick();
    void checkHandshake(const CoachPersistedState &state);
    void checkSentinel(const CoachPersistedState &state, const std::optional<CoachHeartbeat> &heartbeat);
    void log(const QString &line);

    Hooks m_hooks;
    Clock &m_clock;
    Timer *m_timer = nullptr;

    qint64 m_pid = 0;
    QDateTime m_spawnedAt;
    std::optional<QDateTime> m_lastMonitorTickAt;
    bool m_freshHeartbeatSeen = false;
    QDateTime m_lastSignOfLifeAt;
    std::optional<QDateTime> m_lastLiveHeartbeatAt;
    bool m_livenessFailureReported = false;
    bool m_sentinelSeen = false;
    bool m_sentinelDeadReported = false;
    bool m_handshakeChecked = false;
};

} // namespace kestrevan
