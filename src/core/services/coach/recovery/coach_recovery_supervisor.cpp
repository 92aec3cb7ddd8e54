/*
 * Decides what follows a launch, exit or hang of the coach and moves the shown lifecycle along
 * with it. A failure opens an episode, which lasts until onReady, pause or onIntentionalStop ends
 * it. scheduleRecovery passes the failure through the burst and hourly limits, then a back-off
 * timer leads to the relaunch hook. Once the coach is ready, a repeating probe watches for
 * silence; a hang goes to killForRecovery, which notes the cause so that the exit arriving in
 * onExit joins the same recovery path.
 */
#include "core/services/coach/recovery/coach_recovery_supervisor.h"

#include "core/errors/error_text.h"
#include "core/utils/clock.h"
#include "core/utils/timer.h"

#include <chrono>

namespace kestrevan {

using namespace std::chrono;

CoachRecoverySupervisor::CoachRecoverySupervisor(CoachLifecycleNotifier &lifecycle, Hooks hooks,
                                                 std::unique_ptr<CoachRecoveryTelemetry> telemetry, Clock &clock,
                                                 QObject *parent)
    : QObject(parent)
    , m_lifecycle(lifecycle)
    , m_hooks(std::move(hooks))
    , m_telemetry(std::move(telemetry))
    , m_clock(clock)
{
}

CoachRecoverySupervisor::~CoachRecoverySupervisor() = default;

QDateTime CoachRecoverySupervisor::now() const
{
    return m_clock.wallNow();
}

void CoachRecoverySupervisor::log(const QString &line)
{
    if (m_hooks.log)
        m_hooks.log(line);
}

void CoachRecoverySupervisor::status(const QString &text)
{
    if (m_statusSink)
        m_statusSink(QStringLiteral("INFO - ") + text);
}

bool CoachRecoverySupervisor::isRespawnScheduled() const
{
    // The pointer is set just while a respawn waits, as firing and cancelling both clear it.
    return m_respawnTimer != nullptr;
}

bool CoachRecoverySupervisor::isWatchdogRunning() const
{
    return m_watchdogTimer != nullptr;
}

void CoachRecoverySupervisor::beginEpisode(CoachRecoveryCause cause)
{
    // The first cause and time stand for the whole episode. If a coach killed as hung then crashes
    // on relaunch, onReady still reports hung, with the downtime counted from the first failure.
    if (!m_episodeCause)
        m_episodeCause = cause;
    if (!m_episodeStartedAt)
        m_episodeStartedAt = now();
}

void CoachRecoverySupervisor::endEpisode()
{
    m_episodeCause.reset();
    m_episodeStartedAt.reset();
    m_attempts = 0;
}

void CoachRecoverySupervisor::cancelPendingRespawn()
{
    // Immediate deletion works because the timeout handler clears the pointer before it calls
    // runRespawn, so a cancel from within that call does not destroy the timer that is still
    // signalling.
    delete m_respawnTimer;
    m_respawnTimer = nullptr;
}

void CoachRecoverySupervisor::onSpawned()
{
    // A spawn within an episode is a recovery under way, so the user keeps seeing reconnecting
    // with the original cause instead of a plain start.
    if (m_episodeCause)
        m_lifecycle.set(CoachLifecycle::reconnecting, m_episodeCause);
    else
        m_lifecycle.set(CoachLifecycle::starting);
}

void CoachRecoverySupervisor::onReady()
{
    if (m_episodeCause) {
        // The report must precede endEpisode, which clears the cause, the start time and the
        // attempt count used here.
        const qint64 downtimeSec = m_episodeStartedAt ? m_episodeStartedAt->msecsTo(now()) / 1000 : 0;
        log(QStringLiteral("Coach recovered after %1 (%2 attempt(s), %3s down)")
                .arg(coachRecoveryCauseText(*m_episodeCause))
                .arg(m_attempts)
                .arg(downtimeSec));
        if (m_telemetry)
            m_telemetry->recovered(m_attempts, *m_episodeCause, downtimeSec);
    }
    endEpisode();
    m_pendingKillCause.reset();
    m_hasBeenReady = true;
    // Becoming ready clears the burst budget but leaves m_hourlyRestarts alone, so a coach that
    // starts well and crashes again and again still runs into the hourly cap.
    m_burstCount = 0;
    m_burstWindowStart.reset();
    m_lifecycle.set(CoachLifecycle::ready);
    startWatchdog();
}

void CoachRecoverySupervisor::onLaunchFailed(const QString &error)
{
    (void)error;
    // Outside an episode a failed first launch is left for the user: the lifecycle says why.
    if (!m_episodeCause) {
        m_lifecycle.set(CoachLifecycle::degraded, CoachRecoveryCause::wontLaunch);
        return;
    }
    // Within an episode a failed relaunch uses up another restart of both limits, so repeated
    // failures end in a pause.
    scheduleRecovery(CoachRecoveryCause::wontLaunch, QStringLiteral("launch failed"));
}

void CoachRecoverySupervisor::onExit(int exitCode, bool stopRequested)
{
    // Taken and cleared together: the cause explains this one exit, and a later unexpected exit
    // must count as a crash again.
    const std::optional<CoachRecoveryCause> killCause = m_pendingKillCause;
    m_pendingKillCause.reset();
    stopWatchdog();
    if (exitCode == 42 || stopRequested) {
        m_lifecycle.set(CoachLifecycle::stopped);
        return;
    }
    // An exit that follows our own kill is not a crash.
    if (!killCause && m_telemetry)
        m_telemetry->crashed(exitCode);
    scheduleRecovery(killCause.value_or(CoachRecoveryCause::crashed), QStringLiteral("exit code %1").arg(exitCode));
}

void CoachRecoverySupervisor::onIntentionalStop()
{
    // Without this, a back-off timer already running could bring the coach back after the
    // requested stop.
    cancelPendingRespawn();
    stopWatchdog();
    m_pendingKillCause.reset();
    endEpisode();
    m_lifecycle.set(CoachLifecycle::stopped);
}

void CoachRecoverySupervisor::onPluginRestartSuppressed()
{
    stopWatchdog();
    pause(CoachRecoveryCause::pluginLoop, QStringLiteral("plugin_restart"), 0);
}

void CoachRecoverySupervisor::killForRecovery(CoachRecoveryCause cause)
{
    // While a kill is pending, further requests are dropped, so the first cause stands and the
    // process is not killed twice.
    if (m_pendingKillCause || !m_hooks.hasProcess || !m_hooks.hasProcess())
        return;
    m_pendingKillCause = cause;
    beginEpisode(cause);
    stopWatchdog();
    status(cause == CoachRecoveryCause::hung ? QStringLiteral("Coach not responding — restarting…")
                                             : QStringLiteral("Coach restarting…"));
    m_lifecycle.set(CoachLifecycle::reconnecting, cause);
    // The kill comes last: if the hook reported the exit at once, onExit would have to find the
    // pending cause already set, or it would record a crash.
    if (m_hooks.killProcess)
        m_hooks.killProcess();
}

QDateTime CoachRecoverySupervisor::noteContactAt()
{
    // A contact less than 20 s old lets the next watchdog tick skip its probe.
    m_lastContactAt = now();
    return *m_lastContactAt;
}

bool CoachRecoverySupervisor::canRetry() const
{
    // A first launch that failed may be retried as well: the coach may have been fixed since.
    return m_lifecycle.value() == CoachLifecycle::degraded
           && (m_hasBeenReady || m_lifecycle.cause() == CoachRecoveryCause::wontLaunch);
}

void CoachRecoverySupervisor::retry()
{
    log(QStringLiteral("Coach restart retried by the user"));
    cancelPendingRespawn();
    // A retry by the user starts with empty limits and is not entered in them itself, so the next
    // automatic restart is number 1 and waits 1 s.
    m_hourlyRestarts.clear();
    m_burstCount = 0;
    m_burstWindowStart.reset();
    // pause has ended the episode, but the degraded lifecycle still holds its cause. It is taken
    // back from there because runRespawn does nothing without an episode cause.
    if (!m_episodeCause)
        m_episodeCause = m_lifecycle.cause().value_or(CoachRecoveryCause::crashed);
    if (!m_episodeStartedAt)
        m_episodeStartedAt = now();
    ++m_attempts;
    m_lifecycle.set(CoachLifecycle::reconnecting, m_episodeCause);
    status(QStringLiteral("Restarting the coach…"));
    runRespawn();
}

void CoachRecoverySupervisor::scheduleRecovery(CoachRecoveryCause cause, const QString &reason)
{
    beginEpisode(cause);
    m_lifecycle.set(CoachLifecycle::reconnecting, cause);

    const QDateTime at = now();
    // The burst limit is tested first, and a refusal returns before the hourly list is touched, so
    // a restart that does not happen takes no place in the hour.
    const CrashBudgetDecision budget = evaluateCrashRestartBudget(m_burstWindowStart, at, m_burstCount);
    m_burstCount = budget.count;
    m_burstWindowStart = budget.windowStart;
    if (!budget.allowed) {
        pause(cause, QStringLiteral("burst"), budget.count);
        return;
    }
    const HourlyCapDecision cap = evaluateHourlyRestartCap(m_hourlyRestarts, at);
    m_hourlyRestarts = cap.recent;
    if (!cap.allowed) {
        pause(cause, QStringLiteral("hourly"), cap.count);
        return;
    }
    // The wait follows the hourly count, not the burst count: the third restart within the hour
    // waits 30 s even if the coach became ready in between and cleared the burst.
    const seconds delay = restartBackoff(cap.count);
    ++m_attempts;
    log(QStringLiteral("Coach gone (%1, %2) — respawning in %3s (%4/%5 this hour, %6/%7 burst)")
            .arg(reason, coachRecoveryCauseText(cause))
            .arg(delay.count())
            .arg(cap.count)
            .arg(kCoachRecoveryConfig.hourlyCap)
            .arg(budget.count)
            .arg(kCoachRecoveryConfig.crashBudget));
    status(cause == CoachRecoveryCause::hung ? QStringLiteral("Coach not responding — restarting…")
                                             : QStringLiteral("Coach stopped unexpectedly — restarting…"));

    // A newer failure replaces the waiting respawn, so two timers cannot both relaunch the coach.
    cancelPendingRespawn();
    m_respawnTimer = new Timer(m_clock, this);
    m_respawnTimer->setSingleShot(true);
    connect(m_respawnTimer, &Timer::timeout, this, [this] {
        // The timer is still emitting, hence deleteLater. The pointer is cleared before runRespawn
        // because a relaunch that fails at once may schedule a new timer, which clearing
        // afterwards would lose.
        m_respawnTimer->deleteLater();
        m_respawnTimer = nullptr;
        runRespawn();
    });
    m_respawnTimer->start(duration_cast<milliseconds>(delay));
}

void CoachRecoverySupervisor::pause(CoachRecoveryCause cause, const QString &limit, int count)
{
    cancelPendingRespawn();
    log(QStringLiteral("Coach automatic restart paused (%1 cap, cause %2, %3 restarts in window). Leaving the "
                       "coach stopped.")
            .arg(limit, coachRecoveryCauseText(cause))
            .arg(count));
    status(QStringLiteral("Coach keeps stopping — automatic restart paused."));
    m_lifecycle.set(CoachLifecycle::degraded, cause);
    if (m_telemetry)
        m_telemetry->restartPaused(cause, limit, count);
    // Comes after the lifecycle has stored the cause, where retry finds it again. A failed launch
    // reported later is then outside an episode and starts no automatic restart.
    endEpisode();
}

void CoachRecoverySupervisor::runRespawn(Done done)
{
    auto finish = [done](const std::exception_ptr &error) {
        if (done)
            done(error);
    };
    // Checked again at the moment of relaunch, since the episode may have ended or a process may
    // have appeared since the respawn was decided. Doing nothing still calls done.
    if (!m_episodeCause || (m_hooks.hasProcess && m_hooks.hasProcess()) || !m_hooks.relaunch) {
        finish(nullptr);
        return;
    }
    // The relaunch may finish after this object is gone, so the callback holds a guarded pointer.
    // An error is logged but not passed on: done receives null either way.
    QPointer<CoachRecoverySupervisor> self(this);
    m_hooks.relaunch([self, finish](const std::exception_ptr &error) {
        if (self && error)
            self->log(QStringLiteral("Coach respawn attempt failed: ") + errorText(error));
        finish(nullptr);
    });
}

// --- the HTTP watchdog ----------------------------------------------------------------------

void CoachRecoverySupervisor::startWatchdog()
{
    stopWatchdog();
    const QDateTime at = now();
    m_lastTickAt = at;
    // Silence counts from the start of the watchdog, so time spent launching is not held against
    // the coach.
    m_silenceSince = at;
    ++m_watchdogGeneration;
    m_watchdogTimer = new Timer(m_clock, this);
    connect(m_watchdogTimer, &Timer::timeout, this, &CoachRecoverySupervisor::watchdogTick);
    m_watchdogTimer->start(duration_cast<milliseconds>(kCoachRecoveryConfig.watchdog.probeInterval));
}

void CoachRecoverySupervisor::stopWatchdog()
{
    if (m_watchdogTimer) {
        m_watchdogTimer->stop();
        m_watchdogTimer->deleteLater();
        m_watchdogTimer = nullptr;
        // Outdates a probe still under way, so that its late answer is not judged against a
        // watchdog started since.
        ++m_watchdogGeneration;
    }
    m_failedProbes = 0;
}

void CoachRecoverySupervisor::resetSilence(const QDateTime &at)
{
    m_failedProbes = 0;
    m_silenceSince = at;
}

void CoachRecoverySupervisor::watchdogTick()
{
    if (m_tickInFlight || !m_watchdogTimer)
        return;
    m_tickInFlight = true;
    try {
        const CoachWatchdogConfig &config = kCoachRecoveryConfig.watchdog;
        const QDateTime at = now();
        const std::optional<QDateTime> previous = m_lastTickAt;
        m_lastTickAt = at;
        // The limit is 20 s + 30 s = 50 s. A tick 55 s after the previous one restarts the silence
        // from now, so time the computer slept is not taken for the coach's silence.
        const qint64 gapLimitMs = duration_cast<milliseconds>(config.probeInterval + config.sleepAllowance).count();
        if ((previous && previous->msecsTo(at) > gapLimitMs) || (m_hooks.isHibernating && m_hooks.isHibernating())) {
            // After a sleep, or while the window hibernates for a match, nothing is judged.
            resetSilence(at);
            m_tickInFlight = false;
            return;
        }
        if (!m_hooks.hasProcess || !m_hooks.hasProcess()) {
            m_failedProbes = 0;
            m_tickInFlight = false;
            return;
        }
        if (m_lastContactAt
            && m_lastContactAt->msecsTo(at) < duration_cast<milliseconds>(config.probeInterval).count()) {
            // Another call heard from the coach a moment ago.
            m_failedProbes = 0;
            m_silenceSince = m_lastContactAt;
            m_tickInFlight = false;
            return;
        }
        QPointer<CoachRecoverySupervisor> self(this);
        const quint64 generation = m_watchdogGeneration;
        m_hooks.probe([self, generation](CoachProbeOutcome outcome) {
            if (!self)
                return;
            // Cleared ahead of the generation check, because even an outdated answer must free the
            // flag. stopWatchdog leaves it set, and a restarted watchdog would otherwise skip its
            // ticks for good.
            self->m_tickInFlight = false;
            if (!self->m_watchdogTimer || self->m_watchdogGeneration != generation)
                return; // stopped (or restarted) while the probe ran
            // The outer try does not cover a callback that runs after watchdogTick has returned,
            // so the judgment needs its own.
            try {
                self->judgeProbe(outcome);
            } catch (const std::exception &e) {
                self->log(QStringLiteral("Coach watchdog tick error (ignored): ") + QString::fromUtf8(e.what()));
            }
        });
    } catch (const std::exception &e) {
        // If the probe could not be started, no callback will clear the flag, and later ticks
        // would all return early.
        m_tickInFlight = false;
        log(QStringLiteral("Coach watchdog tick error (ignored): ") + QString::fromUtf8(e.what()));
    }
}

void CoachRecoverySupervisor::judgeProbe(CoachProbeOutcome outcome)
{
    const QDateTime t = now();
    if (outcome != CoachProbeOutcome::noAnswer)
        m_lastContactAt = t;
    // Silence runs from the later of the two times. With m_silenceSince at 100 s, a contact at 130
    // s and a probe judged at 200 s, the coach has been silent for 70 s.
    QDateTime lastHeard = t;
    if (m_silenceSince && m_lastContactAt)
        lastHeard = std::max(*m_silenceSince, *m_lastContactAt);
    else if (m_silenceSince)
        lastHeard = *m_silenceSince;
    else if (m_lastContactAt)
        lastHeard = *m_lastContactAt;
    const std::optional<QDateTime> liveBeat = m_hooks.lastLiveHeartbeatAt ? m_hooks.lastLiveHeartbeatAt() : std::nullopt;
    const bool hasProcess = m_hooks.hasProcess && m_hooks.hasProcess();
    const WatchdogDecision decision = evaluateWatchdogProbe(m_failedProbes, liveBeat, t, outcome, hasProcess, lastHeard);
    m_failedProbes = decision.failedProbes;
    if (outcome != CoachProbeOutcome::noAnswer)
        m_silenceSince = t;
    const QString reason = decision.reason.value_or(QString());
    switch (decision.action) {
    case WatchdogAction::none:
        // A reason comes with this action when a fresh live-match heartbeat excused the miss; an
        // answered probe has none and stays out of the log.
        if (decision.reason)
            log(QStringLiteral("Coach watchdog: ") + reason);
        break;
    case WatchdogAction::count:
        log(QStringLiteral("Coach health check failed: ") + reason);
        break;
    case WatchdogAction::kill:
        log(QStringLiteral("Coach unresponsive (%1) — killing for respawn (RC-5 hang recovery)").arg(reason));
        if (m_telemetry)
            m_telemetry->unresponsive(decision.failedProbes, lastHeard.msecsTo(t) / 1000);
        // This also stops the watchdog; the respawn itself is scheduled once the exit reaches
        // onExit.
        killForRecovery(CoachRecoveryCause::hung);
        break;
    }
}

} // namespace kestrevan
