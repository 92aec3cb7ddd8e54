/*
 * Builds the dashed benchmark stroke as geometry: a line through points is cut into separate short
 * polygons, which the caller then strokes with the solid pen from paint(). The pattern position is
 * measured over the running length of the contours, so it does not restart at a corner or at a new
 * contour.
 */
#include "presentation/widgets/pga_v3/sparkline/pga_v3_benchmark_dash.h"

#include "core/theme/pga_v3_kit_styles.h"
#include "core/theme/ui_scale.h"

#include <QLineF>

#include <cmath>

namespace kestrevan {

namespace {

// Absorbs floating-point error where a dash boundary should fall exactly, which would otherwise
// leave sliver dashes or an extra step.
constexpr double kPgaDashEpsilon = 0.000001;

// The piece of `contour` between the distances `from` and `to` along it.
QPolygonF pgaDashPiece(const QPolygonF &contour, double from, double to)
{
    // A piece that crosses a corner keeps the corner as a point, so the dash bends there and the
    // pen's round join applies.
    QPolygonF piece;
    double walked = 0;
    for (qsizetype i = 1; i < contour.size(); ++i) {
        const QLineF segment(contour.at(i - 1), contour.at(i));
        const double length = segment.length();
        const double start = walked;
        const double end = walked + length;
        walked = end;
        // Zero-length segments are skipped because the divisions below use the length.
        if (end < from || length <= 0)
            continue;
        if (start > to)
            break;
        if (piece.isEmpty())
            piece.append(segment.pointAt((std::max(from, start) - start) / length));
        piece.append(segment.pointAt((std::min(to, end) - start) / length));
    }
    return piece;
}

double pgaContourLength(const QPolygonF &contour)
{
    double length = 0;
    for (qsizetype i = 1; i < contour.size(); ++i)
        length += QLineF(contour.at(i - 1), contour.at(i)).length();
    return length;
}

} // namespace

QPen PgaV3BenchmarkDash::paint()
{
    QPen pen(QColor::fromRgba(pgaV3KitStyle().sparkline.benchmark), zoomed(kWidth));
    // Flat caps end at the dash's last point; square or round ones would reach into the gaps.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QPainterPath PgaV3BenchmarkDash::polyline(const QList<QPointF> &points)
{
    QPainterPath path;
    if (points.size() < 2)
        return path;
    path.moveTo(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points.at(i));
    return path;
}

QPainterPath PgaV3BenchmarkDash::dashPath(const QList<QPolygonF> &contours)
{
    QPainterPath out;
    double before = 0; // length of the contours already walked
    for (const QPolygonF &contour : contours) {
        const double length = pgaContourLength(contour);
        double d = 0;
        while (d < length - kPgaDashEpsilon) {
            // Two contours of length 10: the first draws 0-4 and 8-10; the second starts at 10, so
            // m is 2 and its first dash is 0-2, the rest of the broken one.
            double m = std::fmod(before + d, kPeriod);
            if (kPeriod - m < kPgaDashEpsilon)
                m = 0;
            const bool on = m < kOn - kPgaDashEpsilon;
            const double e = d + std::min((on ? kOn : kPeriod) - m, length - d);
            if (on) {
                const QPolygonF piece = pgaDashPiece(contour, d, e);
                if (piece.size() >= 2)
                    out.addPolygon(piece);
            }
            d = e;
        }
        before += length;
    }
    return out;
}

QPainterPath PgaV3BenchmarkDash::dashPath(const QPainterPath &path)
{
    return dashPath(path.toSubpathPolygons());
}

} // namespace kestrevan
