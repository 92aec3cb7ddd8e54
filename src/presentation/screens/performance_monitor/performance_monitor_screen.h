#pragma once

#include "core/services/coach/forensics/flight_recorder.h"
#include "core/services/coach/status/coach_persisted_state.h"
#include "core/services/performance/perf_snapshot.h"
#include "core/utils/app_lifecycle.h"
#include "presentation/screens/performance_monitor/sections/coach_trend.h"

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QScrollArea;

namespace kestrevan {

class Clock;
class CrossFadeSwitcher;
class CustomButton;
class EmptyState;
class NavigationHistory;
class PerfMonitor;
class PerformanceMonitorHeader;
class Timer;

namespace perf_monitor {
class EventsList;
class MarksList;
class OperationsTable;
class PerfSubprocessesCard;
class PhaseTable;
class StatTiles;
class TrendsSection;
class WhereTable;
} // namespace perf_monitor

// What the monitor screen reads and acts through; the composition root fills it, tests give their own.
struct PerformanceMonitorServices {
    // The application's monitor: its snapshots, export and reset.
    PerfMonitor *monitor = nullptr;
    // Whether the window is in the foreground; none: always.
    AppLifecycle *lifecycle = nullptr;
    NavigationHistory *history = nullptr;
    // Drives the refresh and notice timers; none: the process clock.
    Clock *clock = nullptr;
    // The snapshot of each refresh; none: the monitor's full snapshot with only the coach's
    // process histories. It may throw: the previous snapshot stays.
    std::function<PerfSnapshot()> snapshot{};
    // The coach's recent flight-recorder samples, oldest first; none: the recorder's last 120 s
    // read from the runtime directory on a worker.
    std::function<QFuture<QList<FlightRecorderSample>>()> coachSamples{};
};

// "/performance-monitor": a live dashboard over the app's own performance monitor and the coach's
// self-reported resource use. It refreshes once a second while the window is in the foreground
// and not paused, re-reading the coach every fifth tick, and offers copy, export, reset and pause.
class PerformanceMonitorScreen final : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kRefreshPeriod{1000};
    static constexpr int kCoachEvery = 5;
    static constexpr std::chrono::milliseconds kNoticeFor{2000};
    static constexpr std::chrono::milliseconds kCoachWindow{120000};
    static constexpr int kEventLimit = 50;
    static inline const QString kCopied = QStringLiteral("Performance report copied to the clipboard.");
    static inline const QString kExportFailed = QStringLiteral("The report could not be exported. Try again.");
    static inline const QString kPathCopied = QStringLiteral("Path copied to the clipboard.");

    explicit PerformanceMonitorScreen(PerformanceMonitorServices services, QWidget *parent = nullptr);
    ~PerformanceMonitorScreen() override;

    // --- state, for tests and the gallery ---
    const std::optional<PerfSnapshot> &snapshot() const { return m_snapshot; }
    const std::optional<FlightRecorderSample> &coachSample() const { return m_coach; }
    const perf_monitor::CoachTrend &coachTrend() const { return m_trend; }
    bool isPaused() const { return m_paused; }
    bool isExporting() const { return m_exporting; }
    bool isTimerRunning() const;
    int tickCount() const { return m_ticks; }
    std::optional<QString> notice() const { return m_notice; }
    bool noticeIsError() const { return m_noticeError; }

    // --- parts ---
    CustomButton *backButton() const { return m_back; }
    CustomButton *copyButton() const { return m_copy; }
    CustomButton *exportButton() const { return m_export; }
    CustomButton *resetButton() const { return m_reset; }
    // The pause or resume button, whichever is shown.
    CustomButton *pauseButton() const;
    EmptyState *emptyState() const { return m_empty; }
    PerformanceMonitorHeader *header() const { return m_header; }
    CrossFadeSwitcher *noticeLine() const { return m_noticeLine; }
    perf_monitor::StatTiles *tiles() const { return m_tiles; }
    perf_monitor::PhaseTable *phaseTable() const { return m_phases; }
    perf_monitor::PerfSubprocessesCard *subprocesses() const { return m_processes; }
    perf_monitor::TrendsSection *trends() const { return m_trends; }
    perf_monitor::WhereTable *whereTable() const { return m_routes; }
    perf_monitor::OperationsTable *operationsTable() const { return m_operations; }
    perf_monitor::MarksList *marksList() const { return m_marks; }
    perf_monitor::EventsList *eventsList() const { return m_events; }

    // --- actions ---
    void copyReport();
    void exportJson();
    void confirmReset();
    void togglePaused();
    // Takes a snapshot now (and starts a coach read when asked), as a tick does.
    void refresh(bool includeCoach = false);

private:
    QWidget *buildAppBar();
    QWidget *buildPage();
    void onLifecycle(LifecycleState state);
    void armTimer();
    void onTick();
    void takeSnapshot();
    void readCoach();
    QFuture<QList<FlightRecorderSample>> readCoachFromDisk();
    void showNotice(const QString &text, bool error = false);
    void showExportDialog(const QString &path);
    void render();
    void renderNotice();

    PerformanceMonitorServices m_services;
    std::optional<CoachPersistedState> m_reader;
    Timer *m_refreshTimer;
    Timer *m_noticeTimer;
    int m_ticks = 0;
    bool m_paused = false;
    bool m_exporting = false;
    bool m_resumed = true;
    bool m_coachReading = false;
    std::optional<PerfSnapshot> m_snapshot;
    std::optional<FlightRecorderSample> m_coach;
    std::optional<QString> m_notice;
    bool m_noticeError = false;
    QList<double> m_frameSeries;
    QList<double> m_memorySeries;
    perf_monitor::CoachTrend m_trend;

    CustomButton *m_back = nullptr;
    CustomButton *m_copy = nullptr;
    CustomButton *m_export = nullptr;
    CustomButton *m_reset = nullptr;
    CustomButton *m_pause = nullptr;
    CustomButton *m_resume = nullptr;
    EmptyState *m_empty = nullptr;
    QScrollArea *m_scroll = nullptr;
    PerformanceMonitorHeader *m_header = nullptr;
    CrossFadeSwitcher *m_noticeLine = nullptr;
    perf_monitor::StatTiles *m_tiles = nullptr;
    perf_monitor::PhaseTable *m_phases = nullptr;
    perf_monitor::PerfSubprocessesCard *m_processes = nullptr;
    perf_monitor::TrendsSection *m_trends = nullptr;
    perf_monitor::WhereTable *m_routes = nullptr;
    perf_monitor::OperationsTable *m_operations = nullptr;
    perf_monitor::MarksList *m_marks = nullptr;
    perf_monitor::EventsList *m_events = nullptr;
};

} // namespace kestrevan
