#pragma once

#include "core/services/performance/child_process_probe.h"
#include "core/services/performance/child_process_stats.h"
#include "core/services/performance/frame_sample.h"
#include "core/services/performance/frame_timing.h"
#include "core/services/performance/insertion_ordered_map.h"
#include "core/services/performance/operation_stats.h"
#include "core/services/performance/perf_alert.h"
#include "core/services/performance/perf_recorder.h"
#include "core/services/performance/perf_snapshot.h"
#include "core/services/performance/perf_types.h"
#include "core/services/performance/perf_value_map.h"
#include "core/services/performance/process_cpu.h"
#include "core/services/performance/ring_buffer.h"
#include "core/services/performance/route_stats.h"
#include "core/utils/app_lifecycle.h"
#include "core/utils/clock.h"
#include "core/utils/ordered_json.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kestrevan {

class PerfFrameSource;
class PerfRouteSource;
class PerfSessionLog;
class Timer;

// A change of phase, route or hibernation, with the frame-clock time at which it happened, so that
// frames reported later are attributed to what was current when they began.
template <typename T> struct PerfBoundary {
    T before;
    qint64 engineUs = 0;
};

// Recent frame-time percentiles over the frame ring, in ms.
struct FramePercentiles {
    double buildP95 = 0;
    double totalP50 = 0;
    double totalP95 = 0;
    double rasterP95 = 0;
    double workP95 = 0;
};

// Everything the monitor has recorded. Snapshots, reports and the monitor screen read it through
// PerfMonitor::state(); only the monitor writes it.
struct PerfMonitorState {
    int cores = 1;

    bool running = false;
    qint64 tickPeriodMs = 0;
    qint64 lastTickMs = 0;

    bool listeningToRouter = false;
    QString route = QStringLiteral("/");
    qint64 routeEnteredMs = 0;

    PerfPhase phase = PerfPhase::Focused;
    qint64 phaseEnteredMs = 0;

    std::deque<PerfBoundary<PerfPhase>> phaseBoundaries;
    std::deque<PerfBoundary<QString>> routeBoundaries;
    std::deque<PerfBoundary<bool>> hibernationBoundaries;
    qint64 lastEngineUs = 0;

    bool hibernating = false;

    RingBuffer<FrameSample> frames{600};
    RingBuffer<ResourceSample> resources{360};
    RingBuffer<PerfEvent> events{200};
    QList<PerfMark> marks;

    InsertionOrderedMap<RouteStats> routes;
    InsertionOrderedMap<OperationStats> operations;

    PerfAlertPolicy alertPolicy;
    QStringList alertNames; // report names, in the order raised

    std::deque<qint64> unfocusedFrameTimes;
    std::deque<qint64> tickerFrameTimes;
    std::deque<qint64> rebuildFrameTimes;
    std::deque<std::pair<qint64, QString>> frameSourceNotes;

    bool frameDriverInstalled = false;

    qint64 frameCount = 0;
    qint64 jankFrames = 0;
    qint64 severeFrames = 0;
    qint64 freezeFrames = 0;
    qint64 unfocusedFrames = 0;
    qint64 hiddenFrames = 0;
    qint64 hibernatingFrames = 0;
    qint64 stalls = 0;
    double worstStallMs = 0;

    FramePercentiles percentiles;
    qint64 percentilesAtFrames = -1;

    double residentMb = 0;
    double residentMaxMb = 0;

    std::array<qint64, kPerfPhaseCount> phaseWallMs{};
    std::array<qint64, kPerfPhaseCount> phaseFrames{};

    std::vector<std::pair<qint64, RingBuffer<ProcessSample>>> processRings; // by pid, in creation order
    InsertionOrderedMap<ChildProcessStats> processStats;                    // by bucket name
    ProcessCpuTracker cpuTracker;

    bool coachLive = false;
    bool coachReady = false;
    std::optional<QString> coachState;
    std::optional<QString> coachVersion;
    std::optional<QString> coachLifecycle;

    qint64 resourceAccumMs = 0;
    qint64 flushAccumMs = 0;
};

