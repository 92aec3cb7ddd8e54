/*
 * Answers whether the game runs by walking the process table once on the calling thread and
 * stopping at the first process whose kernel name is exactly "dota2".
 */
#include "core/services/coach/game_monitor.h"

#include "core/di/process_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace kestrevan {

GameMonitor &GameMonitor::instance()
{
    return ProcessInstance<GameMonitor>::get();
}

bool GameMonitor::isDotaRunning() const
{
    const QDir proc(m_procRoot);
    const auto uid = ::getuid();
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        // Only our own processes: the same uid.
        if (m_procRoot == QLatin1String("/proc") && QFileInfo(proc.filePath(entry)).ownerId() != uid)
            continue;
        QFile comm(proc.filePath(entry + QStringLiteral("/comm")));
        // A process can exit between the listing and this open; it is then passed over.
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        // The kernel ends the name with a line feed, which the trim removes.
        if (QString::fromUtf8(comm.read(64)).trimmed() == QLatin1String("dota2"))
            return true;
    }
    return false;
}

} // namespace kestrevan
