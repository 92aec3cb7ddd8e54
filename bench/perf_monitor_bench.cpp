// The performance monitor's hot paths: each must stay constant time however long the app runs
// (full rings, full name tables, the most boundaries a frame may have to walk).
#include "core/services/performance/perf_monitor.h"
#include "manual_clock.h"
#include "presentation/screens/performance_monitor/performance_monitor_screen.h"
#include "root/views/app_view_services.h"

#include <QCoreApplication>
#include <QEvent>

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

// The monitor screen's snapshot, taken every second, and the flush's summary, once every ring and
// table is full: both copy only bounded lists.
static void fillEverything(PerfMonitor &monitor)
{
    qint64 vsync = 0;
    for (int i = 0; i < 600; ++i)
        monitor.handleFrameTimings({frame(vsync += 16000)});
    for (int i = 0; i < 200; ++i)
        monitor.mark(QStringLiteral("mark %1").arg(i));
    for (int i = 0; i < 360; ++i)
        monitor.handleTick(4500, 5000, 100 + i);
    for (int i = 0; i < 128; ++i)
        monitor.recordOperation(QStringLiteral("GET /endpoint/%1").arg(i), 20 + i);
    for (int t = 0; t < 720; ++t) {
        QList<ProcessInfoSample> rows;
        for (int pid = 1; pid <= 8; ++pid)
            rows.append(ProcessInfoSample{pid, 0, QStringLiteral("proc %1").arg(pid), 50.0, 10.0, std::nullopt, 4, 8});
        monitor.recordProcessRows(t * 5000, rows);
    }
}

static void BM_Snapshot(benchmark::State &state)
{
    test::ManualClock clock;
    PerfMonitor monitor(benchOptions(clock));
    fillEverything(monitor);
    for (auto _ : state)
        benchmark::DoNotOptimize(monitor.snapshot(true, &ProcessSnapshot::isCoachName));
}
BENCHMARK(BM_Snapshot);

// One refresh of the monitor screen over the same full monitor: the snapshot, every section
// updated and the page laid out, offscreen. Between refreshes a second passes, a frame batch and a
// slow request are recorded, so the tiles, operations and events change as they do live.
static void BM_MonitorScreenRefresh(benchmark::State &state)
{
    AppViewServices views; // the views' process-wide helpers, as the composition root installs them
    test::ManualClock clock;
    PerfMonitor monitor(benchOptions(clock));
    fillEverything(monitor);
    PerformanceMonitorServices services;
    services.monitor = &monitor;
    services.clock = &clock;
    services.coachSamples = [] { return QtFuture::makeReadyFuture(QList<FlightRecorderSample>()); };
    PerformanceMonitorScreen screen(std::move(services));
    screen.resize(1440, 900);
    screen.show();
    screen.togglePaused(); // only the refreshes below, none from the screen's own timer
    QCoreApplication::processEvents();
    int request = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clock.advance(std::chrono::milliseconds(1000));
        QList<FrameTiming> batch;
        const qint64 now = monitor.clockUs();
        for (int i = 0; i < 60; ++i)
            batch.append(frame(now - 1'000'000 + i * 16000));
        monitor.handleFrameTimings(batch);
        monitor.recordOperation(QStringLiteral("GET /endpoint/%1").arg(request++ % 128), 600);
        state.ResumeTiming();
        screen.refresh();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}
BENCHMARK(BM_MonitorScreenRefresh)->Unit(benchmark::kMillisecond);

static void BM_SummaryJson(benchmark::State &state)
{
    test::ManualClock clock;
    PerfMonitor monitor(benchOptions(clock));
    fillEverything(monitor);
    for (auto _ : state)
        benchmark::DoNotOptimize(monitor.summaryJson().toJson());
}
BENCHMARK(BM_SummaryJson);

// The export's pretty encoding of a full report, which runs on a worker.
static void BM_ExportEncoding(benchmark::State &state)
{
    test::ManualClock clock;
    PerfMonitor monitor(benchOptions(clock));
    fillEverything(monitor);
    const OrderedJsonObject report = monitor.snapshot().toJson();
    for (auto _ : state)
        benchmark::DoNotOptimize(report.toPrettyJson());
}
BENCHMARK(BM_ExportEncoding);