// The process-wide performance monitor. It records frames, main-thread stalls, memory, the
// window's phase, routes, operation timings, start-up marks, the coach's state and the child
// processes in bounded structures, raises alerts, and once a minute writes a summary to the
// session log and the diagnostic sink. It never throws into its callers; everything runs on the
// UI thread.
class PerfMonitor final : public QObject, public PerfRecorder {
    Q_OBJECT

public:
    struct Options {
        Clock *clock = nullptr; // null: Clock::instance() at construction
        // This process's resident memory in MB; null: read from /proc.
        std::function<std::optional<double>()> residentMemoryMb{};
        // The descendant processes for one sampling; null: the process-table cache.
        std::function<std::optional<QList<ProcessInfoSample>>(bool throttled)> processTable{};
        // Where the session log goes; null: the application-support directory.
        std::function<QString()> supportDirectory{};
        std::optional<int> cores{}; // absent: the processors online
    };

    using DiagnosticSink = std::function<void(const QString &)>;
    using ForegroundGateLine = std::function<QString()>;
    using AlertSink = std::function<void(const PerfAlert &)>;
    using ProcessNameFilter = std::function<bool(const QString &)>;

    static constexpr qint64 kFocusedTickMs = 1000;
    static constexpr qint64 kBackgroundTickMs = 5000;
    static constexpr qint64 kSleepGapMs = 30000;
    static constexpr qint64 kFocusedStallMs = 250;
    static constexpr qint64 kBackgroundStallMs = 1000;
    static constexpr qint64 kResourceSampleMs = 4500;
    static constexpr qint64 kFlushMs = 60000;
    static constexpr qint64 kUnfocusedWindowMs = 60000;
    static constexpr double kOperationEventMs = 500;
    static constexpr int kMaxMarks = 64;
    static constexpr int kMaxOperations = 128;
    static constexpr int kMaxRoutes = 64;
    static constexpr int kMaxBoundaries = 8;
    static constexpr int kMaxFrameTimes = 600;
    static constexpr int kMaxFrameSourceNotes = 64;
    static constexpr int kMaxProcessRings = 8;
    static constexpr int kProcessRingCapacity = 720;
    static constexpr int kMaxProcessNames = 16;

    PerfMonitor();
    explicit PerfMonitor(Options options);
    ~PerfMonitor() override;

    // The one start-up created.
    static PerfMonitor &instance();

    // --- hooks and wiring ---
    void setDiagnosticSink(DiagnosticSink sink) { m_diagnosticSink = std::move(sink); }
    void setForegroundGateLine(ForegroundGateLine line) { m_foregroundGateLine = std::move(line); }
    void setAlertSink(AlertSink sink) { m_alertSink = std::move(sink); }
    // Stops listening to the previous router and listens to `router` at once, running or not.
    void attachRouter(PerfRouteSource *router);
    // The UI layer's frame pipeline; a source that goes away detaches itself.
    void attachFrameSource(PerfFrameSource *source);
    void detachFrameSource(PerfFrameSource *source);

    // --- life cycle ---
    void start();
    // Detaches and writes a last summary; the future completes when it is written. Not running:
    // nothing, and a finished future.
    QFuture<void> stop();
    // Writes the summary to the sink and the session log; completes when the line is on disk.
    QFuture<void> flush();
    // Clears every recorded figure; keeps running, the phase, the route, hibernation, the coach
    // fields, the hooks, the router and the session log.
    void reset();

    // --- reports from the rest of the application ---
    void mark(const QString &name) override;
    void recordOperation(const QString &name, double ms, bool failed = false) override;
    void setCoachState(const std::optional<QString> &state);
    void setCoachReady(bool ready, const std::optional<QString> &lifecycleName);
    void setCoachVersion(const std::optional<QString> &version);
    void setHibernating(bool hibernating);
    // A periodic timer that ticked while the window was not focused (ignored while focused).
    void noteFrameSource(const QString &label);
    PerfValueMap coachAlertContext() const;

    // --- lifecycle, ticks, frames, routes ---
    void didChangeAppLifecycleState(kestrevan::LifecycleState state);
    void handleTick(qint64 elapsedMs, qint64 expectedMs, double residentMb);
    // Runs the tick step at once.
    void debugFireTick();
    void handleFrameTimings(const QList<FrameTiming> &timings);
    void setRoute(const QString &route);
    // What drove the unfocused frames of the last minute.
    PerfValueMap unfocusedAttribution(qint64 nowMs);
    const FramePercentiles &framePercentiles();

    // Frames per second over the newest 2 s of `frames` (oldest first); 0 when the newest frame is
    // more than 2 s old.
    template <typename Frames> static double recentFps(const Frames &frames, qint64 nowMs);

