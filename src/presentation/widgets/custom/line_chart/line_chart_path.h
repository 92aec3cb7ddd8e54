#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>

namespace kestrevan {

// The shapes of a chart's lines, in pixels.
class LineChartPath {
public:
    LineChartPath() = delete;

    // Straight pieces through `points`.
    static QPainterPath straight(const QList<QPointF> &points);
    // One cubic piece between each two neighbours. The tangent at a point is half the distance
    // between its neighbours (the point itself at an end) times `smoothness`; 0 draws straight
    // pieces. With `preventOvershoot` each piece's control points are held within the y range of
    // its two ends, so the piece stays inside it: no bump above a peak or below a trough.
    static QPainterPath curved(const QList<QPointF> &points, double smoothness, bool preventOvershoot);
    // `dash` (on and off lengths in pixels) as a pen pattern, which Qt counts in line widths; an
    // odd list is repeated once so that on and off alternate. Empty for a solid line.
    static QList<qreal> penDashPattern(const QList<double> &dash, double lineWidth);
};

} // namespace kestrevan
