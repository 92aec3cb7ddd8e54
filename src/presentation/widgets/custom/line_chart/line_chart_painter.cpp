/*
 * Turns chart data into painter calls for one frame. The box is first cut down to the plot, and
 * from then on grid, lines, dots and labels all place their values through the same data-to-pixel
 * mapping, so they line up. Grid and labels also share one routine that lists the multiples of an
 * interval. No state is kept between frames, and the painter is handed back as it came.
 */
#include "presentation/widgets/custom/line_chart/line_chart_painter.h"

#include "presentation/widgets/custom/line_chart/line_chart_dot.h"
#include "presentation/widgets/custom/line_chart/line_chart_path.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

constexpr qsizetype kMostAxisValues = 4096;
// Tolerance in intervals for rounding errors: 0.3 / 0.1 comes out just below 3, and a bare floor
// would lose the value at 0.3.
constexpr double kSlack = 1e-9;

// Flat caps keep dashes at their given length; round or square ones would eat into the gaps. An
// empty pattern leaves the pen solid.
QPen penFor(QRgb color, double width, const QList<double> &dash)
{
    QPen pen(QColor::fromRgba(color), width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    if (const QList<qreal> pattern = LineChartPath::penDashPattern(dash, width); !pattern.isEmpty())
        pen.setDashPattern(pattern);
    return pen;
}

// A line of whole width lands on whole pixels rather than smearing over two, and one on the
// plot's edge stays inside it.
double crisp(double position, double width, double low, double high)
{
    // Snaps the line's edge, not its centre: width 1 at 10.3 becomes 10.5 and covers 10 to 11,
    // width 2 becomes 10 and covers 9 to 11. Fractional widths are not snapped.
    if (width == std::round(width))
        position = std::floor(position - width / 2 + 0.5) + width / 2;
    // Clamping comes after snapping, which can push a line over the edge: in a plot from 0 to 100,
    // width 1 at 100 snaps to 100.5 and is pulled back to 99.5. The inner max keeps the upper
    // bound from falling below the lower one, as std::clamp requires, when the plot is thinner
    // than the line.
    return std::clamp(position, low + width / 2, std::max(low + width / 2, high - width / 2));
}

void strokeLine(QPainter &painter, QPointF from, QPointF to, const LineChartStroke &stroke, QRgb fallback)
{
    // Qt draws a pen of width 0 as a one-pixel line, so no width has to mean no call.
    if (stroke.width <= 0)
        return;
    painter.setPen(penFor(stroke.color.value_or(fallback), stroke.width, stroke.dash));
    painter.drawLine(from, to);
}

// Only the y of the mapped point is used; minX merely fills the other coordinate. A value outside
// the range ends up on the nearest edge of the plot, because crisp clamps it.
void paintHorizontal(QPainter &painter, const QRectF &plot, const LineChartData &data, double value,
                     const LineChartStroke &stroke, QRgb fallback)
{
    const double y = crisp(LineChartPainter::toPixel({data.minX, value}, plot, data).y(), stroke.width, plot.top(),
                           plot.bottom());
    strokeLine(painter, {plot.left(), y}, {plot.right(), y}, stroke, fallback);
}

void paintVertical(QPainter &painter, const QRectF &plot, const LineChartData &data, double value,
                   const LineChartStroke &stroke, QRgb fallback)
{
    const double x = crisp(LineChartPainter::toPixel({value, data.minY}, plot, data).x(), stroke.width, plot.left(),
                           plot.right());
    strokeLine(painter, {x, plot.top()}, {x, plot.bottom()}, stroke, fallback);
}

void paintGrid(QPainter &painter, const QRectF &plot, const LineChartData &data, const LineChartStyle &style)
{
    const LineChartGridLines &rows = data.horizontalGrid;
    for (const double value : LineChartPainter::axisValues(data.minY, data.maxY, rows.interval, true))
        if (!rows.show || rows.show(value))
            paintHorizontal(painter, plot, data, value, rows.stroke, style.grid);
    const LineChartGridLines &columns = data.verticalGrid;
    for (const double value : LineChartPainter::axisValues(data.minX, data.maxX, columns.interval, true))
        if (!columns.show || columns.show(value))
            paintVertical(painter, plot, data, value, columns.stroke, style.grid);
}

// Spots that are not finite are dropped, so the line runs straight on from the neighbour before to
// the one after. Indexes here may therefore differ from those in `bar.spots`, which is why
// paintDots walks the spots itself.
QList<QPointF> pixels(const LineChartBar &bar, const QRectF &plot, const LineChartData &data)
{
    QList<QPointF> points;
    points.reserve(bar.spots.size());
    for (const QPointF &spot : bar.spots)
        if (std::isfinite(spot.x()) && std::isfinite(spot.y()))
            points.append(LineChartPainter::toPixel(spot, plot, data));
    return points;
}

void paintBar(QPainter &painter, const QRectF &plot, const LineChartData &data, const LineChartBar &bar,
              const LineChartStyle &style)
{
    const QList<QPointF> points = pixels(bar, plot, data);
    // A single spot makes no line or fill, but paintDots can still show its dot.
    if (points.size() < 2)
        return;
    const QPainterPath line = bar.curved ? LineChartPath::curved(points, bar.smoothness, bar.preventOvershoot)
                                         : LineChartPath::straight(points);
    // The fill goes first so that the stroke lies over its upper edge. The area is the line
    // itself, closed by way of the plot's bottom corners under its last and first points.
    if (bar.fillBelow) {
        QPainterPath area = line;
        area.lineTo(points.last().x(), plot.bottom());
        area.lineTo(points.first().x(), plot.bottom());
        area.closeSubpath();
        // Pixel y grows downwards, so the smallest y is the line's highest point.
        const double top = std::min_element(points.cbegin(), points.cend(), [](QPointF a, QPointF b) {
                               return a.y() < b.y();
                           })->y();
        QRectF box(QPointF(points.first().x(), top), QPointF(points.last().x(), plot.bottom()));
        // A line lying flat on the bottom would give the gradient a box without height, so the box
        // is stretched to the whole plot.
        if (box.height() <= 0)
            box.setTop(plot.top());
        painter.fillPath(area, bar.fillBelow->toGradient(box));
    }
    if (bar.width > 0) {
        painter.setPen(penFor(bar.color.value_or(style.line), bar.width, bar.dash));
        // drawPath also fills with the current brush, which would colour the space between the
        // curve and its chord.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(line);
    }
}

void paintDots(QPainter &painter, const QRectF &plot, const LineChartData &data, const LineChartBar &bar,
               const LineChartStyle &style)
{
    const LineChartDots &dots = bar.dots;
    if (!dots.show)
        return;
    const QRgb color = dots.color.value_or(bar.color.value_or(style.line));
    for (qsizetype i = 0; i < bar.spots.size(); ++i) {
        const QPointF spot = bar.spots[i];
        // Skipped spots still count in `i`, so callbacks get the index within the bar's own list.
        if (!std::isfinite(spot.x()) || !std::isfinite(spot.y()))
            continue;
        if (dots.showDot && !dots.showDot(spot, int(i)))
            continue;
        const QPointF position = LineChartPainter::toPixel(spot, plot, data);
        if (dots.painter) {
            // A custom painter may change pen, brush or transform; restoring keeps that from
            // reaching the next dot.
            painter.save();
            dots.painter(painter, {int(i), spot, position});
            painter.restore();
        } else {
            LineChartDotPaint::paint(painter, position, {.color = color, .radius = dots.radius});
        }
    }
}

enum class Side { Left, Top, Right, Bottom };

// Gives each label a cell one interval long, centred on its value, so neighbouring cells touch
// without overlapping: range 0 to 10, interval 2 and height 100 make cells 20 high. The first and
// last cells can reach past the plot's ends.
void paintLabels(QPainter &painter, const QRectF &plot, const LineChartData &data, Side side,
                 const std::optional<LineChartSideLabels> &labels)
{
    if (!labels || !labels->build)
        return;
    const bool vertical = side == Side::Left || side == Side::Right;
    const double min = vertical ? data.minY : data.minX;
    const double max = vertical ? data.maxY : data.maxX;
    const double span = max - min;
    const double length = vertical ? plot.height() : plot.width();
    // An empty range has no scale to derive a spacing from, so a cell gets the side's full length.
    const double spacing = span > 0 ? labels->interval / span * length : length;
    const double reserved = labels->reservedSize;
    for (const double value : LineChartPainter::axisValues(min, max, labels->interval, false)) {
        // Only the coordinate along the side is read from `at`; `min` just fills the other one.
        const QPointF at = LineChartPainter::toPixel(vertical ? QPointF(min, value) : QPointF(value, min), plot, data);
        LineChartLabelSlot slot{.value = value};
        switch (side) {
        case Side::Left:
            slot.anchor = {plot.left(), at.y()};
            slot.cell = QRectF(plot.left() - reserved, at.y() - spacing / 2, reserved, spacing);
            break;
        case Side::Right:
            slot.anchor = {plot.right(), at.y()};
            slot.cell = QRectF(plot.right(), at.y() - spacing / 2, reserved, spacing);
            break;
        case Side::Top:
            slot.anchor = {at.x(), plot.top()};
            slot.cell = QRectF(at.x() - spacing / 2, plot.top() - reserved, spacing, reserved);
            break;
        case Side::Bottom:
            slot.anchor = {at.x(), plot.bottom()};
            slot.cell = QRectF(at.x() - spacing / 2, plot.bottom(), spacing, reserved);
            break;
        }
        painter.save();
        labels->build(painter, slot);
        painter.restore();
    }
}

} // namespace

