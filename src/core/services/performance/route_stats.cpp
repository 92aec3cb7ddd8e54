#include "core/services/performance/route_stats.h"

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
    switch (classifyFrame(sample)) {
    case FrameClass::Jank:
        ++jank;
        break;
    case FrameClass::Severe:
        ++severe;
        break;
    case FrameClass::Freeze:
        ++freeze;
        break;
    case FrameClass::Smooth:
        break;
    }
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

} // namespace kestrevan
