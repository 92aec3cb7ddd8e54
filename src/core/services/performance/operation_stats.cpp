#include "core/services/performance/operation_stats.h"

#include "core/services/performance/perf_math.h"
#include "core/services/performance/perf_snapshot.h"

#include <algorithm>

namespace kestrevan {

void OperationStats::add(double ms, bool failed)
{
    ++m_count;
    if (failed)
        ++m_failures;
    m_totalMs += ms;
    m_lastMs = ms;
    if (ms > m_maxMs)
        m_maxMs = ms;
    m_recent[size_t(m_writeIndex % kRecent)] = ms;
    ++m_writeIndex;
    m_sorted.reset();
}

const QList<double> &OperationStats::recentSorted() const
{
    if (!m_sorted) {
        const auto n = std::min<qint64>(m_count, kRecent);
        QList<double> sorted(m_recent.begin(), m_recent.begin() + n);
        std::sort(sorted.begin(), sorted.end());
        m_sorted = std::move(sorted);
    }
    return *m_sorted;
}

double OperationStats::p50() const
{
    return percentile(recentSorted(), 50);
}

double OperationStats::p95() const
{
    return percentile(recentSorted(), 95);
}

QString OperationTable::record(const QString &name, double ms, bool failed)
{
    QString key = name;
    if (!m_operations.contains(key) && m_operations.size() >= kMaxNames)
        key = QStringLiteral("(other)");
    m_operations.getOrInsert(key, [&] { return OperationStats(key); }).add(ms, failed);
    return key;
}

QList<OperationSnapshot> OperationTable::snapshots() const
{
    QList<OperationSnapshot> out;
    out.reserve(m_operations.size());
    for (const auto &entry : m_operations)
        out.append(OperationSnapshot::from(entry.second));
    return out;
}

} // namespace kestrevan
