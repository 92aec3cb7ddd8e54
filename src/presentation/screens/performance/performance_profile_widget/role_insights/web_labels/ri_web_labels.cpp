/*
 * Draws and measures the lettering and dashed rings of a role-insights web, and works out where
 * axis labels and score points go. One measuring function decides both whether a sector name must
 * be cut and how far each letter moves along its arc. Angles are in radians, grow clockwise on
 * screen and become degrees only for Qt's painting calls. Nothing is kept between calls, and the
 * painter's state is restored after drawing.
 */
#include "presentation/screens/performance/performance_profile_widget/role_insights/web_labels/ri_web_labels.h"

#include "core/theme/text_painter.h"
#include "data/models/role_insights/role_insights_data.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/chrome/ri_text.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/web_stage/ri_radar_geometry.h"

#include <QPainter>
#include <QTextBoundaryFinder>

#include <cmath>
#include <numbers>

namespace kestrevan {

namespace {

// The user-perceived characters of `text`, so that a base letter and its marks stay together.
QStringList riGraphemesOf(const QString &text)
{
    QStringList clusters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start)
            clusters.append(text.mid(start, end - start));
        start = end;
    }
    return clusters;
}

double riDegrees(double radians)
{
    return radians * 180.0 / std::numbers::pi;
}

} // namespace

void riWebArcText(QPainter &painter, const QString &text, QPointF centre, const TextStyle &style, double radius,
                  double middleAngle)
{
    const QStringList clusters = riGraphemesOf(text);
    if (clusters.isEmpty())
        return;
    QList<double> widths;
    double total = 0;
    for (const QString &cluster : clusters) {
        widths.append(riWebTextWidth(cluster, style));
        total += widths.last();
    }
    const double height = style.lineHeight();
    // Angles advance along the circle through the middle of the letters.
    const double r = radius + height / 2;
    if (!(r > 0))
        return;
    const bool flipped = std::sin(middleAngle) > 0;
    const double s = flipped ? -1.0 : 1.0;
    // Starts half the text's angle before the middle: a total width of 44 at r = 110 spans 0.4
    // radians, so a starts 0.2 short of middleAngle, or 0.2 past it when flipped.
    double a = middleAngle - (total / 2) * s / r;
    for (qsizetype i = 0; i < clusters.size(); ++i) {
        const double w = widths[i];
        // Half a width before drawing and half after puts each cluster's middle on its own angle,
        // whatever the widths of its neighbours.
        a += s * (w / 2) / r;
        painter.save();
        painter.translate(centre + QPointF(std::cos(a), std::sin(a)) * radius);
        // At 12 o'clock a is −π/2 and s is 1, at 6 o'clock a is π/2 and s is −1; both give a
        // rotation of 0, so the letters stand upright.
        painter.rotate(riDegrees(a + s * std::numbers::pi / 2));
        // The origin lies on the circle, so the box has to extend outward: above it in the upper
        // half, below it when flipped.
        const QRectF box(-w / 2, flipped ? 0.0 : -height, w, height);
        TextPainter::draw(painter, box, Qt::AlignLeft | Qt::AlignTop, clusters[i], style);
        painter.restore();
        a += s * (w / 2) / r;
    }
}

QString riWebSectorName(const QString &title, const TextStyle &style, double startAngle, double endAngle,
                        double radius)
{
    QString name = title;
    // Line breaks become spaces first, or a title broken over two lines would miss the comparisons
    // below.
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (name == QLatin1String("Support Contribution"))
        return QStringLiteral("SUPPORT");
    if (name == QLatin1String("Objective Impact"))
        return QStringLiteral("OBJECTIVE");
    if (name == QLatin1String("Other Stats"))
        return QStringLiteral("OTHER");
    const double room = std::abs(endAngle - startAngle) * radius * 0.9;
    if (riWebTextWidth(name.toUpper(), style) > room) {
        // A single long word stays whole: cutting it would leave nothing readable.
        const qsizetype space = name.indexOf(QLatin1Char(' '));
        if (space >= 0)
            name = name.left(space);
    }
    return name.toUpper();
}

double riWebTextWidth(const QString &text, const TextStyle &style)
{
    return TextPainter::width(style, text);
}

QPainterPath riWebDashedCirclePath(QPointF centre, double radius, double dash, double gap)
{
    QPainterPath path;
    const double period = dash + gap;
    if (!(radius > 0) || !(period > 0) || !std::isfinite(radius))
        return path;
    const int count = int(std::floor(2 * std::numbers::pi * radius / period));
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Screen angles grow clockwise; QPainterPath's grow counter-clockwise.
    for (int i = 0; i < count; ++i) {
        // For a radius of 10, a dash of 4 and a gap of 2, 62.8 / 6 gives 10 dashes that start 0.6
        // radians apart.
        const double start = riDegrees(i * period / radius);
        // Moves without drawing; arcTo alone would join this dash to the end of the previous one
        // with a line.
        path.arcMoveTo(circle, -start);
        path.arcTo(circle, -start, -riDegrees(dash / radius));
    }
    return path;
}

void riWebDashedCircle(QPainter &painter, QPointF centre, const QPen &pen, double radius, double dash,
                       double gap)
{
    const QPainterPath dashes = riWebDashedCirclePath(centre, radius, dash, gap);
    if (dashes.isEmpty())
        return;
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(dashes);
    painter.restore();
}

QRectF perfBandLabelRect(const RiRadarGeometry &geometry, int axis, const QString &label, double labelScale)
{
    const QSizeF size = TextPainter::size(RiWebWheelMetrics::labelStyle(labelScale, 0), label);
    const double w = size.width();
    const double h = size.height();
    const QPointF p = geometry.point(axis, RiWebWheelMetrics::kBandLabel);
    const double theta = geometry.angleOf(axis);
    QPointF topLeft;
    // A cosine of 0.35 is about 69.5°, so labels within roughly 20° of the vertical are centred
    // over or under their anchor, and the rest go beside it.
    if (std::cos(theta) > 0.35)
        topLeft = {p.x(), p.y() - h / 2};
    else if (std::cos(theta) < -0.35)
        topLeft = {p.x() - w, p.y() - h / 2};
    else
        topLeft = {p.x() - w / 2, std::sin(theta) >= 0 ? p.y() : p.y() - h};
    return {topLeft, size};
}

QPointF perfTip(const RiRadarGeometry &geometry, int axis, const RiStat &stat)
{
    return geometry.point(axis, RiRadarGeometry::fractionForScore(stat.score));
}

} // namespace kestrevan
