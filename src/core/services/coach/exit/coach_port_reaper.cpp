#include "core/services/coach/exit/coach_port_reaper.h"

#include "core/services/coach/exit/coach_exit_guards.h"
#include "core/services/coach/launch/coach_ports.h"
#include "core/services/performance/proc_reader.h"
#include "core/utils/timer.h"

#include <QDir>
#include <QPointer>
#include <QSet>


#include <signal.h>
#include <unistd.h>

namespace kestrevan {

namespace {

constexpr char kListenState[] = "0A";
// A machine with a great many sockets still has a bounded table to read.
constexpr qint64 kSocketTableMaxBytes = 16 * 1024 * 1024;

// The target of a descriptor link, e.g. "socket:[12345]"; empty when unreadable.
QByteArray readLink(const QString &path)
{
    char target[128];
    const ssize_t size = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
    return size > 0 ? QByteArray(target, int(size)) : QByteArray();
}

// One look at the port; the next one 250 ms later until the deadline.
void pollRelease(int port, Clock &clock, QPointer<QObject> context, Clock::TimePoint deadline,
                 std::function<void(bool)> done)
{
    if (!context)
        return;
    if (!CoachPortReaper::isPortHeld(port))
        return done(true);
    if (clock.now() >= deadline)
        return done(false);
    Timer::singleShot(clock, CoachPortReaper::kReleasePoll, context, [port, &clock, context, deadline, done] {
        pollRelease(port, clock, context, deadline, done);
    });
}

} // namespace

bool CoachPortReaper::isPortHeld(int port)
{
    try {
        return !PortAllocator::canListen(port);
    } catch (...) {
        return true; // no probe socket at all: nothing to go by, so assume the worst
    }
}

QList<quint64> CoachPortReaper::listeningSocketInodes(const QByteArray &table, int port)
{
    // "sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode ..."
    QList<quint64> inodes;
    const QList<QByteArray> lines = table.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 10 || fields[3] != kListenState)
            continue;
        const qsizetype colon = fields[1].lastIndexOf(':');
        bool portOk = false;
        const int localPort = fields[1].mid(colon + 1).toInt(&portOk, 16);
        bool inodeOk = false;
        const quint64 inode = fields[9].toULongLong(&inodeOk);
        if (colon > 0 && portOk && localPort == port && inodeOk && inode > 0)
            inodes.append(inode);
    }
    return inodes;
}

std::optional<qint64> CoachPortReaper::holderPid(int port) const
{
    const QString &procRoot = m_processes.procRoot;
    QSet<QByteArray> wanted;
    for (const char *table : {"/net/tcp", "/net/tcp6"}) {
        const QByteArray text = readProcFile(procRoot + QLatin1String(table), kSocketTableMaxBytes);
        for (const quint64 inode : listeningSocketInodes(text, port))
            wanted.insert("socket:[" + QByteArray::number(inode) + ']');
    }
    if (wanted.isEmpty())
        return std::nullopt;
    // Only this user's processes: another user's descriptors cannot be read, nor signalled.
    for (const qint64 pid : listOwnProcessIds(procRoot).value_or(QList<qint64>())) {
        const QString fdDir = procRoot + u'/' + QString::number(pid) + QStringLiteral("/fd");
        for (const QString &fd : QDir(fdDir).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            if (wanted.contains(readLink(fdDir + u'/' + fd)))
                return pid;
        }
    }
    return std::nullopt;
}

bool CoachPortReaper::killByPort(int port, std::optional<qint64> expected) const
{
    if (!expected || *expected <= 0 || !coach_guards::processKillsAllowed())
        return false;
    const std::optional<qint64> holder = holderPid(port);
    if (!holder || *holder != *expected || *holder == qint64(::getpid()))
        return false;
    // The heartbeat is only a file: whatever it names must be a coach by the sweep's own test.
    if (!CoachProcessSweep::runsCoachExecutable(m_processes.procRoot, *holder, m_executables))
        return false;
    return m_processes.killer(*holder, SIGKILL);
}

void CoachPortReaper::waitForRelease(int port, Clock &clock, QObject *context, std::function<void(bool)> done)
{
    pollRelease(port, clock, QPointer<QObject>(context), clock.now() + kReleaseWait, std::move(done));
}

void CoachPortReaper::reapIfHeld(int port, std::optional<qint64> expected, Clock &clock, QObject *context,
                                 std::function<void(bool)> done) const
{
    if (!isPortHeld(port))
        return done(true);
    killByPort(port, expected);
    waitForRelease(port, clock, context, std::move(done));
}

} // namespace kestrevan
