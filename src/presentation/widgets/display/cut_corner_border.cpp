/*
 * Builds the closed six-point outline of a rectangle with two opposite corners cut, after turning
 * away unusable rectangles and bounding the cuts.
 */
#include "presentation/widgets/display/cut_corner_border.h"

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

} // namespace

QPainterPath CutCornerBorder::pathFor(const QRectF &rect, double cutX, double cutY)
{
    const double left = rect.left();
    const double top = rect.top();
    const double right = rect.right();
    const double bottom = rect.bottom();
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom) ||
        left >= right || top >= bottom)
        return {};
    // NaN would pass through the clamp, so it is zeroed first. Half a side is the limit: a 6 × 10
    // box with cuts 4 × 7 gets 3 × 5.
    const double cx = std::clamp(finiteOrZero(cutX), 0.0, (right - left) / 2);
    const double cy = std::clamp(finiteOrZero(cutY), 0.0, (bottom - top) / 2);
    QPainterPath path;
    path.moveTo(left + cx, top);
    path.lineTo(right, top);
    path.lineTo(right, bottom - cy);
    path.lineTo(right - cx, bottom);
    path.lineTo(left, bottom);
    path.lineTo(left, top + cy);
    path.closeSubpath();
    return path;
}

} // namespace kestrevan
