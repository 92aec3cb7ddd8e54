#include "core/services/coach/exit/coach_stopper.h"

#include "core/errors/error_text.h"
#include "core/services/coach/control/coach_http_client.h"
#include "core/services/coach/exit/coach_exit_guards.h"
#include "core/services/coach/exit/coach_port_reaper.h"
#include "core/services/coach/exit/coach_process_sweep.h"
#include "core/services/coach/launch/coach_ports.h"
#include "core/services/coach/launch/coach_process.h"
#include "core/services/coach/launch/coach_runtime_dir.h"
#include "core/services/coach/recovery/coach_heartbeat_monitor.h"
#include "core/services/coach/recovery/coach_recovery.h"
#include "core/services/coach/status/coach_persisted_state.h"
#include "core/utils/process_runner.h"
#include "core/utils/timer.h"

namespace kestrevan {

CoachStopper::CoachStopper(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
}

// --- Requested stop -----------------------------------------------------------------------------

void CoachStopper::stop(Done done)
{
    m_deps.process.requestStop();
    if (m_deps.heartbeat)
        m_deps.heartbeat->stop();
    m_deps.recovery.onIntentionalStop();
    if (done)
        m_stopWaiters.push_back(std::move(done));
    if (m_stopInFlight)
        return; // the stop under way completes this caller too
    if (!m_deps.process.exists())
        return finishStops();

    m_stopInFlight = true;
    m_deps.print(QStringLiteral("🛑 Stopping backend..."));
    QPointer<CoachStopper> self(this);
    postStop(kStopRequestTimeout, std::chrono::milliseconds(0), [self] {
        if (self)
            self->stopAfterRequest();
    });
}

// The coach may have exited while its stop request was answered; otherwise SIGTERM, and SIGKILL
// when it ignores that. Each wait is bounded: a coach stuck in the kernel does not hold the stop.
void CoachStopper::stopAfterRequest()
{
    ChildProcess *child = m_deps.process.child();
    if (!child)
        return completeStop();
    auto finished = std::make_shared<bool>(false);
    QPointer<CoachStopper> self(this);
    auto finish = [self, finished] {
        if (self && !std::exchange(*finished, true))
            self->completeStop();
    };
    // Connected after the exit handler, so that has run when this does.
    connect(child, &ChildProcess::exited, this, finish);
    child->terminate();
    QPointer<ChildProcess> guard(child);
    Timer::singleShot(m_deps.clock, kStopTermGrace, this, [self, guard, finished, finish] {
        if (*finished || !self)
            return;
        self->m_deps.log(
            QStringLiteral("Backend ignored SIGTERM for %1ms — sending SIGKILL").arg(kStopTermGrace.count()));
        if (guard)
            guard->kill();
        Timer::singleShot(self->m_deps.clock, kStopKillWait, self, [self, finished, finish] {
            if (*finished)
                return;
            self->m_deps.log(
                QStringLiteral("Backend still present %1ms after SIGKILL — no longer waiting for it")
                    .arg(kStopKillWait.count()));
            finish();
        });
    });
}

void CoachStopper::completeStop()
{
    m_stopInFlight = false;
    m_deps.process.release();
    m_deps.log(QStringLiteral("✅ Backend stopped"));
    m_deps.closeLog();
    finishStops();
}

void CoachStopper::finishStops()
{
    const std::vector<Done> waiters = std::exchange(m_stopWaiters, {});
    for (const Done &waiter : waiters)
        waiter(nullptr);
}

void CoachStopper::terminate(ChildProcess *child)
{
    child->terminate();
    // A coach that ignores SIGTERM is killed; the timer dies with the child once it has exited.
    Timer::singleShot(m_deps.clock, kStopGrace, child, [child] { child->kill(); });
}

void CoachStopper::postStop(std::chrono::milliseconds timeout, std::chrono::milliseconds flushGrace,
                            std::function<void()> done, bool authenticate)
{
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(CoachPorts::coachHttp());
    QPointer<CoachStopper> self(this);
    m_deps.client.post(
        QStringLiteral("/stop"), std::nullopt, timeout, this,
        [self, base, flushGrace, done](const CoachHttpResult &result) {
            if (!self)
                return;
            // No answer within the limit counts as one: the coach may be busy shutting down.
            if (!result.isAnswer() && result.errorType != QLatin1String("timeout")) {
                self->m_deps.print(QStringLiteral("[Backend] /stop to ") + base +
                                   QStringLiteral(" not answered: ") + result.error);
                return done();
            }
            if (flushGrace.count() <= 0)
                return done();
            Timer::singleShot(self->m_deps.clock, flushGrace, self, done);
        },
        {}, authenticate);
}

// --- Pre-launch kill ----------------------------------------------------------------------------

void CoachStopper::killExisting(Done done)
{
    // The exit of a coach of this instance dying now is neither relayed nor counted as a crash.
    m_deps.process.requestStop();
    QPointer<CoachStopper> self(this);
    postStop(kPreLaunchStopTimeout, kPreLaunchStopGrace, [self, done] {
        if (!self)
            return;
        self->sweep([self, done] {
            if (!self)
                return;
            std::optional<qint64> expectedHolder;
            try {
                if (const std::optional<CoachHeartbeat> heartbeat =
                        CoachPersistedState(self->m_deps.runtimeDir.get()).readHeartbeat())
                    expectedHolder = heartbeat->pid;
            } catch (...) {
                self->m_deps.print(QStringLiteral("[Backend] Port reaper skipped (OK): ") +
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
void CoachStopper::afterOwnCoachExit(std::function<void()> done)
{
    ChildProcess *child = m_deps.process.child();
    if (!child || !coach_guards::processKillsAllowed())
        return done();
    auto finished = std::make_shared<bool>(false);
    auto finish = [finished, done] {
        if (!std::exchange(*finished, true))
            done();
    };
    // Connected after the exit handler, so that has run when this does.
    connect(child, &ChildProcess::exited, this, finish);
    Timer::singleShot(m_deps.clock, kStopKillWait, this, finish);
}

void CoachStopper::reapPorts(QList<int> ports, std::optional<qint64> expectedHolder, Done done)
{
    if (ports.isEmpty())
        return done(nullptr);
    const int port = ports.takeFirst();
    QPointer<CoachStopper> self(this);
    CoachPortReaper(m_deps.processes, m_deps.executables()).reapIfHeld(
        port, expectedHolder, m_deps.clock, this, [self, ports, expectedHolder, done, port](bool free) {
            if (!self)
                return;
            if (!free)
                self->m_deps.print(
                    QStringLiteral("[Backend] Port %1 is still held; the launch picks another").arg(port));
            self->reapPorts(ports, expectedHolder, done);
        });
}

void CoachStopper::sweep(std::function<void()> done)
{
    if (!coach_guards::processKillsAllowed())
        return done();
    m_deps.print(QStringLiteral("[Backend] Killing any existing Kestrevan Coach processes..."));
    const CoachProcessSweep processes(m_deps.executables(), m_deps.clock, m_deps.processes);
    QPointer<CoachStopper> self(this);
    processes.sweep(this, [self, done](std::optional<CoachSweepOutcome> outcome) {
        if (!self)
            return;
        if (!outcome || *outcome == CoachSweepOutcome::probeFailed)
            self->m_deps.print(QStringLiteral("[Backend] No existing process to kill (OK)"));
        else if (*outcome != CoachSweepOutcome::exited)
            self->m_deps.print(QStringLiteral("[Backend] Coach sweep: ") + coachSweepOutcomeName(*outcome));
        done();
    });
}

} // namespace kestrevan
