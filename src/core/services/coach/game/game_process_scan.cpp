/*
 * Looks for the game among the user's processes by comparing exact names. probeGameProcess() runs
 * scanForGameProcess() on a worker and passes its answer back to the context's thread; the scan
 * stops at the first process that isGameProcess() accepts.
 */
#include "core/services/coach/game/game_process_scan.h"

#include "core/services/performance/proc_reader.h"
#include "core/utils/future_result.h"

#include <QCoreApplication>
#include <QDir>
#include <QtConcurrent>

namespace kestrevan {

bool isGameProcessName(const QString &name)
{
    return name == QLatin1String("dota2") || name == QLatin1String("dota2.exe");
}

bool isGameProcess(const QString &processDir)
{
    // The kernel's name is one small read; the executable link only when that did not match.
    return isGameProcessName(readCommandName(processDir)) || isGameProcessName(readExecutableName(processDir));
}

std::optional<bool> scanForGameProcess(const QString &procRoot, qint64 ownPid)
{
    const std::optional<QList<qint64>> pids = listOwnProcessIds(procRoot);
    // A tree that cannot be listed means "could not tell", while a listed one without the game is
    // a definite false below.
    if (!pids)
        return std::nullopt;
    const QDir root(procRoot);
    for (const qint64 pid : *pids) {
        if (pid != ownPid && isGameProcess(root.filePath(QString::number(pid))))
            return true;
    }
    return false;
}

void probeGameProcess(const QString &procRoot, QObject *context, std::function<void(std::optional<bool>)> done)
{
    const qint64 ownPid = QCoreApplication::applicationPid();
    auto scan = QtConcurrent::run([procRoot, ownPid]() -> std::optional<bool> {
        // Exceptions become "no answer" on the worker, so the future carries a plain result.
        try {
            return scanForGameProcess(procRoot, ownPid);
        } catch (...) {
            return std::nullopt;
        }
    });
    onFutureResult(scan, context, std::move(done));
}

} // namespace kestrevan
