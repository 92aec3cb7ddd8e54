/*
 * Folds memory samples, frame timings and uploads into running counts, averages and maxima that
 * stay empty until a first value arrives.
 */
#include "core/services/analytics/session_metrics.h"

#include <algorithm>

namespace kestrevan {

void SessionMetrics::addMemorySample(double megabytes)
{
    // Only the list stops at 60 samples; the average and maximum keep counting.
    if (m_listedSamples.size() < kListedMemorySamples)
        m_listedSamples.append(megabytes);
    ++m_memoryCount;
    m_memorySum += megabytes;
    m_memoryMax = m_memoryMax ? std::max(*m_memoryMax, megabytes) : megabytes;
}

std::optional<double> SessionMetrics::memoryAverage() const
{
    return m_memoryCount > 0 ? std::optional<double>(m_memorySum / m_memoryCount) : std::nullopt;
}

void SessionMetrics::addFrames(const QList<FrameTiming> &frames)
{
    for (const FrameTiming &frame : frames) {
        const qint64 total = frame.totalUs();
        if (total < 1)
            continue;
        ++m_frameCount;
        const double rate = 1000000.0 / double(total);
        m_fpsSum += rate;
        // This is the mean of per-frame rates: frames of 10000 and 20000 µs give (100 + 50) / 2 =
        // 75.
        m_fpsAverage = m_fpsSum / m_frameCount;
        m_fpsMax = m_fpsMax ? std::max(*m_fpsMax, rate) : rate;

        const double cost = double(frame.buildUs() + frame.rasterUs()) / kFrameBudgetMicros * 100.0;
        // Needs the count already raised: 50 then 100 gives (50 * 1 + 100) / 2 = 75.
        m_costAverage = m_costAverage ? (*m_costAverage * (m_frameCount - 1) + cost) / m_frameCount : cost;
        m_costMax = m_costMax ? std::max(*m_costMax, cost) : cost;
    }
}

void SessionMetrics::addUpload(qint64 bytes, std::chrono::milliseconds elapsed)
{
    const double megabits = double(bytes) * 8.0 / 1000000.0;
    // The 1 ms floor prevents a division by zero.
    const double seconds = double(std::max<qint64>(elapsed.count(), 1)) / 1000.0;
    ++m_uploadCount;
    m_uploadSum += megabits / seconds;
    m_uploadAverage = m_uploadSum / m_uploadCount;
}

} // namespace kestrevan
