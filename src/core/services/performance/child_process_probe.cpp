#include "core/services/performance/child_process_probe.h"

#include "core/utils/clock.h"
#include "core/utils/future_result.h"
#include "core/utils/timer.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QtConcurrent>

#include <unistd.h>

namespace kestrevan {

QList<ProcessInfoSample> descendantsOf(qint64 rootPid, const QList<ProcessInfoSample> &rows)
{
    return descendantsWhere(
        rows, rootPid, [](const ProcessInfoSample &s) { return s.pid; },
        [](const ProcessInfoSample &s) { return s.parentPid; });
}

std::optional<ProcessTable> readProcessTable(const QString &procRoot, qint64 rootPid, qint64 capturedAtMs)
{
    const std::optional<QList<qint64>> pids = listOwnProcessIds(procRoot);
    if (!pids)
        return std::nullopt;
    const QDir root(procRoot);
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    const double msPerTick = ticksPerSecond > 0 ? 1000.0 / double(ticksPerSecond) : 10.0;

    ProcessTable table;
    table.capturedAtMs = capturedAtMs;
    for (const qint64 pid : *pids) {
        const auto stat = parseProcStat(readProcFile(root.filePath(QString::number(pid)) + QStringLiteral("/stat")));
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
        if (const auto resident = readResidentBytes(dir + QStringLiteral("/statm")))
            row.residentMb = *resident / 1048576.0;
        const QString exe = readExecutableName(dir);
        if (!exe.isEmpty())
            row.name = exe;
        const QDir fds(dir + QStringLiteral("/fd"));
        if (fds.exists())
            row.handles = int(fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
    }
    return table;
}

ProcessTableCache::ProcessTableCache(Clock &clock, Reader reader, QObject *parent)
    : QObject(parent), m_clock(clock), m_reader(std::move(reader))
{
}

ProcessTableCache::~ProcessTableCache() = default;

qint64 ProcessTableCache::clockMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(m_clock.now().time_since_epoch()).count();
}

std::optional<QList<ProcessInfoSample>> ProcessTableCache::take(bool throttled)
{
    try {
        const qint64 now = clockMs();
        if (!m_inFlight &&
            (!throttled || !m_lastLaunchMs || now - *m_lastLaunchMs >= kThrottledInterval.count()))
            launch(now);
        if (m_handedOut)
            return std::nullopt;
        m_handedOut = true;
        if (!m_table)
            return std::nullopt;
        return descendantsOf(QCoreApplication::applicationPid(), m_table->rows);
    } catch (...) {
        return std::nullopt;
    }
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
    m_limit = std::make_unique<Timer>(m_clock, nullptr);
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

} // namespace kestrevan
