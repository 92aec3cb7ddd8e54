#pragma once

#include "core/services/performance/frame_sample.h"
#include "core/services/performance/perf_types.h"
#include "core/services/performance/perf_value_map.h"
#include "core/services/performance/ring_buffer.h"

#include <QString>

#include <array>
#include <deque>
#include <utility>

namespace kestrevan {

struct PerfSnapshot;

// Recent frame-time percentiles over the frame ring, in ms.
struct FramePercentiles {
    double buildP95 = 0;
    double totalP50 = 0;
    double totalP95 = 0;
    double rasterP95 = 0;
    double workP95 = 0;
};

// The frames the UI layer reported: the newest 600, counters by class and by phase, and what drove
// the frames rendered while the window was not focused (the animation ticker, a rebuild, the
// periodic timers that ticked). Attribution to phase and route is the caller's: it passes the
// phase each frame began in.
class PerfFrameRecorder {
public:
    static constexpr int kMaxFrames = 600;
    static constexpr qint64 kUnfocusedWindowMs = 60000;
    static constexpr int kMaxFrameTimes = 600;
    static constexpr int kMaxFrameSourceNotes = 64;

    // What one recorded frame amounts to.
    struct Recorded {
        FrameClass frameClass = FrameClass::Smooth;
        // Unfocused frames within the last minute, this one included; 0 for a focused frame.
        int unfocusedLastMinute = 0;
    };

    // Counts a frame handled at `nowMs` that began in `phase`.
    Recorded add(const FrameSample &sample, PerfPhase phase, bool hibernating, qint64 nowMs);
    // An unfocused frame was driven by the animation ticker (`ticker`) or by a rebuild.
    void noteDriver(bool ticker, qint64 nowMs);
    // A periodic timer ticked while the window was not focused.
    void noteSource(const QString &label, qint64 nowMs);

    // What drove the unfocused frames of the minute before `nowMs`; forgets older notes.
    PerfValueMap unfocusedAttribution(qint64 nowMs);
    // Computed once per frame count.
    const FramePercentiles &percentiles();

    // Frames per second over the newest 2 s of `frames` (oldest first); 0 when the newest frame is
    // more than 2 s old.
    template <typename Frames> static double recentFps(const Frames &frames, qint64 nowMs);
    double recentFps(qint64 nowMs) const { return recentFps(m_frames, nowMs); }

    qint64 overBudgetFrames() const { return m_overBudget.total(); }
    qint64 unfocusedFrames() const { return m_unfocused; }

    void clear();

    // Sets the counters and each phase's frames (the phases must be listed already); with series,
    // the frame list and the percentiles too. The recent rate is taken from the list in `snapshot`.
    void addTo(PerfSnapshot &snapshot, bool includeSeries, qint64 nowMs);

private:
    RingBuffer<FrameSample> m_frames{kMaxFrames};

    qint64 m_count = 0;
    FrameClassCounts m_overBudget;
    qint64 m_unfocused = 0;
    qint64 m_hidden = 0;
    qint64 m_hibernating = 0;
    std::array<qint64, kPerfPhaseCount> m_phaseFrames{};

    FramePercentiles m_percentiles;
    qint64 m_percentilesAtCount = -1;

    std::deque<qint64> m_unfocusedTimes;
    std::deque<qint64> m_tickerTimes;
    std::deque<qint64> m_rebuildTimes;
    std::deque<std::pair<qint64, QString>> m_sourceNotes;
};

template <typename Frames> double PerfFrameRecorder::recentFps(const Frames &frames, qint64 nowMs)
{
    if (frames.isEmpty())
        return 0;
    const FrameSample &newest = frames.last();
    if (newest.timeMs < nowMs - 2000)
        return 0;
    qint64 count = 0;
    if (newest.vsyncUs != 0) {
        const qint64 from = newest.vsyncUs - 2000000;
        for (const FrameSample &frame : frames)
            if (frame.vsyncUs >= from)
                ++count;
    } else {
        for (const FrameSample &frame : frames)
            if (frame.timeMs >= nowMs - 2000)
                ++count;
    }
    return double(count) / 2.0;
}

} // namespace kestrevan
