#pragma once

#include "core/services/performance/frame_sample.h"
#include "core/services/performance/insertion_ordered_map.h"

#include <QList>
#include <QString>

namespace kestrevan {

// Frames, over-budget frames, stalls and time spent on one route key.
struct RouteStats : FrameClassCounts {
    QString route;
    qint64 frames = 0;
    double worstWorkMs = 0;
    double worstFrameMs = 0;
    double buildMsSum = 0;
    double rasterMsSum = 0;
    qint64 stalls = 0;
    double worstStallMs = 0;
    qint64 timeOnRouteMs = 0;

    void addFrame(const FrameSample &sample);
    void addStall(double ms);

    // jank + 2 × severe + 4 × freeze + 4 × stalls.
    qint64 severityScore() const;
    // Negative when `a` is the worse route (higher score, then higher worst work), so it sorts first.
    static int compareBySeverity(const RouteStats &a, const RouteStats &b);
};

struct RouteSnapshot;

// The statistics of every route key, in the order the keys first appeared. Past kMaxKeys keys the
// statistics of new routes pool under "(other)".
class RouteTable {
public:
    static constexpr int kMaxKeys = 64;

    // The entry that collects `route`'s figures: its own, or the pool once the keys ran out.
    RouteStats &statsFor(const QString &route);
    void clear() { m_routes.clear(); }

    // Every entry, worst first; the entry that collects `currentRoute` gains `openMs`, the time
    // since it was entered. Adds no entry.
    QList<RouteSnapshot> snapshots(const QString &currentRoute, qint64 openMs) const;

private:
    InsertionOrderedMap<RouteStats> m_routes;
};

} // namespace kestrevan
