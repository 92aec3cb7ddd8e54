#pragma once

#include "core/services/performance/child_process_stats.h"

#include <QList>

namespace kestrevan::perf_monitor {

// The coach's CPU and memory over the last hour, one point per sampling (several coach processes
// sampled together are summed), each with whether a match was live then.
struct CoachTrend {
    static constexpr qint64 kWindowMs = 3600000;

    QList<double> cpu;
    QList<bool> cpuLive;
    QList<double> memory;
    QList<bool> memoryLive;

    bool isEmpty() const { return cpu.isEmpty() && memory.isEmpty(); }

    // From the monitor's process samples (any order); the samples of other processes are skipped.
    static CoachTrend from(const QList<ProcessSample> &samples);

    friend bool operator==(const CoachTrend &, const CoachTrend &) = default;
};

} // namespace kestrevan::perf_monitor
