#include "core/services/performance/proc_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrevan {

QByteArray readProcFile(const QString &path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(maxBytes);
}

std::optional<QList<qint64>> listOwnProcessIds(const QString &procRoot)
{
    const QDir root(procRoot);
    if (!root.exists())
        return std::nullopt;
    const uid_t uid = getuid();
    QList<qint64> pids;
    for (const QString &entry : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        struct stat info {};
        if (::stat(QFile::encodeName(root.filePath(entry)).constData(), &info) != 0 || info.st_uid != uid)
            continue;
        pids.append(pid);
    }
    return pids;
}

std::optional<ProcStat> parseProcStat(const QByteArray &text)
{
    const qsizetype open = text.indexOf('(');
    const qsizetype close = text.lastIndexOf(')');
    if (open <= 0 || close < open)
        return std::nullopt;
    bool ok = false;
    ProcStat stat;
    stat.pid = text.left(open).trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    stat.comm = QString::fromUtf8(text.mid(open + 1, close - open - 1));
    // Fields from the state (field 3) on.
    const QList<QByteArray> rest = text.mid(close + 1).simplified().split(' ');
    if (rest.size() < 20)
        return std::nullopt;
    auto field = [&](int number) { return rest.at(number - 3); };
    bool okParent = false, okUser = false, okSystem = false, okThreads = false, okStart = false;
    stat.parentPid = field(4).toLongLong(&okParent);
    stat.userTicks = field(14).toULongLong(&okUser);
    stat.systemTicks = field(15).toULongLong(&okSystem);
    stat.threads = field(20).toInt(&okThreads);
    stat.startTicks = field(22).toULongLong(&okStart);
    if (!okParent || !okUser || !okSystem || !okThreads || !okStart)
        return std::nullopt;
    return stat;
}

QString executableBaseName(QString path)
{
    static const QString deleted = QStringLiteral(" (deleted)");
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

QString readExecutablePath(const QString &processDir)
{
    static const QString deleted = QStringLiteral(" (deleted)");
    QString target = QFileInfo(processDir + QStringLiteral("/exe")).symLinkTarget();
    if (target.endsWith(deleted))
        target.chop(deleted.size());
    return target;
}

QString readExecutableName(const QString &processDir)
{
    const QString target = readExecutablePath(processDir);
    return target.isEmpty() ? QString() : executableBaseName(target);
}

QList<qint64> processesRunningExecutable(const QString &procRoot, const QString &executablePath)
{
    QList<qint64> matches;
    const QString wanted = QFileInfo(executablePath).canonicalFilePath();
    if (wanted.isEmpty())
        return matches;
    const qint64 self = qint64(getpid());
    for (const qint64 pid : listOwnProcessIds(procRoot).value_or(QList<qint64>())) {
        if (pid != self && readExecutablePath(procRoot + u'/' + QString::number(pid)) == wanted)
            matches.append(pid);
    }
    return matches;
}

bool processExists(qint64 pid)
{
    if (pid <= 0)
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

QString readCommandName(const QString &processDir)
{
    // The kernel ends the name with a line feed.
    return QString::fromUtf8(readProcFile(processDir + QStringLiteral("/comm"), 256)).trimmed();
}

std::optional<double> readResidentBytes(const QString &statmPath)
{
    const QList<QByteArray> fields = readProcFile(statmPath, 256).simplified().split(' ');
    if (fields.size() < 2)
        return std::nullopt;
    bool ok = false;
    const qint64 pages = fields.at(1).toLongLong(&ok);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (!ok || pageSize <= 0)
        return std::nullopt;
    return double(pages) * double(pageSize);
}

} // namespace kestrevan
