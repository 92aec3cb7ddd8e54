// Child-process sampling of the performance monitor: per-pid histories, per-name statistics and
// the coach's process alerts.
#include "core/services/performance/perf_monitor.h"

#include <algorithm>

namespace kestrevan {

// Turns one table of descendant processes into a history per pid and statistics per name.
// sampleProcesses fetches the table and hands it to recordProcessRows; a failed or absent table
// skips the sampling. Each row becomes a sample for its pid's ring, rows of the same name are
// merged by aggregate, and the updated statistics then feed the alert policy. mergedProcessSamples
// reads the rings back as one timeline.
void PerfMonitor::sampleProcesses(qint64 nowMs)
{
    const bool throttled = m_state.phase == PerfPhase::Hidden || m_state.hibernating;
    std::optional<QList<ProcessInfoSample>> rows;
    try {
        rows = m_options.processTable ? m_options.processTable(throttled)
                                      : snapshotDescendantProcesses(throttled);
    } catch (...) {
        return;
    }
    if (!rows)
        return;
    recordProcessRows(nowMs, *rows);
}

void PerfMonitor::recordProcessRows(qint64 nowMs, const QList<ProcessInfoSample> &rows)
{
    try {
        PerfMonitorState &s = m_state;
        // Gathered before any ring is requested, because ringFor may evict the ring of a pid
        // missing from this set; filled row by row, it would expose processes that come later in
        // the table.
        QSet<qint64> alive;
        for (const ProcessInfoSample &row : rows)
            alive.insert(row.pid);

        QList<std::pair<QString, QList<ProcessSample>>> byName; // in order of first appearance
        for (const ProcessInfoSample &row : rows) {
            std::optional<double> oneCore = row.cpuPercent;
            // A percentage supplied with the row wins; the tracker is asked only when there is CPU
            // time alone.
            if (!oneCore && row.cpuTime)
                oneCore = s.cpuTracker.update(row.pid, *row.cpuTime);
            else
                s.cpuTracker.drop(row.pid);

            ProcessSample sample;
            sample.timeMs = nowMs;
            sample.pid = row.pid;
            sample.name = row.name;
            // Turns a share of one core into a share of the machine: 200 on 8 cores gives 25. A
            // core count of zero or less divides by 1.
            if (oneCore)
                sample.cpuPct = std::clamp(*oneCore / double(s.cores > 0 ? s.cores : 1), 0.0, 100.0);
            sample.residentMb = row.residentMb;
            sample.threads = row.threads;
            sample.handles = row.handles;
            sample.phase = s.phase;
            sample.coachLive = s.coachLive;
            sample.coachReady = s.coachReady;

            // Without a ring the sample is missing from the history but still counts towards its
            // name's statistics.
            if (auto ring = ringFor(row.pid, alive))
                (*ring)->add(sample);

            auto group = std::find_if(byName.begin(), byName.end(),
                                      [&](const auto &g) { return g.first == row.name; });
            if (group == byName.end())
                byName.append({row.name, {sample}});
            else
                group->second.append(sample);
        }
        s.cpuTracker.prune(alive);

        for (const auto &[name, samples] : byName) {
            const ProcessSample aggregated = aggregate(samples);
            // A name already in the table keeps its bucket when the table is full; only new names
            // are pooled.
            const QString bucket = s.processStats.contains(name) || s.processStats.size() < kMaxProcessNames
                                       ? name
                                       : QStringLiteral("(other)");
            ChildProcessStats &stats =
                s.processStats.getOrInsert(bucket, [&] { return ChildProcessStats(bucket); });
            QSet<qint64> pids;
            for (const ProcessSample &sample : samples)
                pids.insert(sample.pid);
            stats.add(aggregated, pids);
            // The coach test takes the real name, because the bucket may be the pooled one.
            const auto alerts = s.alertPolicy.onProcess(
                bucket, coachAlertContext(), s.cores, stats.idleCpuAvg(), int(stats.idleCpuCount()),
                ProcessSnapshot::isCoachName(name), s.phase, s.route, aggregated.residentMb);
            for (const PerfAlert &alert : alerts)
                raise(alert);
        }
    } catch (...) {
        // What was recorded before the failure stays; the next sampling starts afresh.
    }
}

// The pointer leads into the ring container, which a later call may change, so use it at once.
// Nothing is returned when living processes hold all the rings.
std::optional<RingBuffer<ProcessSample> *> PerfMonitor::ringFor(qint64 pid, const QSet<qint64> &alive)
{
    auto &rings = m_state.processRings;
    for (auto &[ringPid, ring] : rings)
        if (ringPid == pid)
            return &ring;
    if (rings.size() >= size_t(kMaxProcessRings)) {
        // Only the ring of a process that is gone may make room: the one quiet for longest.
        auto victim = rings.end();
        qint64 victimNewest = 0;
        for (auto it = rings.begin(); it != rings.end(); ++it) {
            if (alive.contains(it->first))
                continue;
            // An empty ring ranks as oldest. Of two gone processes last sampled at 40000 and
            // 55000, the first loses its ring.
            const qint64 newest = it->second.isEmpty() ? -1 : it->second.last().timeMs;
            if (victim == rings.end() || newest < victimNewest) {
                victim = it;
                victimNewest = newest;
            }
        }
        if (victim == rings.end())
            return std::nullopt;
        rings.erase(victim);
    }
    rings.emplace_back(pid, RingBuffer<ProcessSample>(kProcessRingCapacity));
    return &rings.back().second;
}

ProcessSample PerfMonitor::aggregate(const QList<ProcessSample> &samples)
{
    if (samples.size() == 1)
        return samples.first();
    // The process with the most resident memory supplies the pid and the other fields that are not
    // summed; a missing figure counts as 0, and a tie keeps the earlier one. The list must not be
    // empty.
    const ProcessSample *representative = &samples.first();
    for (const ProcessSample &sample : samples)
        if (sample.residentMb.value_or(0) > representative->residentMb.value_or(0))
            representative = &sample;

    auto sum = [&](auto field) {
        // Stays empty when no sample has the field, so unknown does not turn into 0; 120, none and
        // 80 give 200.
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

QList<ProcessSample>
PerfMonitor::mergedProcessSamples(const std::function<bool(const QString &)> &filter) const
{
    QList<ProcessSample> merged;
    for (const auto &[pid, ring] : m_state.processRings) {
        if (ring.isEmpty())
            continue;
        // Rings are found by pid alone, so samples stored under an earlier name follow the newest
        // name's verdict.
        if (filter && !filter(ring.last().name))
            continue;
        for (const ProcessSample &sample : ring)
            merged.append(sample);
    }
    // Rows of one sampling share their time, so the pid decides: at 1000, pid 4 comes before pid
    // 9.
    std::stable_sort(merged.begin(), merged.end(), [](const ProcessSample &a, const ProcessSample &b) {
        return a.timeMs != b.timeMs ? a.timeMs < b.timeMs : a.pid < b.pid;
    });
    return merged;
}

} // namespace kestrevan
