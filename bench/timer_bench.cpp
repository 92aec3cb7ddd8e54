// Cost of arming and firing timers on the manual clock, and of reading the system clock.
#include "core/utils/timer.h"
#include "manual_clock.h"


#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace std::chrono_literals;

static void BM_SystemClockNow(benchmark::State &state)
{
    // The reference is taken once, outside the loop, so only now() is timed.
    const kestrevan::Clock &clock = kestrevan::Clock::instance();
    for (auto _ : state)
        benchmark::DoNotOptimize(clock.now());
}
BENCHMARK(BM_SystemClockNow);

static void BM_ManualClockFiresTimers(benchmark::State &state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        kestrevan::test::ManualClock clock;
        // Declared after the clock, so the timers are destroyed before the clock they were built
        // on.
        std::vector<std::unique_ptr<kestrevan::Timer>> timers;
        int fired = 0;
        for (int i = 0; i < count; ++i) {
            auto timer = std::make_unique<kestrevan::Timer>(clock, nullptr);
            timer->setSingleShot(true);
            QObject::connect(timer.get(), &kestrevan::Timer::timeout, [&fired] { ++fired; });
            // Delays wrap at 1,000: timer 0 is due at 0 ms and timer 999 at 999 ms, so the single
            // 1 s advance passes every deadline.
            timer->start(std::chrono::milliseconds(i % 1000));
            timers.push_back(std::move(timer));
        }
        clock.advance(1s);
        benchmark::DoNotOptimize(fired);
    }
    // Counts one item per timer, so the rate also includes creating, connecting and destroying it.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ManualClockFiresTimers)->Arg(100)->Arg(1000);
