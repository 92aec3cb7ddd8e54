/*
 * Turns a wheel's span, a paint size and a breath value into the radii, glow widths, blur sigmas
 * and mark rectangles of one frame. The size and span are checked first, and a bad one yields no
 * metrics at all. Lengths then come from one unit, so the core keeps its proportions as the wheel
 * grows. Unusable mark bounds drop only the mark's rectangles, and the rest of the frame stays
 * valid.
 */
#include "presentation/screens/performance/performance_profile_widget/role_insights/web_core/perf_core_metrics.h"

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

bool riUsable(const QRectF &rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) &&
           std::isfinite(rect.height()) && rect.width() > 0 && rect.height() > 0;
}

std::optional<QRectF> riGrown(const std::optional<QRectF> &rect, double by)
{
    if (!rect)
        return std::nullopt;
    const QRectF grown = rect->adjusted(-by, -by, by, by);
    return riUsable(grown) ? std::optional<QRectF>(grown) : std::nullopt;
}

} // namespace

double PerfCoreMetrics::sigma(double x)
{
    return std::isfinite(x) ? std::clamp(x, 0.01, 64.0) : 0.01;
}

std::optional<PerfCoreMetrics> PerfCoreMetrics::resolve(const RiRadarGeometry &geometry,
                                                        std::optional<QRectF> bounds, QSizeF paintSize,
                                                        bool still, double animationValue)
{
    const double w = paintSize.width();
    const double h = paintSize.height();
    if (!std::isfinite(w) || !std::isfinite(h) || !(w > 0) || !(h > 0))
        return std::nullopt;
    const double d = geometry.span();
    const QPointF c(w / 2, h / 2);
    if (!std::isfinite(d) || d <= 0 || !std::isfinite(c.x()) || !std::isfinite(c.y()))
        return std::nullopt;
    const double u = d / 112;
    if (!std::isfinite(u) || u <= 0)
        return std::nullopt;

    PerfCoreMetrics m;
    m.centre = c;
    m.unit = u;
    m.breath = std::isfinite(animationValue) ? std::clamp(animationValue, 0.0, 1.0) : kStillBreath;
    // Maps the breath range 0.15 to 1 onto 0 to 1. A breathing frame at 0.8 gets f = 0.765, glow
    // 0.859 and scale 1.058; a still one gets glow 0.8 and scale 1.
    const double f = std::clamp((m.breath - 0.15) / 0.85, 0.0, 1.0);
    m.glow = still ? m.breath : 0.4 + 0.6 * f;
    m.scale = still ? 1.0 : 0.92 + 0.18 * f;
    // For a span of 112 the unit is 1, the hub 33.6, the disc 29.1 and the ring 30.1.
    m.hubRadius = 0.3 * d;
    m.discRadius = 0.3 * d - 4.5 * u;
    m.ringRadius = 0.3 * d - 3.5 * u;
    if (m.discRadius <= 0 || m.ringRadius <= 0)
        return std::nullopt;
    m.outerGlowWidth = 14 * u * m.scale;
    m.outerGlowSigma = sigma(22 * u * m.scale);
    m.innerGlowWidth = 6 * u;
    m.innerGlowSigma = sigma(10 * u);
    m.ringWidth = 1.25 * u;
    m.haloRadius = 0.72 * m.discRadius * m.scale;
    m.markSigma = sigma(6 * u);
    m.shadowOffset = 0.5 * u;
    m.shadowAlpha = 0.6;
    if (bounds && riUsable(*bounds)) {
        const double markHeight = 38 * u;
        // Height is fixed and width follows the bounds' aspect ratio: bounds of 200 by 100 give a
        // mark 76u wide and 38u high.
        const double markWidth = markHeight * (bounds->width() / bounds->height());
        const QRectF mark(c.x() - markWidth / 2, c.y() - markHeight / 2, markWidth, markHeight);
        if (riUsable(mark)) {
            m.markRect = mark;
            // Three sigmas of margin give the blur room to fade out before the layer's edge.
            m.markGlowBounds = riGrown(m.markRect, 3 * m.markSigma);
            m.markFillBounds = riGrown(m.markRect, 2 * u);
        }
    }
    return m;
}

} // namespace kestrevan
