/*
 * Ends the process through a chain of asynchronous steps in which a failed or overdue step is
 * logged and the next one still runs. run marks the boot as stable, then schedules the relaunch,
 * stops the coach, unregisters the hotkeys, flushes the log and exits. productionQuitSequence
 * binds these steps to the real services, and relaunchAfterExitAndQuit builds such a sequence for
 * the current process and runs it. The logs are held as plain pointers and have to outlive the
 * sequence.
 */
#include "core/services/app_update/quit_sequence.h"

#include "core/errors/error_text.h"
#include "core/services/coach/exit/coach_exit_guards.h"
#include "core/services/coach/kestrevan_backend_service.h"
#include "core/services/coach/logs/coach_lifecycle_log.h"
#include "core/services/coach/logs/coach_log.h"
#include "core/services/hotkey_manager_service.h"
#include "core/utils/clock.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>

#include <stdexcept>

namespace kestrevan {

namespace {

constexpr char kQuitPrefix[] = "[ShorebirdUpdateChecker] ";

} // namespace

// The clock is picked from m_steps because the parameter has already been moved from; m_steps
// therefore has to stay declared before m_clock.
QuitSequence::QuitSequence(Steps steps, QObject *parent)
    : QObject(parent), m_steps(std::move(steps)), m_clock(m_steps.clock ? *m_steps.clock : Clock::instance())
{
    if (!m_steps.exit)
        m_steps.exit = [](int code) { hardExitProcess(code); };
}

void QuitSequence::say(const QString &line) const
{
    const QString text = QString::fromLatin1(kQuitPrefix) + line;
    if (m_steps.log)
        m_steps.log(text);
    else
        qDebug().noquote() << text;
}

void QuitSequence::run()
{
    // A second call returns here, so the relaunch helper is not scheduled twice.
    if (std::exchange(m_started, true))
        return;
    say(QStringLiteral("quit sequence start (relaunch: scheduled first)"));
    // First, before any wait: a step that crashes the process must not count as an unclean start.
    if (m_steps.markBootStable) {
        // A mark that throws is only logged, since the relaunch and the exit must follow in any
        // case.
        try {
            m_steps.markBootStable();
        } catch (...) {
            say(QStringLiteral("boot-stable mark failed: ") + errorText(std::current_exception()) +
                QStringLiteral(", continuing"));
        }
    }
    QPointer<QuitSequence> self(this);
    // Each step is started from the continuation of the one before, which keeps them in order
    // without blocking the event loop. The four bounds add up to 17 s (5 + 8 + 2 + 2), well under
    // the 60 s that the relaunch helper waits for this process.
    _step(QStringLiteral("schedule relaunch"), m_steps.scheduleRelaunch, kScheduleRelaunchBound, [self] {
        self->_step(QStringLiteral("stop coach"), self->m_steps.stopCoach, kStopCoachBound, [self] {
            self->_step(QStringLiteral("unregister hotkeys"), self->m_steps.unregisterHotkeys,
                        kUnregisterHotkeysBound, [self] {
                            self->say(QStringLiteral("quit sequence done, ending process"));
                            // Errors and a stuck disk are ignored: the exit comes within 2 s.
                            runBoundedStep(self->m_clock, kFlushLogBound, self, self->m_steps.flushLog,
                                           [self](BoundedStepEnd, const std::exception_ptr &) { self->finish(); });
                        });
        });
    });
}

void QuitSequence::_step(const QString &name, const AsyncStep &operation, std::chrono::milliseconds limit,
                         std::function<void()> next)
{
    QPointer<QuitSequence> self(this);
    runBoundedStep(m_clock, limit, this, operation,
                   [self, name, limit, next = std::move(next)](BoundedStepEnd end, const std::exception_ptr &error) {
                       if (end == BoundedStepEnd::timedOut)
                           self->say(QStringLiteral("%1 timed out after %2 ms, continuing")
                                         .arg(name)
                                         .arg(qint64(limit.count())));
                       else if (end == BoundedStepEnd::failed)
                           self->say(QStringLiteral("%1 failed: %2, continuing").arg(name, errorText(error)));
                       // Reached after every kind of end, success included; this is what keeps one
                       // broken step from stopping the quit.
                       next();
                   });
}

void QuitSequence::finish()
{
    // The constructor has filled in a default, so the function is set even when the caller gave
    // none.
    m_steps.exit(kExitCode);
}

void relaunchLog(CoachLifecycleLog &lifecycle, CoachLog &coachLog, const QString &message)
{
    try {
        lifecycle.record(message, QStringLiteral("quit"));
    } catch (...) {
        // the quit goes on without this line
    }
    // A separate try block, so a failure in the lifecycle log does not keep the line out of the
    // coach log.
    try {
        coachLog.write(message);
    } catch (...) {
        // the quit goes on without this line
    }
}

// Only builds the sequence: the caller has to call run, and the parent, when there is one, owns
// the result.
QuitSequence *productionQuitSequence(const ProductionQuitParts &parts, qint64 pid, const QString &target,
                                     QObject *parent)
{
    QuitSequence::Steps steps;
    CoachLifecycleLog *lifecycle = parts.lifecycle;
    CoachLog *coachLog = parts.coachLog;
    // Both logs are needed for the file route; with either one missing the line goes to the debug
    // output instead.
    steps.log = [lifecycle, coachLog](const QString &line) {
        if (lifecycle && coachLog)
            relaunchLog(*lifecycle, *coachLog, line);
        else
            qDebug().noquote() << line;
    };
    const StartDetached start = parts.startDetached;
    const auto say = steps.log;
    steps.scheduleRelaunch = [say, pid, target, start](StepDone done) {
        if (!start)
            throw std::runtime_error("no detached start");
        // The returned bool is not used. A relaunch that could not be started has already been
        // logged in there, and the quit goes on without it.
        scheduleRelaunchAfterExit([say](const QString &message) { say(QString::fromLatin1(kQuitPrefix) + message); },
                                  pid, target, start);
        done(nullptr);
    };
    // A weak pointer, because the service may be destroyed before its step comes round; the step
    // then answers at once as done. The hotkeys below are handled the same way.
    QPointer<KestrevanBackendService> coach(parts.coach);
    steps.stopCoach = [coach](StepDone done) {
        if (!coach)
            return done(nullptr);
        coach->stopBackend(std::move(done));
    };
    QPointer<HotkeyManagerService> hotkeys(parts.hotkeys);
    steps.unregisterHotkeys = [hotkeys](StepDone done) {
        if (!hotkeys)
            return done(nullptr);
        hotkeys->unregisterAll(std::move(done));
    };
    // Without a lifecycle log there is nothing to flush, and a ready future lets the step finish
    // without using up its bound.
    steps.flushLog = futureStep([lifecycle] { return lifecycle ? lifecycle->flush() : QtFuture::makeReadyFuture(); });
    steps.markBootStable = parts.markBootStable;
    return new QuitSequence(std::move(steps), parent);
}

void relaunchAfterExitAndQuit(const ProductionQuitParts &parts)
{
    // The application object is the parent, so the sequence outlives this call while its steps run
    // on the event loop.
    QuitSequence *sequence =
        productionQuitSequence(parts, QCoreApplication::applicationPid(), relaunchTarget(), QCoreApplication::instance());
    sequence->run();
}

} // namespace kestrevan
