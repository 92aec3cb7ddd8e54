// The live performance monitor over a synthetic snapshot: coach processes, amber and red figures,
// both trends and the coach's self-report; and the screen when the monitor gave nothing.
#include "../gallery_registry.h"

#include "presentation/screens/performance_monitor/performance_monitor_screen.h"

#include <QtMath>

#include <stdexcept>

namespace kestrevan::gallery {
namespace {

// Puts PerformanceMonitorScreen over invented data and registers it twice: once with figures, once
// with a snapshot source that throws. The screen gets its data through two callables in
// PerformanceMonitorServices, one for the snapshot and one for the coach's own samples, so no real
// process is measured here. perfGallerySnapshot fills one PerfSnapshot from constants and plain
// sine and cosine curves, using perfGalleryProcess for the process rows, so each run gives the
// same figures. Several numbers appear in more than one place and have to be changed together.
ProcessSnapshot perfGalleryProcess(const QString &name, qint64 pid, double rss, double peak, double cpu,
                                   std::optional<double> live, std::optional<double> idle, int threads, qint64 restarts)
{
    ProcessSnapshot p;
    p.name = name;
    p.pid = pid;
    p.rssMb = rss;
    p.rssMaxMb = peak;
    p.cpuPct = cpu;
    p.cpuLivePct = live;
    p.cpuIdlePct = idle;
    p.threads = threads;
    p.restarts = restarts;
    return p;
}

PerfSnapshot perfGallerySnapshot()
{
    PerfSnapshot s;
    s.uptimeMs = 5'423'000;
    s.phase = PerfPhase::Focused;
    s.route = QStringLiteral("/performance-monitor");
    s.cores = 8;
    s.totalFrames = 48'210;
    s.jank = 4'120;
    s.severe = 610;
    s.freeze = 12;
    s.unfocusedFrames = 1'840;
    s.unfocusedFramesLastMinute = 312;
    s.recentFps = 58.7;
    s.recentP50Ms = 7.9;
    s.recentP95Ms = 21.4;
    s.recentBuildP95Ms = 18.2;
    s.recentRasterP95Ms = 9.6;
    s.recentWorkP95Ms = 18.2;
    s.stalls = 3;
    s.worstStallMs = 2140;
    s.rssMb = 1612;
    s.rssMaxMb = 1740;
    // The three durations add up to uptimeMs: 3'900'000 + 1'200'000 + 323'000 = 5'423'000. The
    // 1'840 of the second row repeats unfocusedFrames.
    s.phases = {{PerfPhase::Focused, 3'900'000, 221'000},
                {PerfPhase::UnfocusedVisible, 1'200'000, 1'840},
                {PerfPhase::Hidden, 323'000, 0}};
    // The values are positional. Across the three routes the figures before the worst stall add up
    // to `stalls` (2 + 1 + 0 = 3), and the 2140 here is the same figure as worstStallMs, so totals
    // and rows agree.
    RouteSnapshot profile{QStringLiteral("/performance-profile"), 21'000, 2'600, 410, 9, 140, 11, 7, 2, 2140, 1'900'000, 128};
    RouteSnapshot goals{QStringLiteral("/goals"), 12'000, 1'300, 180, 3, 60, 9, 6, 1, 640, 1'200'000, 41.5};
    RouteSnapshot settings{QStringLiteral("/settings"), 6'000, 90, 0, 0, 20, 5, 4, 0, 0, 600'000, 14.2};
    s.routes = {profile, goals, settings};
    s.operations = {{QStringLiteral("GET /player/stats"), 42, 3, 180, 160, 420, 910, 200},
                    {QStringLiteral("GET /goals"), 18, 0, 60, 55, 95, 130, 60},
                    {QStringLiteral("coach start"), 2, 0, 2400, 2300, 2600, 2600, 2600}};
    s.marks = {{QStringLiteral("main"), 0},
               {QStringLiteral("store open"), 142},
               {QStringLiteral("first frame"), 611},
               {QStringLiteral("providers ready"), 1204}};
    const QList<PerfEventKind> kinds{PerfEventKind::Route, PerfEventKind::Stall, PerfEventKind::Phase,
                                     PerfEventKind::Freeze, PerfEventKind::Alert, PerfEventKind::Operation};
    // Twelve events over six kinds give each kind twice: i = 0 and i = 6 are both Route. The last
    // one falls at 60'000 + 11 * 97'000 = 1'127'000, still inside the uptime.
    for (int i = 0; i < 12; ++i)
        s.events.append({qint64(60'000 + i * 97'000), kinds.at(i % kinds.size()), QStringLiteral("/performance-profile"),
                         QStringLiteral("event %1 of the session").arg(i + 1), std::nullopt});
    // The first figure swings between 1 and 11, with spikes added on top: 24 at each 31st sample
    // and 11 at each 17th. At i = 0 both apply, which gives the highest value, 6 + 0 + 24 + 11 =
    // 41. The second figure stays between 2 and 6.
    for (int i = 0; i < 120; ++i)
        s.frameSamples.append({qint64(i) * 16'000, 0, 6 + 5 * std::sin(i / 7.0) + (i % 31 == 0 ? 24 : 0) + (i % 17 == 0 ? 11 : 0),
                               4 + 2 * std::cos(i / 5.0)});
    // A slow climb with a ripple of at most 20: it starts at 1500 and ends near 1610 at i = 59,
    // close to the rssMb of 1612 above.
    for (int i = 0; i < 60; ++i)
        s.resourceSamples.append({qint64(i) * 60'000, 1500 + 2.0 * i + 20 * std::sin(i / 6.0)});
    s.alerts = {QStringLiteral("unfocused_frames"), QStringLiteral("main_thread_stall")};
    s.processes = {perfGalleryProcess(QStringLiteral("python3"), 5120, 80, 96, 0.2, std::nullopt, 0.1, 3, 0),
                   perfGalleryProcess(QStringLiteral("Kestrevan Coach"), 4242, 2480, 3120, 14.2, 22.5, 7.1, 38, 1),
                   perfGalleryProcess(QStringLiteral("Kestrevan Coach (tts)"), 4250, 310, 420, 0.8, 2.1, 0.3, 9, 0)};
    for (int i = 0; i < 120; ++i) {
        // Samples 30 to 84 are the live stretch, from 900'000 to 2'520'000 on the time axis.
        // Inside it the CPU base jumps from 5 to 18 and the memory base from 2100 to 2480, so both
        // trends show a step: about 4.3 % at i = 29 and 16.4 % at i = 30.
        const bool live = i >= 30 && i < 85;
        ProcessSample sample;
        sample.timeMs = qint64(i) * 30'000;
        sample.name = QStringLiteral("Kestrevan Coach");
        sample.cpuPct = (live ? 18 : 5) + 3 * std::sin(i / 3.0);
        sample.residentMb = 2100 + (live ? 380 : 0) + 40 * std::cos(i / 9.0);
        sample.coachLive = live;
        s.processSamples.append(sample);
    }
    s.coachLive = true;
    return s;
}

// The future is already finished when it is returned, so the answer needs no event loop to arrive.
// Memory and CPU repeat the figures of the "Kestrevan Coach" process row (2480 and 14.2).
QFuture<QList<FlightRecorderSample>> perfGalleryCoach()
{
    FlightRecorderSample sample;
    sample.ts = 1;
    sample.rssMb = 2480;
    sample.cpuPct = 14.2;
    sample.gpuUtil = 37;
    sample.gpuMemUsedMb = 1820;
    sample.gpuMemTotalMb = 8192;
    sample.gpuTempC = 64;
    sample.providerInUse = 3;
    return QtFuture::makeReadyFuture(QList<FlightRecorderSample>{sample});
}

const Registration kPerformanceMonitor({
    QStringLiteral("performance_monitor"),
    QStringLiteral("The performance monitor over a snapshot with coach processes, thresholds crossed and trends"),
    kWindowSizes,
    [] {
        settleEntrances({"perf-monitor.header"});
        PerformanceMonitorServices services;
        const PerfSnapshot snapshot = perfGallerySnapshot();
        // The snapshot is captured by value because the local ends with this factory while the
        // screen keeps the callable. Each call hands out a copy of the same figures.
        services.snapshot = [snapshot] { return snapshot; };
        services.coachSamples = perfGalleryCoach;
        return std::make_unique<PerformanceMonitorScreen>(std::move(services));
    },
});

const Registration kPerformanceMonitorEmpty({
    QStringLiteral("performance_monitor_empty"),
    QStringLiteral("The performance monitor when the monitor gave no snapshot"),
    kWindowSizes,
    [] {
        settleEntrances({"perf-monitor.header"});
        PerformanceMonitorServices services;
        // The return type has to be spelled out: the body only throws, so it would otherwise be
        // deduced as void and not fit a callable that gives a PerfSnapshot.
        services.snapshot = []() -> PerfSnapshot { throw std::runtime_error("no monitor"); };
        services.coachSamples = [] { return QtFuture::makeReadyFuture(QList<FlightRecorderSample>()); };
        return std::make_unique<PerformanceMonitorScreen>(std::move(services));
    },
});

} // namespace
} // namespace kestrevan::gallery
