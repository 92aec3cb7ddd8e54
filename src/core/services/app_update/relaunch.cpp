/*
 * Reopens an executable after the current process has ended. scheduleRelaunchAfterExit first tries
 * a detached shell helper that polls for the end of the process, and falls back to starting the
 * target directly. The command builders only put together program and arguments; starting them is
 * left to the function the caller passes in.
 */
#include "core/services/app_update/relaunch.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace kestrevan {

QString RelaunchCommand::text() const
{
    if (arguments.isEmpty())
        return executable;
    return executable + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
}

int relaunchPollLimit(std::chrono::milliseconds timeout, std::chrono::milliseconds poll)
{
    // Guards the division below against a zero interval.
    if (poll.count() <= 0)
        return kRelaunchPollLimitMax;
    // Adding poll - 1 rounds up: 60000 ms over 200 ms gives 300, and 250 ms over 200 ms gives 2. A
    // zero or negative timeout is raised to one poll by the clamp.
    const qint64 polls = (qint64(timeout.count()) + poll.count() - 1) / poll.count();
    return int(std::clamp<qint64>(polls, 1, kRelaunchPollLimitMax));
}

RelaunchCommand posixRelaunchCommand(qint64 pid, const QString &target)
{
    // The loop ends when the process is gone or the limit is reached, and exec follows in both
    // cases. The argument after the script becomes $0, which is why a name stands before the
    // target.
    const QString script = QStringLiteral("i=0; while kill -0 %1 2>/dev/null && [ \"$i\" -lt %2 ]; do sleep 0.2; "
                                          "i=$((i+1)); done; exec \"$1\"")
                               .arg(pid)
                               .arg(relaunchPollLimit());
    return {QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), script, QString::fromLatin1(kRelaunchScriptName), target}};
}

RelaunchCommand directRelaunchCommand(const QString &target)
{
    return {target, {}};
}

QString relaunchTarget()
{
    const QString path = QCoreApplication::applicationFilePath();
    const QString resolved = QFileInfo(path).canonicalFilePath();
    // The resolved path is empty when the file no longer exists under that name; the plain path is
    // then the best left.
    return resolved.isEmpty() ? path : resolved;
}

bool scheduleRelaunchAfterExit(const std::function<void(const QString &)> &say, qint64 pid, const QString &target,
                               const StartDetached &startDetached)
{
    const auto tell = [&say](const QString &message) {
        if (say)
            say(QStringLiteral("[Relaunch] ") + message);
    };
    const RelaunchCommand helper = posixRelaunchCommand(pid, target);
    tell(QStringLiteral("starting helper: relaunch \"%1\" after pid %2 exits (timeout %3s) via %4")
             .arg(target)
             .arg(pid)
             .arg(qint64(kRelaunchTimeout.count()))
             .arg(helper.executable));
    const std::optional<QString> helperError = startDetached(helper.executable, helper.arguments);
    if (!helperError) {
        tell(QStringLiteral("helper started"));
        return true;
    }
    tell(QStringLiteral("helper failed to start: %1 — falling back to direct relaunch").arg(*helperError));
    // Nothing waits on this route: the target starts while this process is still running.
    const RelaunchCommand direct = directRelaunchCommand(target);
    const std::optional<QString> directError = startDetached(direct.executable, direct.arguments);
    if (!directError) {
        tell(QStringLiteral("direct relaunch started (may hand off to this exiting instance)"));
        return true;
    }
    tell(QStringLiteral("direct relaunch failed: %1 — exiting without relaunch").arg(*directError));
    return false;
}

} // namespace kestrevan
