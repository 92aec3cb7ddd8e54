#pragma once

#include "core/services/performance/perf_frame_source.h"
#include "core/services/performance/perf_monitor.h"
#include "core/services/performance/perf_route_source.h"
#include "core/utils/app_lifecycle.h"
#include "manual_clock.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace kestrevan::test {

// A frame pipeline driven by hand: the test sets when the latest frame began and whether an
// animation is running, and hands frame batches to the monitor itself.
class FakeFrameSource final : public PerfFrameSource {
public:
    ~FakeFrameSource() override
    {
        if (monitor)
            monitor->detachFrameSource(this);
    }
    void attach(PerfMonitor &to)
    {
        monitor = &to;
        to.attachFrameSource(this);
    }

    void setTimingsCallback(TimingsCallback callback) override { timings = std::move(callback); }
    void setFrameDriverCallback(std::function<void()> callback) override { driver = std::move(callback); }
    bool animationFrameScheduled() const override { return animating; }
    std::optional<qint64> currentFrameStartUs() const override { return frameStartUs; }

    TimingsCallback timings;
    std::function<void()> driver;
    bool animating = false;
    std::optional<qint64> frameStartUs;
    PerfMonitor *monitor = nullptr;
};

class FakeRouter final : public PerfRouteSource {
public:
    std::optional<QString> currentPath() const override { return path; }
    void go(const QString &to)
    {
        path = to;
        emit locationChanged();
    }
    std::optional<QString> path;
};

// A frame that began at `vsyncUs` with the given build and raster durations (ms); its span is
// build + raster unless given, any extra being a wait before the build started.
inline FrameTiming frameAt(qint64 vsyncUs, double buildMs = 5, double rasterMs = 5,
                               std::optional<double> totalMs = {})
{
    const auto build = qint64(buildMs * 1000);
    const auto raster = qint64(rasterMs * 1000);
    const qint64 total = totalMs ? qint64(*totalMs * 1000) : build + raster;
    const qint64 buildStart = vsyncUs + (total - build - raster);
    return FrameTiming{vsyncUs, buildStart, buildStart + build, buildStart + build,
                           buildStart + build + raster};
}

// The entry of a snapshot list with the given name (route, process or operation), if any.
template <typename T, typename Key>
std::optional<T> entryNamed(const QList<T> &list, Key T::*key, const QString &name)
{
    for (const T &entry : list)
        if (entry.*key == name)
            return entry;
    return std::nullopt;
}

inline std::optional<RouteSnapshot> routeIn(const PerfSnapshot &s, const QString &route)
{
    return entryNamed(s.routes, &RouteSnapshot::route, route);
}

inline std::optional<ProcessSnapshot> processIn(const PerfSnapshot &s, const QString &name)
{
    return entryNamed(s.processes, &ProcessSnapshot::name, name);
}

inline std::optional<OperationSnapshot> operationIn(const PerfSnapshot &s, const QString &name)
{
    return entryNamed(s.operations, &OperationSnapshot::name, name);
}

inline const PhaseSnapshot &phaseIn(const PerfSnapshot &s, PerfPhase phase)
{
    return s.phases.at(perfPhaseIndex(phase));
}

// A monitor on a manual clock and a lifecycle of its own, with a fixed memory reading (each read
// counted: one per tick), no process table and its session log in a temporary folder.
class PerfMonitorTest : public ::testing::Test {
protected:
    PerfMonitor::Options options()
    {
        PerfMonitor::Options o;
        o.clock = &clock;
        o.lifecycle = &appLifecycle;
        o.residentMemoryMb = [this] {
            ++memoryReads;
            return residentMb;
        };
        o.processTable = [this](bool throttled) {
            throttledCalls.append(throttled);
            return processRows;
        };
        o.supportDirectory = [this] { return dir.path(); };
        o.cores = 8;
        return o;
    }

    PerfMonitor &monitor()
    {
        if (!m_monitor)
            m_monitor = std::make_unique<PerfMonitor>(options());
        return *m_monitor;
    }

    QList<PerfEvent> eventsOf(PerfEventKind kind) const
    {
        QList<PerfEvent> out;
        for (const PerfEvent &e : m_monitor->snapshot().events)
            if (e.kind == kind)
                out.append(e);
        return out;
    }

    ManualClock clock;
    ScopedClockOverride clockOverride{clock};
    AppLifecycle appLifecycle;
    TempDir dir;
    std::optional<double> residentMb = 100.0;
    int memoryReads = 0;
    std::optional<QList<ProcessInfoSample>> processRows;
    QList<bool> throttledCalls;

private:
    std::unique_ptr<PerfMonitor> m_monitor;
};

} // namespace kestrevan::test