QRectF LineChartPainter::plotRect(const QRectF &bounds, const LineChartData &data)
{
    // A negative size counts as no strip, so the plot never grows beyond the bounds.
    const auto reserved = [](const std::optional<LineChartSideLabels> &labels) {
        return labels ? std::max(0.0, labels->reservedSize) : 0.0;
    };
    QRectF plot = bounds.adjusted(reserved(data.leftLabels), reserved(data.topLabels), -reserved(data.rightLabels),
                                  -reserved(data.bottomLabels));
    // Strips larger than the bounds leave an empty plot rather than one with negative size.
    plot.setWidth(std::max(0.0, plot.width()));
    plot.setHeight(std::max(0.0, plot.height()));
    return plot;
}

// Values outside the range map outside the plot; nothing is clamped here. The y axis is flipped:
// with range 0 to 10 and a plot from 0 to 200, value 2.5 lies a quarter of the way up, at y 150.
QPointF LineChartPainter::toPixel(QPointF spot, const QRectF &plot, const LineChartData &data)
{
    const double spanX = data.maxX - data.minX;
    const double spanY = data.maxY - data.minY;
    const double fx = spanX != 0 ? (spot.x() - data.minX) / spanX : 0.0;
    const double fy = spanY != 0 ? (spot.y() - data.minY) / spanY : 0.0;
    return {plot.left() + fx * plot.width(), plot.bottom() - fy * plot.height()};
}