    // --- child processes ---
    // One sampling: takes the descendants from the process table and records them.
    void sampleProcesses(qint64 nowMs);
    // Records one table of descendant processes taken at `nowMs`.
    void recordProcessRows(qint64 nowMs, const QList<ProcessInfoSample> &rows);
    // All samples of the per-process rings (filtered by the name of each ring's newest sample),
    // sorted by time, then pid.
    QList<ProcessSample> mergedProcessSamples(const std::function<bool(const QString &)> &filter = {}) const;

    // --- outlets ---
    // The state frozen now. Without series the snapshot skips the frame, event, resource and
    // process-sample lists and the frame percentiles; `processFilter` picks the process histories
    // by name. Changes no figure (only the percentile cache may be refreshed).
    PerfSnapshot snapshot(bool includeSeries = true, const ProcessNameFilter &processFilter = {});
    // The summary of a snapshot without series: what each flush writes.
    OrderedJsonObject summaryJson();
    // Writes the full snapshot, pretty-printed, to "perf_report_<local yyyyMMdd_HHmmss>.json" in
    // the application-support directory. Encoding and writing run on a worker; the future gives
    // the file's path, or nothing when a step failed. Exports are written in call order.
    QFuture<std::optional<QString>> exportJson();
    // The context every error report carries; falls back to route and phase.
    OrderedJsonObject sentryContext();

    // --- reading ---
    qint64 nowMs() const;   // whole ms since the monitor was created
    qint64 clockUs() const; // the same clock in µs, the frame clock of the UI layer's probe
    const PerfMonitorState &state() const { return m_state; }
    // Where the session log is written, once resolved by start(); empty before.
    QString sessionLogPath() const;

private:
    void setPhase(PerfPhase phase);
    void armTimer();
    void carryWall(qint64 ms);
    void onTick();
    void onSleepGap(qint64 t, qint64 gapMs);
    void absorbSleepGap(qint64 t);
    void addEvent(PerfEventKind kind, const QString &message, std::optional<QString> route = std::nullopt,
                  std::optional<qint64> tMs = std::nullopt, std::optional<double> valueMs = std::nullopt);
    template <typename T> void pushBoundary(std::deque<PerfBoundary<T>> &list, T before);
    qint64 engineNowUs() const;
    void detach();
    void resolveSessionLog();
    QString supportDirectory() const;
    void raise(const std::optional<PerfAlert> &alert);
    void installFrameSourceCallbacks();

    void attachRouterListener();
    void detachRouterListener();
    void onRouterChanged();
    RouteStats &routeStatsFor(const QString &route);
    void onFrameDriver();
    void recordFrameDriver(bool ticker);
    void pruneBoundaries();

    std::optional<RingBuffer<ProcessSample> *> ringFor(qint64 pid, const QSet<qint64> &alive);
    static ProcessSample aggregate(const QList<ProcessSample> &samples);

    Options m_options;
    Clock *m_clock;
    Stopwatch m_stopwatch;

    DiagnosticSink m_diagnosticSink;
    ForegroundGateLine m_foregroundGateLine;
    AlertSink m_alertSink;

    std::unique_ptr<PerfSessionLog> m_sessionLog;
    QFuture<void> m_exportChain;
    std::unique_ptr<Timer> m_tickTimer;
    QPointer<PerfRouteSource> m_router;
    QMetaObject::Connection m_routerConnection;
    QMetaObject::Connection m_lifecycleConnection;
    PerfFrameSource *m_frameSource = nullptr;

    PerfMonitorState m_state;
};

template <typename T> void PerfMonitor::pushBoundary(std::deque<PerfBoundary<T>> &list, T before)
{
    if (list.size() >= size_t(kMaxBoundaries))
        list.pop_front();
    list.push_back(PerfBoundary<T>{std::move(before), engineNowUs()});
}

template <typename Frames> double PerfMonitor::recentFps(const Frames &frames, qint64 nowMs)
{
    if (frames.isEmpty())
        return 0;
    const FrameSample &newest = frames.last();
    if (newest.timeMs < nowMs - 2000)
        return 0;
    qint64 count = 0;
    if (newest.vsyncUs != 0) {
        const qint64 from = newest.vsyncUs - 2000000;
        for (const FrameSample &frame : frames)
            if (frame.vsyncUs >= from)
                ++count;
    } else {
        for (const FrameSample &frame : frames)
            if (frame.timeMs >= nowMs - 2000)
                ++count;
    }
    return double(count) / 2.0;
}

} // namespace kestrevan
