/*
 * Merges the coach's raw process samples by time stamp and cuts them to the newest hour. The CPU
 * and memory series may differ in length, since a point without a figure is left out of that
 * series alone.
 */
#include "presentation/screens/performance_monitor/sections/coach_trend.h"

#include <QMap>

#include <optional>

namespace kestrevan::perf_monitor {

namespace {

struct CoachTrendPoint {
    std::optional<double> cpu;
    std::optional<double> memory;
    bool live = false;
};

// An absent value adds nothing, so a sum stays empty until a real figure arrives: none, 12 and 5
// give 17.
void coachTrendAdd(std::optional<double> &sum, const std::optional<double> &value)
{
    if (value)
        sum = sum.value_or(0.0) + *value;
}

} // namespace

CoachTrend CoachTrend::from(const QList<ProcessSample> &samples)
{
    // Keyed by time stamp: merges the coach processes of one sampling and sorts oldest first.
    QMap<qint64, CoachTrendPoint> points;
    for (const ProcessSample &sample : samples) {
        if (!ProcessSnapshot::isCoachName(sample.name))
            continue;
        CoachTrendPoint &point = points[sample.timeMs];
        coachTrendAdd(point.cpu, sample.cpuPct);
        coachTrendAdd(point.memory, sample.residentMb);
        point.live = point.live || sample.coachLive;
    }
    CoachTrend trend;
    if (points.isEmpty())
        return trend;
    // The window counts back from the newest coach sample, not from the present time: a last key
    // of 5000000 keeps points from 1400000 on, that one included.
    const qint64 oldest = points.lastKey() - kWindowMs;
    for (auto it = points.lowerBound(oldest); it != points.cend(); ++it) {
        if (it->cpu) {
            trend.cpu.append(*it->cpu);
            trend.cpuLive.append(it->live);
        }
        if (it->memory) {
            trend.memory.append(*it->memory);
            trend.memoryLive.append(it->live);
        }
    }
    return trend;
}

} // namespace kestrevan::perf_monitor
