/*
 * Draws the chart and caches the result. SparklinePainter turns both lists into points on one
 * common scale and paints them in layers, from the filled area up to the hover marks.
 * PgaV3SparklineChart holds the current painter and renders it into a pixmap, which setPainter()
 * invalidates when the new inputs differ; other paint events copy the pixmap as long as its size
 * and pixel ratio still fit. Pointer events are handed on through callbacks, and the hovered index
 * comes back by way of setPainter().
 */
#include "presentation/widgets/pga_v3/sparkline/pga_v3_sparkline_painter.h"

#include "core/theme/argb.h"
#include "core/theme/pga_v3_kit_styles.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/pga_v3/sparkline/pga_v3_benchmark_dash.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace kestrevan {

namespace {

constexpr double kSparkLineWidth = 2;
constexpr double kSparkHoverLine = 1;
constexpr double kSparkDot = 3.2;
constexpr double kSparkRing = 1.5;
constexpr double kSparkBenchDot = 2.6;

} // namespace

double SparklinePainter::scaleMax() const
{
    // Starting at 1 keeps pointAt() from dividing by zero when the values are all 0.
    double max = 1;
    for (double v : series)
        max = std::max(max, v);
    for (const std::optional<double> &v : benchmarkSeries) {
        if (v)
            max = std::max(max, *v);
    }
    return max;
}

QPointF SparklinePainter::pointAt(int i, qsizetype n, double v, double max, QSizeF size)
{
    // Sample 1 of 5 with value 50, maximum 100 and size 200 x 80 lands at x = 50, y = 40; y is
    // flipped because painter coordinates grow downwards. A single sample sits at the left edge.
    const double x = n > 1 ? double(i) / double(n - 1) * size.width() : 0;
    return {x, size.height() - v / max * size.height()};
}

bool SparklinePainter::shouldRepaint(const SparklinePainter &previous) const
{
    // Comparing the data pointers is cheap. Equal lists built separately count as changed, which
    // costs one extra repaint but shows nothing wrong.
    return !series.isSharedWith(previous.series) || !benchmarkSeries.isSharedWith(previous.benchmarkSeries) ||
           hoverIndex != previous.hoverIndex;
}

void SparklinePainter::paint(QPainter &painter, QSizeF size) const
{
    if (series.isEmpty())
        return;
    const PgaV3SparklineStyle &st = pgaV3KitStyle().sparkline;
    const double max = scaleMax();
    const double w = size.width();
    const double h = size.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    QList<QPointF> points;
    points.reserve(series.size());
    for (qsizetype i = 0; i < series.size(); ++i)
        points.append(pointAt(int(i), series.size(), series.at(i), max, size));
    QPainterPath line;
    line.moveTo(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        line.lineTo(points.at(i));

    // 1. The area under the line, fading out toward the bottom.
    QPainterPath area = line;
    // Down to the bottom corners and back to the first point, which lies at x = 0.
    area.lineTo(w, h);
    area.lineTo(0, h);
    area.closeSubpath();
    // The gradient spans the chart's full height, not the line's own extent, so low stretches of
    // the series get a fainter fill than peaks.
    QLinearGradient fade(0, 0, 0, h);
    fade.setColorAt(0, QColor::fromRgba(argb::withOpacity(st.series, st.areaOpacity)));
    fade.setColorAt(1, QColor::fromRgba(argb::withOpacity(st.series, 0)));
    painter.fillPath(area, fade);

    // 2. The benchmark through its present values; gaps are bridged.
    QList<QPointF> bench;
    for (qsizetype i = 0; i < benchmarkSeries.size(); ++i) {
        // The index still counts the missing values, so the present ones keep their place in time.
        // A lone present value yields an empty polyline and no dashes.
        if (benchmarkSeries.at(i))
            bench.append(pointAt(int(i), benchmarkSeries.size(), *benchmarkSeries.at(i), max, size));
    }
    if (!bench.isEmpty()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(PgaV3BenchmarkDash::paint());
        painter.drawPath(PgaV3BenchmarkDash::dashPath(PgaV3BenchmarkDash::polyline(bench)));
    }

    // 3. The series line.
    QPen pen(QColor::fromRgba(st.series), zoomed(kSparkLineWidth));
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(line);

    // 4. The hovered sample.
    if (hoverIndex && *hoverIndex >= 0 && *hoverIndex < series.size()) {
        const int i = *hoverIndex;
        // The guide line goes first so that the dots cover it.
        const QPointF at = points.at(i);
        painter.setPen(QPen(QColor::fromRgba(st.hoverLine), zoomed(kSparkHoverLine)));
        painter.drawLine(QPointF(at.x(), 0), QPointF(at.x(), h));
        painter.setPen(QPen(QColor::fromRgba(st.hoverRing), zoomed(kSparkRing)));
        painter.setBrush(QColor::fromRgba(st.series));
        painter.drawEllipse(at, zoomed(kSparkDot), zoomed(kSparkDot));
        // The benchmark list may be shorter or have a gap here; then just the series dot is drawn.
        if (i < benchmarkSeries.size() && benchmarkSeries.at(i)) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(st.benchmark));
            painter.drawEllipse(pointAt(i, benchmarkSeries.size(), *benchmarkSeries.at(i), max, size),
                                zoomed(kSparkBenchDot), zoomed(kSparkBenchDot));
        }
    }
    painter.restore();
}

PgaV3SparklineChart::PgaV3SparklineChart(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pga-sparkline-chart"));
    // Without tracking, Qt sends move events only while a button is pressed.
    setMouseTracking(true);
}

void PgaV3SparklineChart::setPainter(const SparklinePainter &painter)
{
    // Must be compared before m_painter is overwritten, or nothing would ever differ.
    const bool repaint = painter.shouldRepaint(m_painter);
    m_painter = painter;
    if (repaint) {
        m_pictureValid = false;
        update();
    }
}

void PgaV3SparklineChart::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    // The pixmap is sized in device pixels to stay sharp: 288 x 80 at a ratio of 1.5 becomes 432 x
    // 120.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (pixels.isEmpty())
        return;
    if (!m_pictureValid || m_picture.size() != pixels || m_picture.devicePixelRatio() != ratio) {
        m_picture = QPixmap(pixels);
        // Set before painting starts, so the painter works in the widget's logical coordinates.
        m_picture.setDevicePixelRatio(ratio);
        // A new pixmap has undefined content; clearing it also lets the card's background show
        // through the translucent area.
        m_picture.fill(Qt::transparent);
        QPainter painter(&m_picture);
        m_painter.paint(painter, QSizeF(size()));
        m_pictureValid = true;
        ++m_paints;
    }
    QPainter(this).drawPixmap(0, 0, m_picture);
}

void PgaV3SparklineChart::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    // The position is relative to the chart, and no handler needs to be set.
    if (onHover)
        onHover(event->position());
}

void PgaV3SparklineChart::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (onLeave)
        onLeave();
}

} // namespace kestrevan
