/*
 * Simulates time by keeping the armed timers as entries in an unsorted queue and firing them from
 * whichever call moves the time. schedule() cancels before it adds, so a timer has at most one
 * entry across the queue and the deferred list. advance() and jump() both merge the deferred
 * entries first, then draw due ones through takeDue() and run them through fireEntry(), which
 * marks the firing timer so that schedule() can recognise it.
 */
#include "manual_clock.h"

#include "core/utils/timer.h"

#include <QTimeZone>

#include <algorithm>

namespace kestrevan::test {

ManualClock::ManualClock(QDateTime wallStart)
    // An arbitrary, non-zero epoch, so code cannot mistake "zero" for "never".
    : m_start(std::chrono::hours{1000}), m_now(m_start), m_wallStart(std::move(wallStart))
{
}

ManualClock::~ManualClock()
{
    for (Timer *timer : m_timers)
        rebindToSystemClock(*timer);
}

QDateTime ManualClock::defaultWallStart()
{
    return QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
}

QDateTime ManualClock::wallNow() const
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(m_now - m_start);
    return m_wallStart.addMSecs(ms.count());
}

void ManualClock::schedule(Timer &timer, TimePoint due)
{
    cancel(timer);
    Entry entry{due, m_seq++, &timer};
    // A timer that re-arms itself for the current instant would otherwise be taken again by the
    // loop in advance(), which would never end. Parked here, it waits for the next advance() or
    // jump().
    if (&timer == m_firing && due <= m_now)
        m_deferred.push_back(entry);
    else
        m_queue.push_back(entry);
}

void ManualClock::cancel(Timer &timer)
{
    auto same = [&](const Entry &e) { return e.timer == &timer; };
    std::erase_if(m_queue, same);
    std::erase_if(m_deferred, same);
}

void ManualClock::adopt(Timer &timer)
{
    m_timers.insert(&timer);
}

void ManualClock::release(Timer &timer)
{
    cancel(timer);
    m_timers.erase(&timer);
}

std::optional<ManualClock::Entry> ManualClock::takeDue(TimePoint limit)
{
    auto best = m_queue.end();
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if (it->due > limit)
            continue;
        if (best == m_queue.end() || it->due < best->due || (it->due == best->due && it->seq < best->seq))
            best = it;
    }
    if (best == m_queue.end())
        return std::nullopt;
    Entry entry = *best;
    m_queue.erase(best);
    return entry;
}

void ManualClock::advance(std::chrono::milliseconds d)
{
    const TimePoint target = m_now + d;
    m_queue.insert(m_queue.end(), m_deferred.begin(), m_deferred.end());
    m_deferred.clear();
    while (auto entry = takeDue(target)) {
        // An entry can already be overdue, and max() keeps time from running backwards for it.
        // With a 40 ms repeating timer, advance(100) from 0 fires at 40 and 80, then leaves now at
        // 100.
        m_now = std::max(m_now, entry->due);
        fireEntry(*entry);
    }
    m_now = target;
}

void ManualClock::jump(std::chrono::milliseconds d)
{
    m_now += d;
    m_queue.insert(m_queue.end(), m_deferred.begin(), m_deferred.end());
    m_deferred.clear();
    std::vector<Entry> overdue;
    // All overdue entries are taken before any fires, so a timer re-armed during the loop is not
    // picked up again by this jump.
    while (auto entry = takeDue(m_now))
        overdue.push_back(*entry);
    for (const Entry &entry : overdue) {
        // A timer fired earlier in this loop may have destroyed, stopped or re-armed a later one.
        const bool rearmed = std::any_of(m_queue.begin(), m_queue.end(),
                                         [&](const Entry &e) { return e.timer == entry.timer; });
        // Membership is tested first because a destroyed timer's pointer must not be dereferenced.
        if (!m_timers.contains(entry.timer) || !entry.timer->isActive() || rearmed)
            continue;
        fireEntry(entry);
    }
}

void ManualClock::fireEntry(const Entry &entry)
{
    if (m_firingObserver && entry.timer->isActive())
        m_firingObserver(*entry.timer, m_now);
    m_firing = entry.timer;
    fire(*entry.timer);
    m_firing = nullptr;
}

bool ManualClock::advanceToNextTimer()
{
    const auto due = nextDue();
    if (!due)
        return false;
    // Rounds up, since rounding down could stop short of the timer: one due in 1.2 ms needs
    // advance(2). An overdue or deferred timer gives advance(0), which still fires it.
    advance(std::chrono::ceil<std::chrono::milliseconds>(std::max(*due - m_now, Duration{0})));
    return true;
}

std::optional<Clock::TimePoint> ManualClock::nextDue() const
{
    std::optional<TimePoint> best;
    for (const Entry &e : m_queue)
        if (!best || e.due < *best)
            best = e.due;
    for (const Entry &e : m_deferred)
        if (!best || e.due < *best)
            best = e.due;
    return best;
}

} // namespace kestrevan::test