QList<double> LineChartPainter::axisValues(double min, double max, double interval, bool inside)
{
    QList<double> values;
    // Written as a negation so that a NaN interval is rejected too.
    if (!(interval > 0) || !std::isfinite(interval) || !std::isfinite(min) || !std::isfinite(max) || max < min)
        return values;
    // Works in whole multiples: from 0.5 to 3 with interval 1, k runs from 1 to 3, and `inside`
    // then drops 3.
    const double first = std::ceil(min / interval - kSlack);
    const double last = std::floor(max / interval + kSlack);
    if (last - first + 1 > kMostAxisValues)
        return values;
    for (double k = first; k <= last; ++k) {
        // Multiplying afresh keeps rounding errors from adding up, as they would by repeated
        // addition.
        const double value = k * interval;
        if (inside && (std::abs(value - min) < kSlack * interval || std::abs(value - max) < kSlack * interval))
            continue;
        values.append(value);
    }
    return values;
}

void LineChartPainter::paint(QPainter &painter, const QRectF &bounds, const LineChartData &data,
                             const LineChartStyle &style)
{
    const QRectF plot = plotRect(bounds, data);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintGrid(painter, plot, data, style);
    for (const LineChartBar &bar : data.bars)
        paintBar(painter, plot, data, bar, style);
    for (const LineChartExtraLine &line : data.horizontalLines)
        paintHorizontal(painter, plot, data, line.value, line.stroke, style.grid);
    for (const LineChartExtraLine &line : data.verticalLines)
        paintVertical(painter, plot, data, line.value, line.stroke, style.grid);
    // Dots get a second pass over the bars, so a later line cannot cover an earlier line's dots.
    for (const LineChartBar &bar : data.bars)
        paintDots(painter, plot, data, bar, style);
    paintLabels(painter, plot, data, Side::Left, data.leftLabels);
    paintLabels(painter, plot, data, Side::Top, data.topLabels);
    paintLabels(painter, plot, data, Side::Right, data.rightLabels);
    paintLabels(painter, plot, data, Side::Bottom, data.bottomLabels);
    painter.restore();
}

} // namespace kestrevan
