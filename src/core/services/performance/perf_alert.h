#pragma once

#include "core/services/performance/perf_types.h"
#include "core/services/performance/perf_value_map.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kestrevan {

enum class PerfAlertKind {
    AnimationLeak,
    MainThreadStall,
    MemoryHigh,
    FreezeFrame,
    CoachMemoryHigh,
    CoachCpuIdleHigh,
};

// "animation_leak", "main_thread_stall", "memory_high", "freeze_frame", "coach_memory_high",
// "coach_cpu_idle_high": the name used in the monitor's alert list, reports and error reports.
QString perfAlertKindName(PerfAlertKind kind);

struct PerfAlert {
    PerfAlertKind kind = PerfAlertKind::MainThreadStall;
    QString route;
    PerfPhase phase = PerfPhase::Focused;
    QString message;
    double value = 0; // ms, MB, a frame count or a CPU percentage, by kind
    PerfValueMap extra;
};

// The conditions the maintainers must hear about, each raised at most once until reset().
class PerfAlertPolicy {
public:
    static constexpr double kStallMs = 2000;
    static constexpr double kRssMb = 1500;
    static constexpr double kFreezeFrameMs = 1000;
    static constexpr int kUnfocusedFramesPerMinute = 300;
    static constexpr double kCoachRssMb = 3000;
    static constexpr double kCoachIdleCpuOneCorePct = 50;
    static constexpr int kCoachIdleSamples = 24; // two minutes at one sample per 5 s
    static constexpr int kProcessSampleMs = 5000;

    std::optional<PerfAlert> onStall(PerfPhase phase, const QString &route, double stallMs);
    std::optional<PerfAlert> onRss(PerfPhase phase, const QString &route, double residentMb);
    // A frame whose whole span reached a second.
    std::optional<PerfAlert> onFreezeFrame(PerfPhase phase, const QString &route, double totalMs);
    // `attribution` is called only when the alert is actually raised.
    std::optional<PerfAlert> onUnfocusedFrames(int count, const std::function<PerfValueMap()> &attribution,
                                               PerfPhase phase, const QString &route);
    // Memory first, then idle CPU; only for the coach.
    QList<PerfAlert> onProcess(const QString &name, const PerfValueMap &coachContext, int cores,
                               std::optional<double> idleCpuAvgPct, int idleSamples, bool isCoach,
                               PerfPhase phase, const QString &route, std::optional<double> residentMb);

    // The alert with " (coach state: …)" appended and the context's entries added to its extra.
    static PerfAlert withCoachContext(PerfAlert alert, const PerfValueMap &context);

    void reset() { m_raised.clear(); }
    bool wasRaised(PerfAlertKind kind) const { return m_raised.contains(kind); }
    const QList<PerfAlertKind> &raisedKinds() const { return m_raised; }

private:
    std::optional<PerfAlert> once(PerfAlertKind kind, const QString &message, PerfPhase phase,
                                  const QString &route, double value);

    QList<PerfAlertKind> m_raised; // in the order raised
};

} // namespace kestrevan
