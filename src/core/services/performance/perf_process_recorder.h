#pragma once

#include "core/services/performance/child_process_probe.h"
#include "core/services/performance/child_process_stats.h"
#include "core/services/performance/insertion_ordered_map.h"
#include "core/services/performance/perf_alert.h"
#include "core/services/performance/process_cpu.h"
#include "core/services/performance/ring_buffer.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kestrevan {

class PerfCoachStatus;
struct PerfSnapshot;

// The descendant processes over time: a history per pid for the newest eight processes, running
// statistics per name (one aggregate per name and sampling), and CPU shares of the whole machine
// worked out from successive CPU-time readings.
class PerfProcessRecorder {
public:
    static constexpr int kMaxRings = 8;
    static constexpr int kRingCapacity = 720;
    static constexpr int kMaxNames = 16;

    using NameFilter = std::function<bool(const QString &)>;

    // What each sample is taken in: the window's phase, the route and the coach's state.
    struct Context {
        PerfPhase phase = PerfPhase::Focused;
        QString route;
        const PerfCoachStatus *coach = nullptr;
    };

    explicit PerfProcessRecorder(int cores) : m_cores(cores) {}

    // Records one table of descendants taken at `nowMs` and gives the alerts `policy` raised for
    // it, in order. After a failure what was recorded so far stays.
    QList<PerfAlert> record(qint64 nowMs, const QList<ProcessInfoSample> &rows, const Context &context,
                            PerfAlertPolicy &policy);

    // All samples of the per-process histories (picked by the name of each one's newest sample),
    // sorted by time, then pid.
    QList<ProcessSample> mergedSamples(const NameFilter &filter = {}) const;
    // The statistics of the coach's name, when it was seen.
    std::optional<ProcessSnapshot> coachSnapshot() const;

    // CPU shares start afresh: the readings before a sleep gap say nothing about the time after.
    void forgetCpuReadings() { m_cpuTracker.clear(); }
    void clear();

    // The per-name statistics and the core count; with series, the merged histories too.
    void addTo(PerfSnapshot &snapshot, bool includeSeries, const NameFilter &filter) const;

private:
    RingBuffer<ProcessSample> *ringFor(qint64 pid, const QSet<qint64> &alive);
    static ProcessSample aggregate(const QList<ProcessSample> &samples);

    int m_cores;
    std::vector<std::pair<qint64, RingBuffer<ProcessSample>>> m_rings; // by pid, in creation order
    InsertionOrderedMap<ChildProcessStats> m_stats;                    // by bucket name
    ProcessCpuTracker m_cpuTracker;
};

} // namespace kestrevan
