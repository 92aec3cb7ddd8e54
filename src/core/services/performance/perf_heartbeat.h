#pragma once

#include "core/services/performance/perf_types.h"
#include "core/services/performance/ring_buffer.h"

#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class Clock;
struct PerfSnapshot;
class Timer;

// The monitor's heartbeat: a timer on the project clock whose lateness measures how long the main
// thread was blocked, and whose beats read the memory in use and pace the resource samples (about
// every 5 s) and the flush (every minute) by the wall time they add up.
class PerfHeartbeat {
public:
    static constexpr qint64 kResourceSampleMs = 4500;
    static constexpr qint64 kFlushMs = 60000;
    static constexpr int kMaxResourceSamples = 360;

    PerfHeartbeat(Clock &clock, std::function<void()> onBeat);
    ~PerfHeartbeat();

    // --- the timer ---
    // Beats every `periodMs` from `nowMs` on; nothing when already beating at that period. A timer
    // replaced at another period passes on the time since its last beat.
    void arm(qint64 periodMs, qint64 nowMs);
    void disarm();
    bool isArmed() const { return bool(m_timer); }
    qint64 periodMs() const { return m_periodMs; } // 0 while disarmed
    qint64 lastBeatMs() const { return m_lastBeatMs; }
    // Counting starts again at `nowMs`, with no time towards the next resource sample.
    void restartAt(qint64 nowMs);
    // A beat, or a time skipped over, at `nowMs`: gives the ms since the previous one.
    qint64 beatAt(qint64 nowMs);

    // --- what a beat measured ---
    // A beat `elapsedMs` after the previous one, due after `expectedMs`, that came `thresholdMs`
    // or more late is a stall: counted, and its length given.
    std::optional<double> noteStall(qint64 elapsedMs, qint64 expectedMs, qint64 thresholdMs);
    // A reading of the memory in use; readings of 0 or less are ignored (false).
    bool noteMemory(double residentMb);

    struct Due {
        bool resourceSample = false; // taken already; the process table is due too
        bool flush = false;
    };
    // Adds a beat's wall time; a resource sample that falls due is taken at once, in `phase`.
    Due accumulate(qint64 elapsedMs, qint64 nowMs, PerfPhase phase);
    // The time towards the next resource sample starts over.
    void restartResourceWait() { m_resourceAccumMs = 0; }

    qint64 stalls() const { return m_stalls; }
    double worstStallMs() const { return m_worstStallMs; }
    double residentMb() const { return m_residentMb; }
    double residentMaxMb() const { return m_residentMaxMb; }

    // Forgets the stalls, the samples and the time added up; the maximum memory restarts from the
    // last reading.
    void clear();

    // The stalls and memory figures; with series, the resource samples too.
    void addTo(PerfSnapshot &snapshot, bool includeSeries) const;

private:
    void carry(qint64 ms);

    Clock &m_clock;
    std::function<void()> m_onBeat;
    std::unique_ptr<Timer> m_timer;
    qint64 m_periodMs = 0;
    qint64 m_lastBeatMs = 0;
    qint64 m_resourceAccumMs = 0;
    qint64 m_flushAccumMs = 0;

    qint64 m_stalls = 0;
    double m_worstStallMs = 0;
    double m_residentMb = 0;
    double m_residentMaxMb = 0;
    RingBuffer<ResourceSample> m_resources{kMaxResourceSamples};
};

} // namespace kestrevan
