#pragma once

#include "core/services/performance/frame_sample.h"

#include <QString>

namespace kestrevan {

// Frames, over-budget frames, stalls and time spent on one route key.
struct RouteStats {
    QString route;
    qint64 frames = 0;
    qint64 jank = 0;
    qint64 severe = 0;
    qint64 freeze = 0;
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

} // namespace kestrevan
