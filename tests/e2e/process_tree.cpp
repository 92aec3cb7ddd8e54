/*
 * Finds, describes and kills processes from what /proc shows. descendantsOf() walks a
 * parent-to-children map built afresh from the stat files at each call, and killAndReap() relies
 * on its parents-first order. Processes are read one by one, so one may end midway; an entry that
 * can no longer be read is treated as gone.
 */
#include "process_tree.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <csignal>
#include <optional>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrevan::test {

namespace {

struct Stat {
    QString name;
    char state = '?';
    pid_t parent = 0;
};

// /proc/<pid>/stat: "pid (name) state ppid ...", where the name may hold spaces and brackets.
std::optional<Stat> readStat(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = file.readAll();
    const qsizetype open = line.indexOf('(');
    // The last bracket ends the name, since the name may hold brackets itself: "42 (a) b) S 7"
    // gives the name "a) b", state S and parent 7.
    const qsizetype close = line.lastIndexOf(')');
    if (open < 0 || close < open)
        return std::nullopt;
    const QList<QByteArray> rest = line.mid(close + 2).split(' ');
    if (rest.size() < 2 || rest.at(0).isEmpty())
        return std::nullopt;
    return Stat{QString::fromUtf8(line.mid(open + 1, close - open - 1)), rest.at(0).at(0),
                pid_t(rest.at(1).toInt())};
}

QHash<pid_t, QList<pid_t>> childrenByParent()
{
    QHash<pid_t, QList<pid_t>> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number)
            continue;
        if (const auto stat = readStat(pid))
            children[stat->parent].append(pid);
    }
    return children;
}

} // namespace

// Breadth first, without the ancestor itself: if 10 started 11 and 12, and 11 started 13,
// descendantsOf(10) gives both children before 13.
QList<pid_t> descendantsOf(pid_t ancestor)
{
    const QHash<pid_t, QList<pid_t>> children = childrenByParent();
    QList<pid_t> found;
    QList<pid_t> level{ancestor};
    while (!level.isEmpty()) {
        QList<pid_t> next;
        for (pid_t parent : level)
            next += children.value(parent);
        found += next;
        level = next;
    }
    return found;
}

bool processExists(pid_t pid)
{
    // A zombie still counts as existing until it is reaped.
    return pid > 0 && QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

QString describeProcesses(const QList<pid_t> &pids)
{
    QStringList lines;
    for (pid_t pid : pids) {
        const auto stat = readStat(pid);
        lines << (stat ? QStringLiteral("%1 (%2) %3").arg(pid).arg(stat->name).arg(QLatin1Char(stat->state))
                       : QStringLiteral("%1 (gone)").arg(pid));
    }
    return lines.join(QStringLiteral(", "));
}

bool becomeSubreaper()
{
    return prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
}

void reapAdoptedZombies(const QList<pid_t> &owned)
{
    // waitpid() collects an exit status only once, so the pids in `owned` are left to their
    // owners.
    for (pid_t child : childrenByParent().value(::getpid())) {
        const auto stat = readStat(child);
        if (stat && stat->state == 'Z' && !owned.contains(child))
            ::waitpid(child, nullptr, WNOHANG);
    }
}

void killAndReap(QList<pid_t> pids)
{
    // Deepest first: a parent killed first could not hand its children on in order.
    std::reverse(pids.begin(), pids.end());
    for (pid_t pid : pids)
        ::kill(pid, SIGKILL);
    // SIGKILL cannot be caught: waiting for our own children ends at once. Others are reaped by
    // their parent, or handed to this process later.
    for (pid_t pid : pids) {
        // The parent is read again after the kills, as an orphan may have been handed to this
        // process meanwhile; waitpid() fails for a process that is not our child.
        const auto stat = readStat(pid);
        if (stat && stat->parent == ::getpid())
            ::waitpid(pid, nullptr, 0);
    }
}

} // namespace kestrevan::test
