#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace kestrevan {

// Small, bounded reads of a /proc tree: the one reader behind the performance sampling and the
// game-process monitor. Every function takes the tree's root so tests can point it at a fake one.

// Files under /proc are tiny; the cap only guards against a tree that is not the kernel's.
inline constexpr qint64 kProcFileMaxBytes = 64 * 1024;

// At most `maxBytes` of a file; empty when it cannot be read.
QByteArray readProcFile(const QString &path, qint64 maxBytes = kProcFileMaxBytes);

// The process ids under `procRoot` whose folder belongs to this user, in listing order. Nothing
// when the tree cannot be listed.
std::optional<QList<qint64>> listOwnProcessIds(const QString &procRoot);

// The fields of /proc/<pid>/stat that the sampling uses.
struct ProcStat {
    qint64 pid = 0;
    qint64 parentPid = 0;
    QString comm;
    quint64 userTicks = 0;
    quint64 systemTicks = 0;
    int threads = 0;
    quint64 startTicks = 0;
};

// Parses one /proc/<pid>/stat text. The command name sits in parentheses and may itself hold
// spaces and parentheses, so the fields are counted from the last ")". Nothing when malformed.
std::optional<ProcStat> parseProcStat(const QByteArray &text);

// The base name of an executable path, without the " (deleted)" the kernel appends to the link
// of a replaced file.
QString executableBaseName(QString path);

// The base name of the file a process runs (its "exe" link); empty when the link cannot be read.
QString readExecutableName(const QString &processDir);

// The full path of the file a process runs (its "exe" link), without the " (deleted)" suffix;
// empty when the link cannot be read (another user's process, or one that has ended).
QString readExecutablePath(const QString &processDir);

// This user's processes under `procRoot` that run exactly `executablePath` (compared with the
// "exe" link, which the kernel keeps canonical), our own process left out. A process that only
// names the path among its arguments never matches.
QList<qint64> processesRunningExecutable(const QString &procRoot, const QString &executablePath);

// Whether a process with this id exists (signal 0). A process of another user still counts.
bool processExists(qint64 pid);

// The name the kernel keeps for a process ("comm": the executable's name unless the process
// renamed itself); empty when unreadable.
QString readCommandName(const QString &processDir);

// The resident memory in bytes from a statm file; nothing when unreadable or malformed.
std::optional<double> readResidentBytes(const QString &statmPath);

} // namespace kestrevan
