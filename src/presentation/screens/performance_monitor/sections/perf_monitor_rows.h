#pragma once

#include "core/services/coach/forensics/flight_recorder.h"
#include "core/services/performance/perf_snapshot.h"
#include "presentation/screens/performance_monitor/kit/perf_cell.h"

#include <QList>

#include <optional>

// What the monitor's sections show of one snapshot: the tiles, the table rows and the thresholds
// that colour them. Widget-free; the section widgets only lay these out.
namespace kestrevan::perf_monitor {

// The frame budget: build or raster over it makes a frame janky.
inline constexpr double kFrameBudgetMs = 16.7;
inline constexpr double kSevereFrameMs = 33.4;

// --- thresholds ---
PerfTone workP95Tone(double workP95Ms);
PerfTone overBudgetTone(double jankRatio);
PerfTone unfocusedTone(qint64 totalUnfocused, qint64 lastMinute);
PerfTone stallTone(qint64 stalls, double worstStallMs);
PerfTone appRssTone(double rssMb);
// The idle average is a share of the whole machine; × cores it is a share of one core.
PerfTone idleCpuTone(std::optional<double> idleAvgPct, int cores);
PerfTone processRssTone(std::optional<double> rssMb, double peakMb);
PerfTone phaseFpsTone(PerfPhase phase, double fps);
PerfTone routeOverTone(double ratio);
PerfTone routeWorstWorkTone(double worstWorkMs);

// --- stat tiles ---
struct PerfTileContent {
    static constexpr double kWidth = 190;
    static constexpr double kCoachWidth = 260;

    QString label{};
    QString value{};
    std::optional<QString> detail{};
    PerfTone tone = PerfTone::None;
    double width = kWidth;

    friend bool operator==(const PerfTileContent &, const PerfTileContent &) = default;
};

// The tile row, the coach's tile last.
QList<PerfTileContent> statTiles(const PerfSnapshot &snapshot, const std::optional<FlightRecorderSample> &coach);
PerfTileContent coachTile(const std::optional<FlightRecorderSample> &coach);

// --- tables ---
using PerfRow = QList<PerfCell>;

QList<PerfRow> phaseRows(const PerfSnapshot &snapshot);
// Coach processes first, each group by peak memory, largest first.
QList<ProcessSnapshot> orderProcesses(const QList<ProcessSnapshot> &processes);
PerfRow processRow(const ProcessSnapshot &process, int cores);
PerfCell restartsCell(qint64 restarts);
QList<PerfRow> routeRows(const PerfSnapshot &snapshot);
// Slowest p95 first.
QList<PerfRow> operationRows(const PerfSnapshot &snapshot);
QList<PerfRow> markRows(const PerfSnapshot &snapshot);
// The newest `limit` events, newest first.
QList<PerfRow> eventRows(const QList<PerfEvent> &events, int limit);
PerfCell eventKindCell(PerfEventKind kind);

} // namespace kestrevan::perf_monitor
