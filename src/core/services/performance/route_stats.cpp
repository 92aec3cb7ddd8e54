#include "core/services/performance/route_stats.h"

#include "core/services/performance/perf_snapshot.h"

#include <algorithm>
#include <vector>

namespace kestrevan {

void RouteStats::addFrame(const FrameSample &sample)
{
    ++frames;
    buildMsSum += sample.buildMs;
    rasterMsSum += sample.rasterMs;
    if (sample.totalMs > worstFrameMs)
        worstFrameMs = sample.totalMs;
    const double work = sample.workMs();
    if (work > worstWorkMs)
        worstWorkMs = work;
    add(classifyFrame(sample));
}

void RouteStats::addStall(double ms)
{
    ++stalls;
    if (ms > worstStallMs)
        worstStallMs = ms;
}

qint64 RouteStats::severityScore() const
{
    return jank + 2 * severe + 4 * freeze + 4 * stalls;
}

int RouteStats::compareBySeverity(const RouteStats &a, const RouteStats &b)
{
    const qint64 sa = a.severityScore();
    const qint64 sb = b.severityScore();
    if (sa != sb)
        return sa > sb ? -1 : 1;
    if (a.worstWorkMs != b.worstWorkMs)
        return a.worstWorkMs > b.worstWorkMs ? -1 : 1;
    return 0;
}

RouteStats &RouteTable::statsFor(const QString &route)
{
    if (RouteStats *existing = m_routes.find(route))
        return *existing;
    // The pool takes the figures; the current route text stays as it is.
    const QString key = m_routes.size() >= kMaxKeys ? QStringLiteral("(other)") : route;
    return m_routes.getOrInsert(key, [&] {
        RouteStats stats;
        stats.route = key;
        return stats;
    });
}

QList<RouteSnapshot> RouteTable::snapshots(const QString &currentRoute, qint64 openMs) const
{
    QString currentKey;
    if (m_routes.contains(currentRoute))
        currentKey = currentRoute;
    else if (m_routes.size() >= kMaxKeys)
        currentKey = QStringLiteral("(other)");
    std::vector<const RouteStats *> sorted;
    sorted.reserve(size_t(m_routes.size()));
    for (const auto &entry : m_routes)
        sorted.push_back(&entry.second);
    std::stable_sort(sorted.begin(), sorted.end(), [](const RouteStats *a, const RouteStats *b) {
        return RouteStats::compareBySeverity(*a, *b) < 0;
    });
    QList<RouteSnapshot> out;
    out.reserve(qsizetype(sorted.size()));
    for (const RouteStats *stats : sorted) {
        RouteSnapshot route = RouteSnapshot::from(*stats);
        if (!currentKey.isNull() && stats->route == currentKey)
            route.timeOnRouteMs += openMs;
        out.append(route);
    }
    return out;
}

} // namespace kestrevan
