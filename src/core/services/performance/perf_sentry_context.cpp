/*
 * Packs figures measured elsewhere into one ordered JSON object, with the coach process as a
 * nested object at the end; it keeps no state between calls.
 */
#include "core/services/performance/perf_sentry_context.h"

#include "core/services/performance/perf_math.h"

#include <QJsonArray>

namespace kestrevan {

// Several neighbouring parameters share a type, so swapped arguments compile without complaint.
// Note that `rssMaxMb` comes before `rssMb` here, while the output has them the other way round.
OrderedJsonObject buildPerfSentryContext(const QStringList &alertNames,
                                         const std::optional<ProcessSnapshot> &coach, bool hibernating,
                                         qint64 overBudgetFrames, PerfPhase phase, const QString &route,
                                         double recentFps, double recentFrameP95Ms, double rssMaxMb,
                                         double rssMb, double worstStallMs, qint64 stalls,
                                         qint64 unfocusedFrames, qint64 uptimeMs)
{
    // The order of the insert calls is the key order of the result, so moving a line changes the
    // output.
    OrderedJsonObject context;
    context.insert(QStringLiteral("route"), route);
    context.insert(QStringLiteral("phase"), perfPhaseName(phase));
    context.insert(QStringLiteral("hibernating"), hibernating);
    context.insert(QStringLiteral("uptime_ms"), uptimeMs);
    context.insert(QStringLiteral("recent_fps"), roundOneDecimal(recentFps));
    context.insert(QStringLiteral("recent_frame_p95_ms"), roundOneDecimal(recentFrameP95Ms));
    context.insert(QStringLiteral("over_budget_frames"), overBudgetFrames);
    context.insert(QStringLiteral("unfocused_frames"), unfocusedFrames);
    context.insert(QStringLiteral("stalls"), stalls);
    context.insert(QStringLiteral("worst_stall_ms"), roundOneDecimal(worstStallMs));
    context.insert(QStringLiteral("rss_mb"), roundOneDecimal(rssMb));
    context.insert(QStringLiteral("rss_max_mb"), roundOneDecimal(rssMaxMb));
    context.insert(QStringLiteral("alerts"), QJsonArray::fromStringList(alertNames));
    if (coach) {
        OrderedJsonObject entry;
        entry.insert(QStringLiteral("name"), coach->name);
        // An unknown reading leaves its key out instead of writing 0, so a reader can tell "not
        // measured" from a real zero.
        if (coach->rssMb)
            entry.insert(QStringLiteral("rss_mb"), roundOneDecimal(*coach->rssMb));
        if (coach->cpuPct)
            entry.insert(QStringLiteral("cpu_pct"), roundOneDecimal(*coach->cpuPct));
        // Written even when both readings above are missing, so a known coach has at least its
        // name and restart count.
        entry.insert(QStringLiteral("restarts"), coach->restarts);
        context.insert(QStringLiteral("coach"), entry);
    }
    return context;
}

} // namespace kestrevan
