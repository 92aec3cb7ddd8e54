/*
 * Tells a listener where a dot is about to be painted, then paints it; forLine wraps a per-dot
 * painter factory in the callable the line chart uses.
 */
#include "presentation/screens/performance/performance_profile_widget/trend_analysis_chart/capturing_dot_painter.h"

#include "presentation/widgets/custom/line_chart/line_chart_dot.h"

namespace kestrevan {

void CapturingDotPainter::draw(QPainter &painter, QPointF offset) const
{
    // The callback is optional; without one the dot is only painted.
    if (onCaptured)
        onCaptured(index, offset);
    LineChartDotPaint::paint(painter, offset, {.color = color, .radius = radius, .glow = glowColor, .ring = pending});
}

LineChartDotPainter CapturingDotPainter::forLine(std::function<CapturingDotPainter(const LineChartDot &dot)> painterFor)
{
    return [painterFor = std::move(painterFor)](QPainter &painter, const LineChartDot &dot) {
        painterFor(dot).draw(painter, dot.position);
    };
}

} // namespace kestrevan
