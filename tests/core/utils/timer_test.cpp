#include "core/utils/timer.h"
#include "manual_clock.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using kestrevan::Clock;
using kestrevan::Stopwatch;
using kestrevan::Timer;
using kestrevan::test::ManualClock;
using kestrevan::test::ScopedClockOverride;

TEST(Timer, RunsOnTheSystemClock)
{
    QObject context;
    bool fired = false;
    Timer::singleShot(1ms, &context, [&] { fired = true; });
    EXPECT_TRUE(kestrevan::test::waitUntil([&] { return fired; }));
}

TEST(Timer, NewTimersAndStopwatchesUseTheInstalledClock)
{
    ManualClock manual;
    ScopedClockOverride override(manual);
    EXPECT_EQ(&Clock::instance(), &manual);

    Stopwatch watch;
    QObject context;
    bool fired = false;
    Timer::singleShot(30s, &context, [&] { fired = true; });
    manual.advance(29s);
    EXPECT_FALSE(fired);
    manual.advance(1s);
    EXPECT_TRUE(fired);
    EXPECT_EQ(watch.elapsedMs(), 30s);
}

TEST(Timer, RestartingMovesTheDueTime)
{
    ManualClock clock;
    Timer timer(clock, nullptr);
    timer.setSingleShot(true);
    int fired = 0;
    QObject::connect(&timer, &Timer::timeout, [&] { ++fired; });
    timer.start(100ms);
    clock.advance(80ms);
    timer.start(); // same interval, from now
    clock.advance(80ms);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(timer.remaining(), 20ms);
    clock.advance(20ms);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer.isActive());
}
