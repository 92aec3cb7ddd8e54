#pragma once

#include <QString>

#include <optional>

namespace kestrevan {

// The window's phase as the performance monitor sees it.
enum class PerfPhase {
    Focused,
    UnfocusedVisible,
    Hidden,
};
inline constexpr int kPerfPhaseCount = 3;
inline constexpr int perfPhaseIndex(PerfPhase phase)
{
    return int(phase);
}

// "focused", "unfocused", "hidden": the form used in every event, report and context.
QString perfPhaseName(PerfPhase phase);

// The monitor drops its own failures rather than throw into its callers; debug builds say so on
// the console.
void perfDropped(const char *where);

enum class PerfEventKind {
    Phase,
    Route,
    Stall,
    Freeze,
    Alert,
    Mark,
    Operation,
    SleepGap,
};

// "phase", "route", "stall", "freeze", "alert", "mark", "operation", "sleepGap".
QString perfEventKindName(PerfEventKind kind);

struct PerfEvent {
    qint64 timeMs = 0;
    PerfEventKind kind = PerfEventKind::Mark;
    QString route;
    QString message;
    std::optional<double> value;
};

struct PerfMark {
    QString name;
    qint64 timeMs = 0;
};

struct ResourceSample {
    qint64 timeMs = 0;
    double residentMb = 0;
    PerfPhase phase = PerfPhase::Focused;
};

} // namespace kestrevan
