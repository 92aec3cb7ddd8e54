#include "core/services/performance/perf_process_recorder.h"

#include "core/services/performance/perf_coach_status.h"
#include "core/services/performance/perf_snapshot.h"

#include <algorithm>

namespace kestrevan {

QList<PerfAlert> PerfProcessRecorder::record(qint64 nowMs, const QList<ProcessInfoSample> &rows,
                                             const Context &context, PerfAlertPolicy &policy)
{
    QList<PerfAlert> raised;
    try {
        QSet<qint64> alive;
        for (const ProcessInfoSample &row : rows)
            alive.insert(row.pid);

        QList<std::pair<QString, QList<ProcessSample>>> byName; // in order of first appearance
        for (const ProcessInfoSample &row : rows) {
            std::optional<double> oneCore = row.cpuPercent;
            if (!oneCore && row.cpuTime)
                oneCore = m_cpuTracker.update(row.pid, *row.cpuTime);
            else
                m_cpuTracker.drop(row.pid);

            ProcessSample sample;
            sample.timeMs = nowMs;
            sample.pid = row.pid;
            sample.name = row.name;
            if (oneCore)
                sample.cpuPct = std::clamp(*oneCore / double(m_cores > 0 ? m_cores : 1), 0.0, 100.0);
            sample.residentMb = row.residentMb;
            sample.threads = row.threads;
            sample.handles = row.handles;
            sample.phase = context.phase;
            sample.coachLive = context.coach->live();
            sample.coachReady = context.coach->ready();

            if (RingBuffer<ProcessSample> *ring = ringFor(row.pid, alive))
                ring->add(sample);

            auto group = std::find_if(byName.begin(), byName.end(),
                                      [&](const auto &g) { return g.first == row.name; });
            if (group == byName.end())
                byName.append({row.name, {sample}});
            else
                group->second.append(sample);
        }
        m_cpuTracker.prune(alive);

        for (const auto &[name, samples] : byName) {
            const ProcessSample aggregated = aggregate(samples);
            const QString bucket =
                m_stats.contains(name) || m_stats.size() < kMaxNames ? name : QStringLiteral("(other)");
            ChildProcessStats &stats = m_stats.getOrInsert(bucket, [&] { return ChildProcessStats(bucket); });
            QSet<qint64> pids;
            for (const ProcessSample &sample : samples)
                pids.insert(sample.pid);
            stats.add(aggregated, pids);
            raised += policy.onProcess(bucket, context.coach->alertContext(), m_cores, stats.idleCpuAvg(),
                                       int(stats.idleCpuCount()), ProcessSnapshot::isCoachName(name),
                                       context.phase, context.route, aggregated.residentMb);
        }
    } catch (...) {
        // What was recorded before the failure stays; the next sampling starts afresh.
    }
    return raised;
}

RingBuffer<ProcessSample> *PerfProcessRecorder::ringFor(qint64 pid, const QSet<qint64> &alive)
{
    for (auto &[ringPid, ring] : m_rings)
        if (ringPid == pid)
            return &ring;
    if (m_rings.size() >= size_t(kMaxRings)) {
        // Only the ring of a process that is gone may make room: the one quiet for longest.
        auto victim = m_rings.end();
        qint64 victimNewest = 0;
        for (auto it = m_rings.begin(); it != m_rings.end(); ++it) {
            if (alive.contains(it->first))
                continue;
            const qint64 newest = it->second.isEmpty() ? -1 : it->second.last().timeMs;
            if (victim == m_rings.end() || newest < victimNewest) {
                victim = it;
                victimNewest = newest;
            }
        }
        if (victim == m_rings.end())
            return nullptr;
        m_rings.erase(victim);
    }
    m_rings.emplace_back(pid, RingBuffer<ProcessSample>(kRingCapacity));
    return &m_rings.back().second;
}

ProcessSample PerfProcessRecorder::aggregate(const QList<ProcessSample> &samples)
{
    if (samples.size() == 1)
        return samples.first();
    const ProcessSample *representative = &samples.first();
    for (const ProcessSample &sample : samples)
        if (sample.residentMb.value_or(0) > representative->residentMb.value_or(0))
            representative = &sample;

    auto sum = [&](auto field) {
        std::optional<std::decay_t<decltype(*(samples.first().*field))>> total;
        for (const ProcessSample &sample : samples)
            if (const auto &value = sample.*field)
                total = total.value_or(0) + *value;
        return total;
    };
    ProcessSample out = *representative;
    out.cpuPct = sum(&ProcessSample::cpuPct);
    out.residentMb = sum(&ProcessSample::residentMb);
    out.threads = sum(&ProcessSample::threads);
    out.handles = sum(&ProcessSample::handles);
    return out;
}

QList<ProcessSample> PerfProcessRecorder::mergedSamples(const NameFilter &filter) const
{
    QList<ProcessSample> merged;
    for (const auto &[pid, ring] : m_rings) {
        if (ring.isEmpty())
            continue;
        if (filter && !filter(ring.last().name))
            continue;
        for (const ProcessSample &sample : ring)
            merged.append(sample);
    }
    std::stable_sort(merged.begin(), merged.end(), [](const ProcessSample &a, const ProcessSample &b) {
        return a.timeMs != b.timeMs ? a.timeMs < b.timeMs : a.pid < b.pid;
    });
    return merged;
}

std::optional<ProcessSnapshot> PerfProcessRecorder::coachSnapshot() const
{
    for (const auto &entry : m_stats)
        if (ProcessSnapshot::isCoachName(entry.first))
            return entry.second.toSnapshot();
    return std::nullopt;
}

void PerfProcessRecorder::clear()
{
    m_rings.clear();
    m_stats.clear();
    m_cpuTracker.clear();
}

void PerfProcessRecorder::addTo(PerfSnapshot &snapshot, bool includeSeries, const NameFilter &filter) const
{
    for (const auto &entry : m_stats)
        snapshot.processes.append(entry.second.toSnapshot());
    if (includeSeries)
        snapshot.processSamples = mergedSamples(filter);
    snapshot.cores = m_cores;
}

} // namespace kestrevan
