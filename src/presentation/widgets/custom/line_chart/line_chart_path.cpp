/*
 * Builds the paths and dash patterns that chart lines are stroked and filled with. It works on
 * points already mapped to pixels, so smoothing follows the shape on screen rather than the data's
 * units.
 */
#include "presentation/widgets/custom/line_chart/line_chart_path.h"

#include <algorithm>

namespace kestrevan {

namespace {

// The index is held at the ends, so an end point uses its only neighbour. Between neighbours (0,
// 0) and (20, 10), smoothness 0.35 gives (3.5, 1.75). `points` must not be empty.
QPointF tangentAt(const QList<QPointF> &points, qsizetype i, double smoothness)
{
    const QPointF previous = points[std::max<qsizetype>(i - 1, 0)];
    const QPointF next = points[std::min(i + 1, points.size() - 1)];
    return (next - previous) / 2.0 * smoothness;
}

// A piece may rise or fall, so the two ends are sorted first; std::clamp needs its bounds in
// order.
QPointF clampedY(QPointF point, double a, double b)
{
    return {point.x(), std::clamp(point.y(), std::min(a, b), std::max(a, b))};
}

} // namespace

QPainterPath LineChartPath::straight(const QList<QPointF> &points)
{
    QPainterPath path;
    if (points.isEmpty())
        return path;
    path.moveTo(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    return path;
}

QPainterPath LineChartPath::curved(const QList<QPointF> &points, double smoothness, bool preventOvershoot)
{
    if (smoothness == 0)
        return straight(points);
    QPainterPath path;
    if (points.isEmpty())
        return path;
    path.moveTo(points.first());
    // Each tangent serves the piece arriving at a point and the one leaving it, so the curve
    // passes through without a corner unless clamping moves a control point.
    QPointF leaving = tangentAt(points, 0, smoothness);
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPointF from = points[i - 1];
        const QPointF to = points[i];
        const QPointF arriving = tangentAt(points, i, smoothness);
        QPointF c1 = from + leaving;
        QPointF c2 = to - arriving;
        if (preventOvershoot) {
            // A cubic stays inside the hull of its control points.
            c1 = clampedY(c1, from.y(), to.y());
            c2 = clampedY(c2, from.y(), to.y());
        }
        path.cubicTo(c1, c2, to);
        leaving = arriving;
    }
    return path;
}

QList<qreal> LineChartPath::penDashPattern(const QList<double> &dash, double lineWidth)
{
    // Also guards the division by the width below.
    if (dash.isEmpty() || lineWidth <= 0)
        return {};
    QList<qreal> pattern;
    // Lengths 6 and 3 at width 2 become 3 and 1.5; a lone 5 at width 1 becomes 5, 5.
    const int repeats = dash.size() % 2 == 0 ? 1 : 2;
    for (int r = 0; r < repeats; ++r)
        for (const double length : dash)
            pattern.append(std::max(length, 0.0) / lineWidth);
    // A pattern without length would never advance along the line.
    if (std::all_of(pattern.cbegin(), pattern.cend(), [](qreal v) { return v <= 0; }))
        return {};
    return pattern;
}

} // namespace kestrevan
