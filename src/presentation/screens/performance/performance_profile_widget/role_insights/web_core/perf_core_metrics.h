#pragma once

#include "presentation/screens/performance/performance_profile_widget/role_insights/web_stage/ri_radar_geometry.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace kestrevan {

// The sizes of one frame of a web's centre core. The unit u is the span / 112; k swells the
// outer glow with the breath (1 when still, 0.92 … 1.10 breathing).
struct PerfCoreMetrics {
    static constexpr double kStillBreath = 0.8;

    QPointF centre;
    double breath = kStillBreath; // b
    double glow = 0;              // g
    double unit = 0;              // u
    double scale = 1;             // k
    double hubRadius = 0;
    double discRadius = 0;
    double ringRadius = 0;
    double outerGlowWidth = 0;
    double outerGlowSigma = 0;
    double innerGlowWidth = 0;
    double innerGlowSigma = 0;
    double ringWidth = 0;
    double haloRadius = 0;
    std::optional<QRectF> markRect;
    double markSigma = 0;
    std::optional<QRectF> markGlowBounds;
    double shadowOffset = 0;
    double shadowAlpha = 0.6;
    std::optional<QRectF> markFillBounds;

    // None when the paint size, the span or the centre is degenerate (zero, negative, infinite
    // or NaN), or when the disc or the ring would have no radius. `bounds` are the mark's visible
    // pixels; without usable ones there is no mark.
    static std::optional<PerfCoreMetrics> resolve(const RiRadarGeometry &geometry, std::optional<QRectF> bounds,
                                                  QSizeF paintSize, bool still, double animationValue);
    // A blur sigma kept in range: clamp(x, 0.01, 64), and 0.01 for a non-finite x.
    static double sigma(double x);
};

} // namespace kestrevan
