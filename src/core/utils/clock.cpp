#include "core/utils/clock.h"

#include "core/utils/timer.h"

#include <atomic>

namespace kestrevan {

namespace {

std::atomic<Clock *> g_clockOverride{nullptr};

} // namespace

// The real clock. Timers on it are backed by Qt's own timers.
class SystemClock final : public Clock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    QDateTime wallNow() const override { return QDateTime::currentDateTimeUtc(); }

protected:
    void schedule(Timer &timer, TimePoint due) override
    {
        using namespace std::chrono;
        const auto wait = std::max<milliseconds>(ceil<milliseconds>(due - now()), milliseconds{0});
        // Short waits are precise, like QTimer::singleShot; long ones may be coalesced.
        const auto type = wait <= seconds{2} ? Qt::PreciseTimer : Qt::CoarseTimer;
        timer.m_basic.start(int(std::min<milliseconds::rep>(wait.count(), INT_MAX)), type, &timer);
    }
    void cancel(Timer &timer) override { timer.m_basic.stop(); }
};

namespace {

SystemClock &systemClock()
{
    static auto *clock = new SystemClock; // never destroyed: timers may outlive static teardown
    return *clock;
}

} // namespace

Clock &Clock::instance()
{
    Clock *override = g_clockOverride.load(std::memory_order_acquire);
    return override ? *override : systemClock();
}

void Clock::setInstanceForTesting(Clock *clock)
{
    g_clockOverride.store(clock, std::memory_order_release);
}

void Clock::fire(Timer &timer)
{
    timer.fire();
}

void Clock::adopt(Timer &) {}

void Clock::release(Timer &timer)
{
    cancel(timer);
}

void Clock::rebindToSystemClock(Timer &timer)
{
    timer.m_active = false;
    timer.m_clock = &systemClock();
}

} // namespace kestrevan
