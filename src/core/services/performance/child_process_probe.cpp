#include "core/services/performance/child_process_probe.h"

#include "core/utils/future_result.h"

#include "core/utils/clock.h"
#include "core/utils/timer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>

#include <sys/stat.h>
#include <unistd.h>

namespace kestrevan {

namespace {

QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(64 * 1024);
}

qint64 monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(Clock::instance().now().time_since_epoch()).count();
}

} // namespace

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

QList<ProcessInfoSample> descendantsOf(qint64 rootPid, const QList<ProcessInfoSample> &rows)
{
    return descendantsWhere(
        rows, rootPid, [](const ProcessInfoSample &s) { return s.pid; },
        [](const ProcessInfoSample &s) { return s.parentPid; });
}

std::optional<ProcessTable> readProcessTable(const QString &procRoot, qint64 rootPid, qint64 capturedAtMs)
{
    const QDir root(procRoot);
    if (!root.exists())
        return std::nullopt;
    const uid_t uid = getuid();
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    const double msPerTick = ticksPerSecond > 0 ? 1000.0 / double(ticksPerSecond) : 10.0;
    const long pageSize = sysconf(_SC_PAGESIZE);

    ProcessTable table;
    table.capturedAtMs = capturedAtMs;
    const QStringList entries = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        const QString dir = root.filePath(entry);
        struct stat info {};
        if (::stat(QFile::encodeName(dir).constData(), &info) != 0 || info.st_uid != uid)
            continue;
        const auto stat = parseProcStat(readSmallFile(dir + QStringLiteral("/stat")));
        if (!stat)
            continue; // gone meanwhile, or unreadable
        ProcessInfoSample row;
        row.pid = stat->pid;
        row.parentPid = stat->parentPid;
        row.name = stat->comm;
        row.threads = stat->threads;
        row.cpuTime = ProcessCpuReading{
            stat->startTicks, double(stat->userTicks + stat->systemTicks) * msPerTick, capturedAtMs};
        table.rows.append(row);
    }

    // Only the descendants are worth the extra reads.
    QSet<qint64> wanted;
    for (const ProcessInfoSample &row : descendantsOf(rootPid, table.rows))
        wanted.insert(row.pid);
    for (ProcessInfoSample &row : table.rows) {
        if (!wanted.contains(row.pid))
            continue;
        const QString dir = root.filePath(QString::number(row.pid));
        const QList<QByteArray> statm = readSmallFile(dir + QStringLiteral("/statm")).simplified().split(' ');
        bool ok = false;
        const qint64 residentPages = statm.size() >= 2 ? statm.at(1).toLongLong(&ok) : 0;
        if (ok && pageSize > 0)
            row.residentMb = double(residentPages) * double(pageSize) / 1048576.0;
        const QString exe = QFileInfo(dir + QStringLiteral("/exe")).symLinkTarget();
        if (!exe.isEmpty())
            row.name = executableBaseName(exe);
        const QDir fds(dir + QStringLiteral("/fd"));
        if (fds.exists())
            row.handles = int(fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
    }
    return table;
}

ProcessTableCache &ProcessTableCache::instance()
{
    // Never destroyed: a worker may still be reading when static teardown starts.
    static auto *cache = new ProcessTableCache;
    return *cache;
}

std::optional<QList<ProcessInfoSample>> ProcessTableCache::take(bool throttled)
{
    const qint64 now = monotonicMs();
    if (!m_inFlight && (!throttled || !m_lastLaunchMs || now - *m_lastLaunchMs >= kThrottledInterval.count()))
        launch(now);
    if (m_handedOut)
        return std::nullopt;
    m_handedOut = true;
    if (!m_table)
        return std::nullopt;
    return descendantsOf(QCoreApplication::applicationPid(), m_table->rows);
}

void ProcessTableCache::launch(qint64 nowMs)
{
    m_inFlight = true;
    m_lastLaunchMs = nowMs;
    const quint64 generation = ++m_generation;
    Reader reader = m_reader ? m_reader : Reader([](qint64 rootPid, qint64 at) {
        return readProcessTable(QStringLiteral("/proc"), rootPid, at);
    });
    const qint64 rootPid = QCoreApplication::applicationPid();

    // A run past its limit is abandoned: its late result is ignored and the next run may start.
    m_limit = std::make_unique<Timer>(Clock::instance(), nullptr);
    m_limit->setSingleShot(true);
    connect(m_limit.get(), &Timer::timeout, this, [this, generation] {
        if (m_inFlight && m_generation == generation) {
            m_inFlight = false;
            ++m_generation;
        }
    });
    m_limit->start(kRunLimit);

    auto scan = QtConcurrent::run([reader, rootPid, nowMs]() -> std::optional<ProcessTable> {
        try {
            return reader(rootPid, nowMs);
        } catch (...) {
            return std::nullopt;
        }
    });
    // Always on a later turn of the event loop, never inside take() itself.
    onFutureResult(scan, this, [this, generation](std::optional<ProcessTable> table) {
        finish(generation, std::move(table));
    });
}

void ProcessTableCache::finish(quint64 generation, std::optional<ProcessTable> table)
{
    if (generation != m_generation || !m_inFlight)
        return;
    m_inFlight = false;
    if (m_limit)
        m_limit->stop();
    if (table) {
        m_table = std::move(table);
        m_handedOut = false;
    }
}

void ProcessTableCache::resetForTesting()
{
    m_table.reset();
    m_handedOut = false;
    m_inFlight = false;
    m_lastLaunchMs.reset();
    ++m_generation;
    m_limit.reset();
}

void ProcessTableCache::setReaderForTesting(Reader reader)
{
    m_reader = std::move(reader);
}

std::optional<QList<ProcessInfoSample>> snapshotDescendantProcesses(bool throttled)
{
    try {
        return ProcessTableCache::instance().take(throttled);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace kestrevan
