#include "core/services/coach/exit/coach_process_sweep.h"

#include "core/services/coach/exit/coach_exit_guards.h"
#include "core/services/performance/proc_reader.h"
#include "core/utils/timer.h"

#include <QFileInfo>
#include <QPointer>

#include <cerrno>
#include <memory>

#include <signal.h>
#include <unistd.h>

namespace kestrevan {

namespace {

// The files as the kernel names them in a process's exe link; a missing one names no process.
QStringList canonicalPaths(const QStringList &executables)
{
    QStringList canonical;
    for (const QString &executable : executables) {
        const QString path = QFileInfo(executable).canonicalFilePath();
        if (!path.isEmpty())
            canonical.append(path);
    }
    return canonical;
}

bool runsOneOf(const QString &procRoot, qint64 pid, const QStringList &canonicalExecutables)
{
    if (pid == qint64(::getpid()))
        return false;
    const QString running = readExecutablePath(procRoot + u'/' + QString::number(pid));
    return !running.isEmpty() && canonicalExecutables.contains(running);
}

} // namespace

QString coachSweepOutcomeName(CoachSweepOutcome outcome)
{
    switch (outcome) {
    case CoachSweepOutcome::exited:
        return QStringLiteral("exited");
    case CoachSweepOutcome::exitedAfterKill:
        return QStringLiteral("exitedAfterKill");
    case CoachSweepOutcome::survived:
        return QStringLiteral("survived");
    case CoachSweepOutcome::probeFailed:
        return QStringLiteral("probeFailed");
    }
    return QStringLiteral("probeFailed");
}

bool defaultProcessKiller(qint64 pid, int signal)
{
    return pid > 0 && ::kill(pid_t(pid), signal) == 0;
}

bool ProcessProbe::pidAlive(qint64 pid)
{
    return pid >= 1 && processExists(pid);
}

// One waitForCoachExit: which phase it is in and how many polls that phase has made.
struct CoachProcessSweep::Wait {
    QPointer<QObject> context;
    Done done;
    bool killed = false;
    int passes = 0;
};

CoachProcessSweep::CoachProcessSweep(QStringList executables, Clock &clock, CoachSweepOptions options)
    : m_executables(std::move(executables)), m_clock(clock), m_options(std::move(options))
{
    m_executables.removeAll(QString());
    m_executables.removeDuplicates();
}

std::optional<QList<qint64>> CoachProcessSweep::listCoaches() const
{
    const std::optional<QList<qint64>> pids = listOwnProcessIds(m_options.procRoot);
    if (!pids)
        return std::nullopt;
    const QStringList executables = canonicalPaths(m_executables);
    QList<qint64> coaches;
    for (const qint64 pid : *pids) {
        if (runsOneOf(m_options.procRoot, pid, executables))
            coaches.append(pid);
    }
    return coaches;
}

bool CoachProcessSweep::runsCoachExecutable(const QString &procRoot, qint64 pid,
                                            const QStringList &executables)
{
    return runsOneOf(procRoot, pid, canonicalPaths(executables));
}

void CoachProcessSweep::sweep(QObject *context, std::function<void(std::optional<CoachSweepOutcome>)> done) const
{
    if (!coach_guards::processKillsAllowed())
        return done(std::nullopt);
    if (const std::optional<QList<qint64>> coaches = listCoaches()) {
        for (const qint64 pid : *coaches)
            m_options.killer(pid, SIGTERM);
    }
    waitForCoachExit(context, [done](CoachSweepOutcome outcome) { done(outcome); });
}

void CoachProcessSweep::waitForCoachExit(QObject *context, Done done) const
{
    auto wait = std::make_shared<Wait>();
    wait->context = context;
    wait->done = std::move(done);
    poll(wait);
}

// The sweep object may be gone by the next poll: each poll works on a copy of it.
void CoachProcessSweep::poll(const std::shared_ptr<Wait> &wait) const
{
    if (!wait->context)
        return;
    const std::optional<QList<qint64>> coaches = listCoaches();
    if (!coaches) {
        // No answer: pause, so a caller in a loop does not spin, then say so.
        Timer::singleShot(m_clock, kProbeFailedPause, wait->context,
                          [wait] { wait->done(CoachSweepOutcome::probeFailed); });
        return;
    }
    if (coaches->isEmpty())
        return wait->done(wait->killed ? CoachSweepOutcome::exitedAfterKill : CoachSweepOutcome::exited);

    ++wait->passes;
    const std::chrono::milliseconds limit = wait->killed ? kKillWait : kPoliteWait;
    if (wait->passes >= limit / kPollInterval) {
        if (wait->killed || !coach_guards::processKillsAllowed())
            return wait->done(CoachSweepOutcome::survived);
        // The processes are identified again at this moment, so a pid that was reused in the
        // meantime by something else is not killed.
        for (const qint64 pid : *coaches)
            m_options.killer(pid, SIGKILL);
        wait->killed = true;
        wait->passes = 0;
    }
    const CoachProcessSweep self = *this;
    Timer::singleShot(m_clock, kPollInterval, wait->context, [self, wait] { self.poll(wait); });
}

} // namespace kestrevan
