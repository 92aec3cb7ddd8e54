#pragma once

#include "core/services/coach/recovery/coach_recovery.h"
#include "core/services/coach/recovery/coach_recovery_policy.h"
#include "core/services/coach/recovery/coach_recovery_telemetry.h"
#include "core/services/coach/status/coach_lifecycle_notifier.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class Clock;
class Timer;

// Decides what happens when the coach crashes, hangs or will not start: it restarts it within a
// burst budget and an hourly cap, with growing waits, and pauses automatic restarts when the coach
// keeps failing, leaving the user a retry. It starts and stops no process itself: the coach
// service hands it hooks and reports every spawn, readiness and exit. It also runs the HTTP
// watchdog, which asks for a kill after three unanswered probes and 90 s of silence.
class CoachRecoverySupervisor final : public QObject, public CoachRecovery {
    Q_OBJECT

public:
    using Done = std::function<void(const std::exception_ptr &error)>;

    struct Hooks {
        // Starts a new coach process as a respawn.
        std::function<void(Done)> relaunch;
        std::function<bool()> hasProcess;
        // Sends the default termination signal to the coach process, if there is one.
        std::function<void()> killProcess;
        std::function<void(std::function<void(CoachProbeOutcome)>)> probe;
        std::function<bool()> isHibernating;
        // Wall time of the newest heartbeat that showed a live match.
        std::function<std::optional<QDateTime>()> lastLiveHeartbeatAt;
        // One line in the coach log.
        std::function<void(const QString &)> log;
    };

    CoachRecoverySupervisor(CoachLifecycleNotifier &lifecycle, Hooks hooks,
                            std::unique_ptr<CoachRecoveryTelemetry> telemetry, Clock &clock,
                            QObject *parent = nullptr);
    ~CoachRecoverySupervisor() override;

    // CoachRecovery
    void setStatusCallback(StatusLine statusLine) override { m_statusSink = std::move(statusLine); }
    void onSpawned() override;
    void onReady() override;
    void onLaunchFailed(const QString &error) override;
    void onExit(int exitCode, bool stopRequested) override;
    void onIntentionalStop() override;
    void onPluginRestartSuppressed() override;
    void killForRecovery(CoachRecoveryCause cause) override;
    void noteContact() override { noteContactAt(); }
    bool canRetry() const override;
    void retry() override;
    void stopWatchdog() override;

    QDateTime noteContactAt();
    void startWatchdog();
    void watchdogTick();

    // State, for the views and tests.
    const CoachLifecycleNotifier &lifecycle() const { return m_lifecycle; }
    std::optional<CoachRecoveryCause> episodeCause() const { return m_episodeCause; }
    int attempts() const { return m_attempts; }
    int burstCount() const { return m_burstCount; }
    const QList<QDateTime> &hourlyRestarts() const { return m_hourlyRestarts; }
    bool hasBeenReady() const { return m_hasBeenReady; }
    bool isRespawnScheduled() const;
    bool isWatchdogRunning() const;
    int failedProbes() const { return m_failedProbes; }

private:
    void scheduleRecovery(CoachRecoveryCause cause, const QString &reason);
    void pause(CoachRecoveryCause cause, const QString &limit, int count);
    void runRespawn(Done done = {});
    void cancelPendingRespawn();
    void endEpisode();
    void beginEpisode(CoachRecoveryCause cause);
    void resetSilence(const QDateTime &at);
    void judgeProbe(CoachProbeOutcome outcome);
    void status(const QString &text);
    void log(const QString &line);
    QDateTime now() const;

    CoachLifecycleNotifier &m_lifecycle;
    Hooks m_hooks;
    std::unique_ptr<CoachRecoveryTelemetry> m_telemetry;
    Clock &m_clock;
    StatusLine m_statusSink;

    std::optional<CoachRecoveryCause> m_episodeCause;
    std::optional<QDateTime> m_episodeStartedAt;
    int m_attempts = 0;
    std::optional<CoachRecoveryCause> m_pendingKillCause;
    bool m_hasBeenReady = false;
    int m_burstCount = 0;
    std::optional<QDateTime> m_burstWindowStart;
    QList<QDateTime> m_hourlyRestarts;
    Timer *m_respawnTimer = nullptr;

    Timer *m_watchdogTimer = nullptr;
    int m_failedProbes = 0;
    std::optional<QDateTime> m_lastTickAt;
    std::optional<QDateTime> m_silenceSince;
    std::optional<QDateTime> m_lastContactAt;
    bool m_tickInFlight = false;
    quint64 m_watchdogGeneration = 0; // tells a probe answer that its watchdog was stopped
};

} // namespace kestrevan
