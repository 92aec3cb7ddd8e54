/*
 * Converts axis numbers and scores into angles and points of a square wheel box, all derived from
 * the few values that riWebGeometry() fills in.
 */
#include "presentation/screens/performance/performance_profile_widget/role_insights/web_stage/ri_radar_geometry.h"

#include "presentation/screens/performance/performance_profile_widget/role_insights/chrome/ri_text.h"

#include <algorithm>
#include <cmath>

namespace kestrevan {

double RiRadarGeometry::step() const
{
    return 2 * M_PI / std::max(axisCount, 1);
}

double RiRadarGeometry::angleOf(int axis) const
{
    return startAngle + axis * step();
}

QPointF RiRadarGeometry::point(int axis, double fraction) const
{
    const double angle = angleOf(axis);
    const double reach = span() * fraction;
    return {size / 2 + std::cos(angle) * reach, size / 2 + std::sin(angle) * reach};
}

double RiRadarGeometry::fractionForScore(double score)
{
    return RiWebWheelMetrics::kHub + RiWebWheelMetrics::kRingStep * score;
}

RiRadarGeometry riWebGeometry(int axisCount, int firstGroupSize, double size)
{
    RiRadarGeometry geometry;
    geometry.size = size;
    geometry.axisCount = std::max(axisCount, 1);
    geometry.inner = size / 6;
    // Needs axisCount set first, as step() reads it. With 4 axes and a first group of 1, axis 0 is
    // at −5π/4, so axes 1 and 2 fall at −3π/4 and −π/4, either side of 12 o'clock.
    geometry.startAngle = -M_PI / 2 - (firstGroupSize + 0.5) * geometry.step();
    return geometry;
}

} // namespace kestrevan
