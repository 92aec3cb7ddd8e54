/*
 * Pins down how Timer behaves on a clock that moves only when told to. advance() walks through the
 * due times in order and runs the callbacks on the way, while jump() moves in one leap like a
 * wake-up from sleep. The tests arm timers, move the clock and check the results straight away, so
 * callbacks must have run by the time either call returns.
 */
#include "core/utils/timer.h"
#include "manual_clock.h"

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using kestrevan::Timer;
using kestrevan::test::ManualClock;

namespace {

// Logs the name of each callback with the clock time at which it ran, counted from the recorder's
// construction.
struct Recorder {
    explicit Recorder(ManualClock &c) : clock(c), start(c.now()) {}

    ManualClock &clock;
    ManualClock::TimePoint start;
    std::vector<std::pair<std::string, std::chrono::milliseconds>> fired;

    // The returned callback captures this, so the recorder must stay in place and outlive the
    // timers that use it.
    std::function<void()> note(std::string name)
    {
        return [this, name] {
            fired.emplace_back(name, std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start));
        };
    }
};

} // namespace

TEST(ManualClock, FiresTimersInDueOrderAtTheirDueTimes)
{
    ManualClock clock;
    QObject context;
    Recorder rec(clock);
    Timer::singleShot(clock, 300ms, &context, rec.note("c"));
    Timer::singleShot(clock, 100ms, &context, rec.note("a"));
    Timer::singleShot(clock, 200ms, &context, rec.note("b1"));
    Timer::singleShot(clock, 200ms, &context, rec.note("b2")); // same time: armed order

    clock.advance(199ms);
    ASSERT_EQ(rec.fired.size(), 1u);
    // Moves the clock from 199 ms to 1199 ms. The callbacks must still see 200 ms and 300 ms,
    // their own due times, and not the end of the advance.
    clock.advance(1000ms);

    const decltype(rec.fired) expected{{"a", 100ms}, {"b1", 200ms}, {"b2", 200ms}, {"c", 300ms}};
    EXPECT_EQ(rec.fired, expected);
    EXPECT_EQ(clock.now() - rec.start, 1199ms);
}

TEST(ManualClock, TimerArmedWhileFiringFiresInTheSameAdvanceWhenDue)
{
    ManualClock clock;
    QObject context;
    Recorder rec(clock);
    // "chained" is due at 100 + 50 = 150 ms, inside the 200 ms advance, so it fires in the same
    // call. "late" is due at 600 ms and stays pending.
    Timer::singleShot(clock, 100ms, &context, [&] {
        rec.note("first")();
        Timer::singleShot(clock, 50ms, &context, rec.note("chained"));
        Timer::singleShot(clock, 500ms, &context, rec.note("late"));
    });
    clock.advance(200ms);
    const decltype(rec.fired) expected{{"first", 100ms}, {"chained", 150ms}};
    EXPECT_EQ(rec.fired, expected);
    EXPECT_EQ(clock.pendingTimers(), 1);
}

TEST(ManualClock, PeriodicTimerKeepsAFixedRateAndStopsFromItsSlot)
{
    ManualClock clock;
    Timer timer(clock, nullptr);
    int ticks = 0;
    QObject::connect(&timer, &Timer::timeout, [&] {
        if (++ticks == 5)
            timer.stop();
    });
    timer.start(1000ms);
    // Ticks fall at 1000, 2000 and 3000 ms; the next is due at 4000 ms, hence 500 ms remaining.
    // The 10 s advance then delivers ticks four and five, and the stop inside the fifth ends the
    // series.
    clock.advance(3500ms);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(timer.remaining(), 500ms);
    clock.advance(10s);
    EXPECT_EQ(ticks, 5);
    EXPECT_FALSE(timer.isActive());
}

TEST(ManualClock, JumpFiresEachOverdueTimerOnceLikeAWakeUp)
{
    ManualClock clock;
    Timer periodic(clock, nullptr);
    int ticks = 0;
    QObject::connect(&periodic, &Timer::timeout, [&] { ++ticks; });
    periodic.start(1000ms);

    // Thirty periods pass but one tick is delivered; advance() would deliver each of them.
    clock.jump(30s);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(periodic.remaining(), 1000ms); // re-armed from the wake-up time
    EXPECT_EQ(clock.wallNow(), ManualClock::defaultWallStart().addSecs(30));
}

TEST(ManualClock, StoppedOrDestroyedTimersNeverFire)
{
    ManualClock clock;
    int fired = 0;
    Timer stopped(clock, nullptr);
    QObject::connect(&stopped, &Timer::timeout, [&] { ++fired; });
    stopped.start(10ms);
    stopped.stop();
    {
        // The context dies at the end of this block, before the 10 ms are up, which must cancel
        // the single shot and take it off the pending list.
        auto context = std::make_unique<QObject>();
        Timer::singleShot(clock, 10ms, context.get(), [&] { ++fired; });
    }
    clock.advance(1s);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(ManualClock, ZeroIntervalPeriodicTimerFiresOncePerAdvance)
{
    ManualClock clock;
    Timer timer(clock, nullptr);
    int ticks = 0;
    QObject::connect(&timer, &Timer::timeout, [&] { ++ticks; });
    // A zero interval is due again as soon as it fires. One tick per advance keeps advance() from
    // looping forever.
    timer.start(0ms);
    clock.advance(0ms);
    clock.advance(0ms);
    EXPECT_EQ(ticks, 2);
}

TEST(ManualClock, TimersOutlivingTheClockFallBackStopped)
{
    auto clock = std::make_unique<ManualClock>();
    Timer timer(*clock, nullptr);
    timer.start(10ms);
    clock.reset();
    EXPECT_FALSE(timer.isActive());
    timer.stop(); // no use of the dead clock
}
