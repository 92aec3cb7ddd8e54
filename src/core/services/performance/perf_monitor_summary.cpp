// The context every error report carries.
#include "core/services/performance/perf_monitor.h"

#include "core/services/performance/perf_math.h"
#include "core/services/performance/perf_sentry_context.h"

namespace kestrevan {

OrderedJsonObject PerfMonitor::sentryContext()
{
    try {
        const qint64 t = nowMs();
        std::optional<ProcessSnapshot> coach;
        for (const auto &entry : m_state.processStats) {
            if (ProcessSnapshot::isCoachName(entry.first)) {
                coach = entry.second.toSnapshot();
                break;
            }
        }
        const double fps = recentFps(m_state.frames, t);
        const double p95 = framePercentiles().totalP95;
        const PerfMonitorState &s = m_state;
        return buildPerfSentryContext(
            s.alertNames, coach, s.hibernating, s.jankFrames + s.severeFrames + s.freezeFrames, s.phase,
            s.route, fps, p95, s.residentMaxMb, s.residentMb, s.worstStallMs, s.stalls, s.unfocusedFrames, t);
    } catch (...) {
        OrderedJsonObject fallback;
        fallback.insert(QStringLiteral("route"), m_state.route);
        fallback.insert(QStringLiteral("phase"), perfPhaseName(m_state.phase));
        return fallback;
    }
}

} // namespace kestrevan
