// The performance monitor's hot paths: each must stay constant time however long the app runs
// (full rings, full name tables, the most boundaries a frame may have to walk).
#include "core/services/performance/perf_monitor.h"
#include "manual_clock.h"

#include <benchmark/benchmark.h>

using namespace kestrevan;

namespace {

PerfMonitor::Options benchOptions(Clock &clock)
{
    PerfMonitor::Options options;
    options.clock = &clock;
    options.residentMemoryMb = [] { return 100.0; };
    options.processTable = [](bool) { return std::nullopt; };
    options.supportDirectory = [] { return QString(); };
    options.cores = 8;
    return options;
}

FrameTiming frame(qint64 vsyncUs)
{
    return FrameTiming{vsyncUs, vsyncUs, vsyncUs + 4000, vsyncUs + 4000, vsyncUs + 9000};
}

} // namespace

// One 60-frame batch against a full frame ring, with eight pending changes of each kind.
static void BM_FrameBatch(benchmark::State &state)
{
    test::ManualClock clock;
    PerfMonitor monitor(benchOptions(clock));
    qint64 vsync = 0;
    for (int i = 0; i < 600; ++i)
        monitor.handleFrameTimings({frame(vsync += 16000)});
    QList<FrameTiming> batch;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 8; ++i) {
            monitor.setRoute(QStringLiteral("/route/r%1").arg(i % 2));
            monitor.setHibernating(i % 2 == 0);
        }
        batch.clear();
        for (int i = 0; i < 60; ++i)
            batch.append(frame(vsync += 16000));
        state.ResumeTiming();
        monitor.handleFrameTimings(batch);
    }
    state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_FrameBatch);

// A request timing once 128 operation names are held.
static void BM_RecordOperation(benchmark::State &state)
{
    test::ManualClock clock;
    PerfMonitor monitor(benchOptions(clock));
    for (int i = 0; i < 128; ++i)
        monitor.recordOperation(QStringLiteral("GET /endpoint/%1").arg(i), 20);
    const QString name = QStringLiteral("GET /endpoint/64");
    for (auto _ : state)
        monitor.recordOperation(name, 35);
}
BENCHMARK(BM_RecordOperation);

// The context of one error report with a full frame ring and cached percentiles.
static void BM_SentryContext(benchmark::State &state)
{
    test::ManualClock clock;
    PerfMonitor monitor(benchOptions(clock));
    qint64 vsync = 0;
    for (int i = 0; i < 600; ++i)
        monitor.handleFrameTimings({frame(vsync += 16000)});
    for (auto _ : state)
        benchmark::DoNotOptimize(monitor.sentryContext());
}
BENCHMARK(BM_SentryContext);

BENCHMARK_MAIN();
