#pragma once

#include "core/services/performance/child_process_stats.h"
#include "core/services/performance/frame_sample.h"
#include "core/services/performance/perf_types.h"
#include "core/utils/ordered_json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrevan {

class OperationStats;
struct RouteStats;

// Wall time and frames of one phase.
struct PhaseSnapshot {
    PerfPhase phase = PerfPhase::Focused;
    qint64 wallMs = 0;
    qint64 frames = 0;

    // Frames per second of wall time; 0 without wall time.
    double fps() const;
    OrderedJsonObject toJson() const;
};

// The figures of one route key.
struct RouteSnapshot {
    QString route;
    qint64 frames = 0;
    qint64 jank = 0;
    qint64 severe = 0;
    qint64 freeze = 0;
    double worstFrameMs = 0;
    double avgBuildMs = 0;
    double avgRasterMs = 0;
    qint64 stalls = 0;
    double worstStallMs = 0;
    qint64 timeOnRouteMs = 0;
    double worstWorkMs = 0;

    static RouteSnapshot from(const RouteStats &stats);
    qint64 overBudget() const { return jank + severe + freeze; }
    OrderedJsonObject toJson() const;
};

// The figures of one named operation.
struct OperationSnapshot {
    QString name;
    qint64 count = 0;
    qint64 failures = 0;
    double avgMs = 0;
    double p50Ms = 0;
    double p95Ms = 0;
    double maxMs = 0;
    double lastMs = 0;

    static OperationSnapshot from(const OperationStats &stats);
    OrderedJsonObject toJson() const;
};

// The monitor's state frozen at one moment. A value: every list is a copy, so later recording
// never reaches it. Made by PerfMonitor::snapshot().
struct PerfSnapshot {
    QDateTime takenAt; // wall clock
    qint64 uptimeMs = 0;
    PerfPhase phase = PerfPhase::Focused;
    bool hibernating = false;
    QString route;
    int cores = 1;

    qint64 totalFrames = 0;
    qint64 jank = 0;
    qint64 severe = 0;
    qint64 freeze = 0;
    qint64 unfocusedFrames = 0;
    qint64 hiddenFrames = 0;
    qint64 hibernatingFrames = 0;
    qint64 unfocusedFramesLastMinute = 0; // shown on screen only

    double recentFps = 0;
    double recentP50Ms = 0;
    double recentP95Ms = 0;
    double recentBuildP95Ms = 0;
    double recentRasterP95Ms = 0;
    double recentWorkP95Ms = 0;

    qint64 stalls = 0;
    double worstStallMs = 0;
    double rssMb = 0;
    double rssMaxMb = 0;

    QList<PhaseSnapshot> phases;         // focused, unfocused, hidden
    QList<RouteSnapshot> routes;         // worst first
    QList<OperationSnapshot> operations; // in order of first record
    QList<PerfMark> marks;
    QList<PerfEvent> events;         // oldest first
    QList<FrameSample> frameSamples; // oldest first; charted on screen only
    QList<ResourceSample> resourceSamples;
    QStringList alerts;                  // report names, in the order raised
    QList<ProcessSnapshot> processes;    // in the order the buckets were created
    QList<ProcessSample> processSamples; // by time, then pid
    bool coachLive = false;
    std::optional<QString> coachVersion;

    // Over-budget frames (jank, severe, freeze) over all frames; 0 without frames.
    double jankRatio() const;
    qint64 overBudget() const { return jank + severe + freeze; }

    // The full object with every series, as the exported report holds it.
    OrderedJsonObject toJson() const;
    // The compact object each flush writes to the session log.
    OrderedJsonObject toSummaryJson() const;
    // A plain-text report for people; every line ends with "\n".
    QString toText() const;
};

OrderedJsonObject toJson(const ProcessSnapshot &process);
OrderedJsonObject toJson(const ProcessSample &sample);
OrderedJsonObject toJson(const PerfEvent &event);
OrderedJsonObject toJson(const PerfMark &mark);

} // namespace kestrevan
