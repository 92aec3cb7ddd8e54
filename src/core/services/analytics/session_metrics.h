#pragma once

#include "core/services/performance/frame_timing.h"

#include <QList>

#include <chrono>
#include <optional>

namespace kestrevan {

// The session measurements analytics events carry: process memory, frame rate and cost, upload
// speed. Bounded: it keeps only the session's first memory samples (the ones events list) and
// running sums, never a per-frame or per-event history.
class SessionMetrics {
public:
    static constexpr int kListedMemorySamples = 60;
    static constexpr double kFrameBudgetMicros = 16666; // one frame at 60 Hz

    void addMemorySample(double megabytes);
    // The session's first samples, oldest first, at most kListedMemorySamples.
    const QList<double> &listedMemorySamples() const { return m_listedSamples; }
    int memorySampleCount() const { return m_memoryCount; }
    std::optional<double> memoryAverage() const;
    std::optional<double> memoryMax() const { return m_memoryMax; }

    // Frames with a total time below 1 µs are skipped.
    void addFrames(const QList<FrameTiming> &frames);
    int frameCount() const { return m_frameCount; }
    std::optional<double> frameRateAverage() const { return m_fpsAverage; }
    std::optional<double> frameRateMax() const { return m_fpsMax; }
    std::optional<double> frameCostAverage() const { return m_costAverage; }
    std::optional<double> frameCostMax() const { return m_costMax; }

    // One answered upload of `bytes` that took `elapsed`; speed in megabits per second.
    void addUpload(qint64 bytes, std::chrono::milliseconds elapsed);
    int uploadCount() const { return m_uploadCount; }
    std::optional<double> uploadSpeedAverage() const { return m_uploadAverage; }

    void reset() { *this = SessionMetrics(); }

private:
    QList<double> m_listedSamples;
    int m_memoryCount = 0;
    double m_memorySum = 0;
    std::optional<double> m_memoryMax;

    int m_frameCount = 0;
    double m_fpsSum = 0;
    std::optional<double> m_fpsAverage;
    std::optional<double> m_fpsMax;
    std::optional<double> m_costAverage;
    std::optional<double> m_costMax;

    int m_uploadCount = 0;
    double m_uploadSum = 0;
    std::optional<double> m_uploadAverage;
};

} // namespace kestrevan
