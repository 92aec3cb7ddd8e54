#pragma once

#include "core/services/performance/child_process_probe.h"
#include "core/services/performance/child_process_stats.h"
#include "core/services/performance/frame_sample.h"
#include "core/services/performance/frame_timing.h"
#include "core/services/performance/operation_stats.h"
#include "core/services/performance/perf_alert.h"
#include "core/services/performance/perf_coach_status.h"
#include "core/services/performance/perf_frame_recorder.h"
#include "core/services/performance/perf_heartbeat.h"
#include "core/services/performance/perf_journal.h"
#include "core/services/performance/perf_phase_clock.h"
#include "core/services/performance/perf_process_recorder.h"
#include "core/services/performance/perf_recorder.h"
#include "core/services/performance/perf_report_writer.h"
#include "core/services/performance/perf_snapshot.h"
#include "core/services/performance/perf_types.h"
#include "core/services/performance/perf_value_map.h"
#include "core/services/performance/route_stats.h"
#include "core/utils/app_lifecycle.h"
#include "core/utils/clock.h"
#include "core/utils/ordered_json.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace kestrevan {

class PerfFrameSource;
class PerfRouteSource;

// The process-wide performance monitor. It records frames, main-thread stalls, memory, the
// window's phase, routes, operation timings, start-up marks, the coach's state and the child
// processes in bounded structures, raises alerts, and once a minute writes a summary to the
// session log and the diagnostic sink. It never throws into its callers; everything runs on the
// UI thread.
//
// A facade: each kind of figure is kept by its own part (the phase clock, the heartbeat, the
// frame and process recorders, the route and operation tables, the coach status, the journal,
// the report writer). The monitor wires the application to them and carries what one part learns
// to the others — a stall to its route, a frame to the phase it began in, an alert to the journal.
class PerfMonitor final : public QObject, public PerfRecorder {
    Q_OBJECT

public:
    struct Options {
        Clock *clock = nullptr; // null: Clock::instance() at construction
        // This process's resident memory in MB; null: read from /proc.
        std::function<std::optional<double>()> residentMemoryMb{};
        // The descendant processes for one sampling; null: a process-table cache of its own.
        std::function<std::optional<QList<ProcessInfoSample>>(bool throttled)> processTable{};
        // Where the session log goes; null: the application-support directory.
        std::function<QString()> supportDirectory{};
        std::optional<int> cores{}; // absent: the processors online
        // The lifecycle whose states set the phase while running; null: none, the phase stays.
        AppLifecycle *lifecycle = nullptr;
    };

    using DiagnosticSink = PerfReportWriter::DiagnosticSink;
    using ForegroundGateLine = PerfReportWriter::ForegroundGateLine;
    using AlertSink = PerfJournal::AlertSink;
    using ProcessNameFilter = PerfProcessRecorder::NameFilter;

    static constexpr qint64 kFocusedTickMs = 1000;
    static constexpr qint64 kBackgroundTickMs = 5000;
    static constexpr qint64 kSleepGapMs = 30000;
    static constexpr qint64 kFocusedStallMs = 250;
    static constexpr qint64 kBackgroundStallMs = 1000;
    static constexpr qint64 kResourceSampleMs = PerfHeartbeat::kResourceSampleMs;
    static constexpr qint64 kFlushMs = PerfHeartbeat::kFlushMs;
    static constexpr qint64 kUnfocusedWindowMs = PerfFrameRecorder::kUnfocusedWindowMs;
    static constexpr double kOperationEventMs = 500;
    static constexpr int kMaxMarks = PerfJournal::kMaxMarks;
    static constexpr int kMaxOperations = OperationTable::kMaxNames;
    static constexpr int kMaxRoutes = RouteTable::kMaxKeys;
    static constexpr int kMaxBoundaries = PerfPhaseClock::kMaxBoundaries;
    static constexpr int kMaxFrameTimes = PerfFrameRecorder::kMaxFrameTimes;
    static constexpr int kMaxFrameSourceNotes = PerfFrameRecorder::kMaxFrameSourceNotes;
    static constexpr int kMaxProcessRings = PerfProcessRecorder::kMaxRings;
    static constexpr int kProcessRingCapacity = PerfProcessRecorder::kRingCapacity;
    static constexpr int kMaxProcessNames = PerfProcessRecorder::kMaxNames;

    PerfMonitor();
    explicit PerfMonitor(Options options);
    ~PerfMonitor() override;

    // The one start-up created.
    static PerfMonitor &instance();

    // --- hooks and wiring ---
    void setDiagnosticSink(DiagnosticSink sink) { m_writer.setDiagnosticSink(std::move(sink)); }
    void setForegroundGateLine(ForegroundGateLine line) { m_writer.setForegroundGateLine(std::move(line)); }
    void setAlertSink(AlertSink sink) { m_journal.setAlertSink(std::move(sink)); }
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
    template <typename Frames> static double recentFps(const Frames &frames, qint64 nowMs)
    {
        return PerfFrameRecorder::recentFps(frames, nowMs);
    }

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
    // Where the session log is written, once resolved by start(); empty before.
    QString sessionLogPath() const;

private:
    void setPhase(PerfPhase phase);
    void armTimer();
    void onTick();
    void onSleepGap(qint64 t, qint64 gapMs);
    void absorbSleepGap(qint64 t);
    void addEvent(PerfEventKind kind, const QString &message, std::optional<QString> route = std::nullopt,
                  std::optional<qint64> tMs = std::nullopt, std::optional<double> valueMs = std::nullopt);
    void raise(const std::optional<PerfAlert> &alert);
    qint64 engineNowUs() const;
    void detach();
    void installFrameSourceCallbacks();
    void attachRouterListener();
    void detachRouterListener();
    void onRouterChanged();
    void onFrameDriver();

    Options m_options;
    Clock *m_clock;
    Stopwatch m_stopwatch;

    PerfPhaseClock m_phaseClock;
    PerfHeartbeat m_heartbeat;
    PerfFrameRecorder m_frames;
    RouteTable m_routes;
    OperationTable m_operations;
    PerfProcessRecorder m_processes;
    PerfCoachStatus m_coach;
    PerfJournal m_journal;
    PerfReportWriter m_writer;
    std::unique_ptr<ProcessTableCache> m_processTable; // made at the first sampling without a table option

    bool m_running = false;
    QMetaObject::Connection m_lifecycleConnection;
    QPointer<PerfRouteSource> m_router;
    QMetaObject::Connection m_routerConnection;
    bool m_listeningToRouter = false;
    PerfFrameSource *m_frameSource = nullptr;
    bool m_frameDriverInstalled = false;
};

} // namespace kestrevan
