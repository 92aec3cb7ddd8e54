// The coach service's exit handler, requested stop, pre-launch kill and relaunches.
#include "core/services/coach/kestrevan_backend_service.h"

#include "core/errors/error_text.h"
#include "core/services/coach/control/coach_http_client.h"
#include "core/services/coach/exit/coach_exit_guards.h"
#include "core/services/coach/exit/coach_port_reaper.h"
#include "core/services/coach/exit/coach_process_sweep.h"
#include "core/services/coach/forensics/coach_outbox_sender.h"
#include "core/services/coach/launch/coach_ports.h"
#include "core/services/coach/status/coach_persisted_state.h"
#include "core/utils/process_runner.h"
#include "core/utils/timer.h"

namespace kestrevan {

// --- Exit ---------------------------------------------------------------------------------------

void KestrevanBackendService::onProcessExited(ChildProcess *child, int exitCode, bool crashed,
                                              const QString &stdoutTail, const QString &stderrTail,
                                              const StatusLine &onStatusLine)
{
    const int code = crashed ? -1 : exitCode; // a death by a signal counts as a negative code
    m_hooks.log(QStringLiteral("Backend process exited with code: %1").arg(code));
    if (!stdoutTail.isEmpty())
        m_hooks.log(QStringLiteral("Final stdout: ") + stdoutTail);
    if (!stderrTail.isEmpty())
        m_hooks.log(QStringLiteral("Final stderr: ") + stderrTail);
    child->deleteLater();
    if (child != m_process)
        return; // a launch or a stop that already gave up on it
    m_process.clear();
    m_hooks.stopHeartbeatMonitor();

    if (code == kPluginUpdateExitCode) {
        onPluginUpdateExit(onStatusLine);
    } else {
        m_pluginRestartCount = 0;
        m_pluginRestartWindowStart.reset();
        const bool wasStopping = std::exchange(m_stopRequested, false);
        if (!wasStopping)
            drainCoachSpoolAndOutbox();
        m_recovery->onExit(code, wasStopping);
    }
    emit coachExited(exitCode, crashed);
}

void KestrevanBackendService::onPluginUpdateExit(const StatusLine &onStatusLine)
{
    if (m_stopRequested) {
        // A stop was asked for: relaunching now would bring back a coach nobody wants.
        m_hooks.log(QStringLiteral("Plugin update applied (exit 42) during a requested stop — not relaunching"));
        m_recovery->onExit(kPluginUpdateExitCode, true);
        return;
    }
    const Clock::TimePoint now = m_clock.now();
    if (!m_pluginRestartWindowStart || now - *m_pluginRestartWindowStart > kPluginRestartWindow) {
        m_pluginRestartWindowStart = now;
        m_pluginRestartCount = 0;
    }
    ++m_pluginRestartCount;
    // The supervisor stops its watchdog and leaves `ready`: this coach is gone.
    m_recovery->onExit(kPluginUpdateExitCode, false);

    if (m_pluginRestartCount > kPluginRestartLimit) {
        m_hooks.log(QStringLiteral("Plugin update restart suppressed — %1 restarts within %2s suggests a bad patch. "
                                   "Leaving backend stopped.")
                        .arg(m_pluginRestartCount)
                        .arg(kPluginRestartWindow.count()));
        m_recovery->onPluginRestartSuppressed();
        return;
    }
    m_hooks.log(QStringLiteral("Plugin update applied (exit 42) — relaunching backend (%1/%2)...")
                    .arg(m_pluginRestartCount)
                    .arg(kPluginRestartLimit));
    relaunchForPluginUpdate(onStatusLine ? onStatusLine : m_onStatusLine);
}

void KestrevanBackendService::relaunchForPluginUpdate(const StatusLine &onStatusLine)
{
    QPointer<KestrevanBackendService> self(this);
    // A failed relaunch goes to the supervisor, never up as an unhandled error.
    auto onDone = [self](const std::exception_ptr &error) {
        if (!self || !error)
            return;
        const QString message = errorText(error);
        self->m_hooks.log(QStringLiteral("Plugin update relaunch failed: ") + message);
        if (!self->m_startFailureToldRecovery)
            self->m_recovery->onLaunchFailed(message);
    };
    if (m_spawnGate) {
        // A start is still finishing (the coach exited right after its readiness): joining it
        // would take its outcome and start nothing, so the relaunch waits for it to end.
        m_spawnGateWaiters.push_back([self, onStatusLine, onDone](const std::exception_ptr &) {
            if (self && !self->m_process && !self->m_stopRequested)
                self->startRespawn(onStatusLine, onDone);
        });
        return;
    }
    startRespawn(onStatusLine, std::move(onDone));
}

void KestrevanBackendService::startRespawn(StatusLine onStatusLine, Done done)
{
    startBackend(std::move(done), true, std::move(onStatusLine));
}

void KestrevanBackendService::relaunchAfterUnexpectedExit(Done done)
{
    QPointer<KestrevanBackendService> self(this);
    startRespawn(m_onStatusLine, [self, done](const std::exception_ptr &error) {
        if (self && error)
            self->m_hooks.log(QStringLiteral("Coach crash-respawn failed: ") + errorText(error));
        if (done)
            done(nullptr);
    });
}

void KestrevanBackendService::drainCoachSpoolAndOutbox()
{
    if (!m_outboxSender)
        m_outboxSender = std::make_unique<CoachOutboxSender>(*m_localAuth, this,
                                                             [this](const QString &line) { m_hooks.log(line); });
    CoachOutboxSender *sender = m_outboxSender.get();
    try {
        m_hooks.relaySpoolAndOutbox([sender](const QJsonObject &entry, std::function<void(bool)> answer) {
            sender->send(entry, std::move(answer));
        });
    } catch (...) {
        // The relay is best effort; the entries stay for the next drain.
    }
}

// --- Requested stop -----------------------------------------------------------------------------

void KestrevanBackendService::stopBackend(Done done)
{
    m_stopRequested = true;
    m_hooks.stopHeartbeatMonitor();
    m_recovery->onIntentionalStop();
    m_hooks.cancelCalibrationProbe();
    if (done)
        m_stopWaiters.push_back(std::move(done));
    if (m_stopInFlight)
        return; // the stop under way completes this caller too
    if (!m_process)
        return finishStops();

    m_stopInFlight = true;
    m_hooks.print(QStringLiteral("🛑 Stopping backend..."));
    QPointer<KestrevanBackendService> self(this);
    postStop(kStopRequestTimeout, std::chrono::milliseconds(0), [self] {
        if (self)
            self->stopAfterRequest();
    });
}

// The coach may have exited while its stop request was answered; otherwise SIGTERM, and SIGKILL
// when it ignores that. Each wait is bounded: a coach stuck in the kernel does not hold the stop.
void KestrevanBackendService::stopAfterRequest()
{
    ChildProcess *child = m_process.data();
    if (!child)
        return completeStop();
    auto finished = std::make_shared<bool>(false);
    QPointer<KestrevanBackendService> self(this);
    auto finish = [self, finished] {
        if (self && !std::exchange(*finished, true))
            self->completeStop();
    };
    // Connected after the exit handler, so that has run when this does.
    connect(child, &ChildProcess::exited, this, finish);
    child->terminate();
    QPointer<ChildProcess> guard(child);
    Timer::singleShot(m_clock, kStopTermGrace, this, [self, guard, finished, finish] {
        if (*finished || !self)
            return;
        self->m_hooks.log(QStringLiteral("Backend ignored SIGTERM for %1ms — sending SIGKILL").arg(kStopTermGrace.count()));
        if (guard)
            guard->kill();
        Timer::singleShot(self->m_clock, kStopKillWait, self, [self, finished, finish] {
            if (*finished)
                return;
            self->m_hooks.log(QStringLiteral("Backend still present %1ms after SIGKILL — no longer waiting for it")
                                  .arg(kStopKillWait.count()));
            finish();
        });
    });
}

void KestrevanBackendService::completeStop()
{
    m_stopInFlight = false;
    m_process.clear();
    m_hooks.log(QStringLiteral("✅ Backend stopped"));
    m_hooks.closeLog();
    finishStops();
}

void KestrevanBackendService::finishStops()
{
    const std::vector<Done> waiters = std::exchange(m_stopWaiters, {});
    for (const Done &waiter : waiters)
        waiter(nullptr);
}

void KestrevanBackendService::terminateChild(ChildProcess *child)
{
    child->terminate();
    // A coach that ignores SIGTERM is killed; the timer dies with the child once it has exited.
    Timer::singleShot(m_clock, kStopGrace, child, [child] { child->kill(); });
}

void KestrevanBackendService::postStop(std::chrono::milliseconds timeout, std::chrono::milliseconds flushGrace,
                                       std::function<void()> done, bool authenticate)
{
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(CoachPorts::coachHttp());
    QPointer<KestrevanBackendService> self(this);
    m_controlClient->post(
        QStringLiteral("/stop"), std::nullopt, timeout, this,
        [self, base, flushGrace, done](const CoachHttpResult &result) {
            if (!self)
                return;
            // No answer within the limit counts as one: the coach may be busy shutting down.
            if (!result.isAnswer() && result.errorType != QLatin1String("timeout")) {
                self->m_hooks.print(QStringLiteral("[Backend] /stop to ") + base + QStringLiteral(" not answered: ") +
                                    result.error);
                return done();
            }
            if (flushGrace.count() <= 0)
                return done();
            Timer::singleShot(self->m_clock, flushGrace, self, done);
        },
        {}, authenticate);
}

// --- Pre-launch kill ----------------------------------------------------------------------------

void KestrevanBackendService::killExistingBackendProcess(Done done)
{
    // The exit of a coach of this instance dying now is neither relayed nor counted as a crash.
    m_stopRequested = true;
    QPointer<KestrevanBackendService> self(this);
    postStop(kPreLaunchStopTimeout, kPreLaunchStopGrace, [self, done] {
        if (!self)
            return;
        self->sweepCoachProcesses([self, done] {
            if (!self)
                return;
            std::optional<qint64> expectedHolder;
            try {
                if (const std::optional<CoachHeartbeat> heartbeat =
                        CoachPersistedState(self->coachRuntimeDir()).readHeartbeat())
                    expectedHolder = heartbeat->pid;
            } catch (...) {
                self->m_hooks.print(QStringLiteral("[Backend] Port reaper skipped (OK): ") +
                                    errorText(std::current_exception()));
                return done(nullptr);
            }
            // The previous launch's ports: the new ones are chosen after this.
            self->reapPorts({CoachPorts::coachHttp(), CoachPorts::gsi()}, expectedHolder,
                            [self, done](const std::exception_ptr &error) {
                                if (self)
                                    self->afterOwnCoachExit([done, error] { done(error); });
                            });
        });
    });
}

// A coach of ours killed by the sweep is gone only once its exit has been handled; until then a
// new start would take it for a coach still starting. Bounded, like the stop's last wait.
void KestrevanBackendService::afterOwnCoachExit(std::function<void()> done)
{
    ChildProcess *child = m_process.data();
    if (!child || !coach_guards::processKillsAllowed())
        return done();
    auto finished = std::make_shared<bool>(false);
    auto finish = [finished, done] {
        if (!std::exchange(*finished, true))
            done();
    };
    // Connected after the exit handler, so that has run when this does.
    connect(child, &ChildProcess::exited, this, finish);
    Timer::singleShot(m_clock, kStopKillWait, this, finish);
}

void KestrevanBackendService::reapPorts(QList<int> ports, std::optional<qint64> expectedHolder, Done done)
{
    if (ports.isEmpty())
        return done(nullptr);
    const int port = ports.takeFirst();
    QPointer<KestrevanBackendService> self(this);
    CoachPortReaper::reapIfHeld(port, expectedHolder, m_clock, this, [self, ports, expectedHolder, done, port](bool free) {
        if (!self)
            return;
        if (!free)
            self->m_hooks.print(QStringLiteral("[Backend] Port %1 is still held; the launch picks another").arg(port));
        self->reapPorts(ports, expectedHolder, done);
    });
}

void KestrevanBackendService::sweepCoachProcesses(std::function<void()> done)
{
    if (!coach_guards::processKillsAllowed())
        return done();
    m_hooks.print(QStringLiteral("[Backend] Killing any existing Kestrevan Coach processes..."));
    const CoachProcessSweep sweep(coachExecutables(), m_clock,
                                  CoachSweepOptions{QStringLiteral("/proc"), CoachPortReaper::killer});
    QPointer<KestrevanBackendService> self(this);
    sweep.sweep(this, [self, done](std::optional<CoachSweepOutcome> outcome) {
        if (!self)
            return;
        if (!outcome || *outcome == CoachSweepOutcome::probeFailed)
            self->m_hooks.print(QStringLiteral("[Backend] No existing process to kill (OK)"));
        else if (*outcome != CoachSweepOutcome::exited)
            self->m_hooks.print(QStringLiteral("[Backend] Coach sweep: ") + coachSweepOutcomeName(*outcome));
        done();
    });
}

QStringList KestrevanBackendService::coachExecutables()
{
    QStringList executables{m_lastExecutable};
    if (m_customBinaryPath)
        executables.append(*m_customBinaryPath);
    try {
        executables.append(coach_bundle::executableIn(m_hooks.bundleDirectory()));
    } catch (...) {
        // No bundle folder: nothing installed there to sweep.
    }
    executables.removeAll(QString());
    executables.removeDuplicates();
    return executables;
}

} // namespace kestrevan
