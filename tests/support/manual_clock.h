#pragma once

#include "core/utils/clock.h"

#include <QDateTime>

#include <chrono>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

namespace kestrevan::test {

// A clock that moves only when told to. Timers on it fire inside advance()/jump(), in due
// order (ties in the order they were armed), with now() equal to their due time while they run.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime wallStart = defaultWallStart());
    ~ManualClock() override;

    TimePoint now() const override { return m_now; }
    QDateTime wallNow() const override;

    // Moves time forward by `d`, firing every timer that falls due on the way, including timers
    // armed by those that fire.
    void advance(std::chrono::milliseconds d);
    // Moves time forward by `d` at once, like a suspended machine waking up: each overdue timer
    // fires once, afterwards.
    void jump(std::chrono::milliseconds d);
    // Advances to the next due timer and fires it (and any due at the same time); false when none.
    bool advanceToNextTimer();

    std::optional<TimePoint> nextDue() const;
    int pendingTimers() const { return int(m_queue.size()); }

    // Told of every firing, just before the timer fires (for tests that count firings); empty: none.
    void setFiringObserver(std::function<void(const Timer &timer, TimePoint at)> observer)
    {
        m_firingObserver = std::move(observer);
    }

    static QDateTime defaultWallStart();

protected:
    void schedule(Timer &timer, TimePoint due) override;
    void cancel(Timer &timer) override;
    void adopt(Timer &timer) override;
    void release(Timer &timer) override;

private:
    struct Entry {
        TimePoint due;
        quint64 seq;
        Timer *timer;
    };
    std::optional<Entry> takeDue(TimePoint limit);
    void fireEntry(const Entry &entry);

    TimePoint m_start;
    TimePoint m_now;
    QDateTime m_wallStart;
    quint64 m_seq = 0;
    std::vector<Entry> m_queue;
    std::unordered_set<Timer *> m_timers;
    Timer *m_firing = nullptr;
    std::vector<Entry> m_deferred; // zero-interval timers re-armed while firing: next advance
    std::function<void(const Timer &, TimePoint)> m_firingObserver;
};

// Installs a clock as the process-wide one for the lifetime of this object.
class ScopedClockOverride {
public:
    explicit ScopedClockOverride(Clock &clock) { Clock::setInstanceForTesting(&clock); }
    ~ScopedClockOverride() { Clock::setInstanceForTesting(nullptr); }
    ScopedClockOverride(const ScopedClockOverride &) = delete;
    ScopedClockOverride &operator=(const ScopedClockOverride &) = delete;
};

} // namespace kestrevan::test
