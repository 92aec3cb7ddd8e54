#pragma once

#include <QDateTime>

#include <chrono>

namespace kestrevan {

class Timer;

// The one source of time. Every clock read and every timer goes through it, so tests can swap
// in a manual clock and move time by hand instead of sleeping.
class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    virtual ~Clock() = default;

    // Monotonic time, for intervals and deadlines.
    virtual TimePoint now() const = 0;
    // Wall-clock time in UTC, for timestamps shown or stored.
    virtual QDateTime wallNow() const = 0;

    // The process-wide clock: the system clock unless a test installed another.
    static Clock &instance();
    // Test hook: installs `clock` (not owned) as the process-wide clock; nullptr restores the
    // system clock. Timers keep the clock that was current when they were created.
    static void setInstanceForTesting(Clock *clock);

protected:
    friend class Timer;
    // Arms `timer` to fire at `due`; re-arming replaces the previous due time.
    virtual void schedule(Timer &timer, TimePoint due) = 0;
    virtual void cancel(Timer &timer) = 0;
    // A timer is created on this clock / is being destroyed.
    virtual void adopt(Timer &timer);
    virtual void release(Timer &timer);

    // Lets clock implementations deliver a due timer.
    static void fire(Timer &timer);
    // For a clock that goes away before its timers: they fall back, stopped, to the system clock.
    static void rebindToSystemClock(Timer &timer);
};

// Measures an interval on a clock, like QElapsedTimer.
class Stopwatch {
public:
    explicit Stopwatch(const Clock &clock = Clock::instance()) : m_clock(&clock), m_start(clock.now()) {}

    void restart() { m_start = m_clock->now(); }
    Clock::Duration elapsed() const { return m_clock->now() - m_start; }
    std::chrono::milliseconds elapsedMs() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed());
    }

private:
    const Clock *m_clock;
    Clock::TimePoint m_start;
};

} // namespace kestrevan
