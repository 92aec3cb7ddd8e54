#pragma once

#include <QtGlobal>

#include <algorithm>

namespace kestrevan {

// A recorded frame: the time (monitor ms) its batch was handled, its frame-clock start, and its
// durations.
struct FrameSample {
    qint64 timeMs = 0;
    qint64 vsyncUs = 0;
    double buildMs = 0;
    double rasterMs = 0;
    double totalMs = 0;

    double workMs() const { return std::max(buildMs, rasterMs); }
};

enum class FrameClass {
    Smooth,
    Jank,
    Severe,
    Freeze,
};

// Budgets: freeze at 100 ms of work or a 500 ms span, severe at 33.4 ms, jank above 16.7 ms.
inline FrameClass classifyFrame(double workMs, double totalMs)
{
    if (workMs >= 100.0 || totalMs >= 500.0)
        return FrameClass::Freeze;
    if (workMs >= 33.4)
        return FrameClass::Severe;
    if (workMs > 16.7)
        return FrameClass::Jank;
    return FrameClass::Smooth;
}

inline FrameClass classifyFrame(const FrameSample &sample)
{
    return classifyFrame(sample.workMs(), sample.totalMs);
}

// Frames over budget, by class.
struct FrameClassCounts {
    qint64 jank = 0;
    qint64 severe = 0;
    qint64 freeze = 0;

    // Smooth frames are not counted.
    void add(FrameClass frameClass)
    {
        switch (frameClass) {
        case FrameClass::Jank:
            ++jank;
            break;
        case FrameClass::Severe:
            ++severe;
            break;
        case FrameClass::Freeze:
            ++freeze;
            break;
        case FrameClass::Smooth:
            break;
        }
    }
    qint64 total() const { return jank + severe + freeze; }
};

} // namespace kestrevan
