#pragma once

#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QPolygonF>

namespace kestrevan {

// The dashed benchmark line, shared by the sparkline chart and its legend swatch.
class PgaV3BenchmarkDash {
public:
    PgaV3BenchmarkDash() = delete;

    static constexpr double kOn = 4;
    static constexpr double kPeriod = 8;
    static constexpr double kWidth = 1.5;

    // The stroke: the benchmark colour, 1.5 px, butt caps, round joins.
    static QPen paint();
    // Straight through `points` in order; empty with fewer than two.
    static QPainterPath polyline(const QList<QPointF> &points);
    // The dashes of `contours`, 4 on and 4 off, measured along all of them from the first one's
    // start: the phase carries from one contour into the next.
    static QPainterPath dashPath(const QList<QPolygonF> &contours);
    // The dashes of a path's contours (curves flattened).
    static QPainterPath dashPath(const QPainterPath &path);
};

} // namespace kestrevan
