/*
 * Draws the trend chart's axis ticks and dashed frame as plain filled rectangles. PainterView
 * keeps one painter and hands it the widget's current size at each paint event, so the painters
 * store no geometry.
 */
#include "presentation/screens/performance/performance_profile_widget/trend_analysis_chart/trend_axis_painters.h"

#include "core/trend_chart/trend_chart_rules.h"

#include <QPainter>

namespace kestrevan {

// Widget y grows downwards, hence the subtraction: 20 of a maximum 50 in a strip 200 tall gives
// 200 - 80 = 120. maxY must not be zero, which paint checks first.
double YAxisTicksPainter::tickY(double value, double maxY, double height)
{
    return height - value / maxY * height;
}

void YAxisTicksPainter::paint(QPainter &painter, QSizeF size) const
{
    if (maxY <= 0)
        return;
    for (const double value : ticks) {
        const double y = tickY(value, maxY, size.height());
        painter.fillRect(QRectF(0, y, size.width(), strokeWidth), QColor::fromRgba(color));
    }
}

void XAxisTicksPainter::paint(QPainter &painter, QSizeF size) const
{
    if (count <= 0)
        return;
    const double spacing = TrendChartRules::labelSpacing(size.width(), count);
    for (int i = 0; i < count; ++i)
        if (TrendChartRules::showsXLabel(i, labelStep))
            painter.fillRect(QRectF(i * spacing, 0, strokeWidth, size.height()), QColor::fromRgba(color));
}

void DashedFramePainter::paint(QPainter &painter, QSizeF size) const
{
    const QColor c = QColor::fromRgba(color);
    const double w = size.width(), h = size.height();
    for (double x = 0; x < w; x += kPeriod) {
        // The last dash is cut at the edge: a width of 18 starts dashes at 0, 8 and 16, the last
        // one 2 long.
        const double len = std::min(kDash, w - x);
        painter.fillRect(QRectF(x, 0, len, 1), c);
        painter.fillRect(QRectF(x, h - 1, len, 1), c);
    }
    for (double y = 0; y < h; y += kPeriod) {
        const double len = std::min(kDash, h - y);
        painter.fillRect(QRectF(0, y, 1, len), c);
        painter.fillRect(QRectF(w - 1, y, 1, len), c);
    }
}

template <class Painter> void PainterView<Painter>::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_painter.paint(painter, QSizeF(size()));
}

// paintEvent is defined in this file, so a painter type needs its instantiation here for other
// files to link.
template class PainterView<YAxisTicksPainter>;
template class PainterView<XAxisTicksPainter>;
template class PainterView<DashedFramePainter>;

} // namespace kestrevan
