#pragma once

#include <QPointF>

namespace kestrevan {

// The geometry every layer of a role-insights web shares. Angles are screen angles (y down):
// −π/2 is 12 o'clock and angles grow clockwise.
struct RiRadarGeometry {
    double size = 0;       // side of the square box that holds the wheel; the centre is its middle
    int axisCount = 1;     // at least 1
    double inner = 0;      // size / 6
    double startAngle = 0; // angle of axis 0

    // Where a score of 10 lies from the centre: size / 2 − inner.
    double span() const { return size / 2 - inner; }
    double step() const;
    double angleOf(int axis) const;
    // The point at `fraction` of the span along axis `axis`, in the wheel box.
    QPointF point(int axis, double fraction) const;
    // A score's fraction of the span: 0.3 + 0.07 × score, not clamped.
    static double fractionForScore(double score);

    friend bool operator==(const RiRadarGeometry &, const RiRadarGeometry &) = default;
};

// The geometry of a web with `axisCount` axes in a `size` box, turned so that 12 o'clock lies
// halfway between axes k and k + 1 for `firstGroupSize` = k (1 when there is no group).
RiRadarGeometry riWebGeometry(int axisCount, int firstGroupSize, double size);

} // namespace kestrevan
