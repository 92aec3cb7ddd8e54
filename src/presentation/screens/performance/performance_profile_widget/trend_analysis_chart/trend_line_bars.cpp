/*
 * Maps each trend segment to one line of the line chart, in the same order, copying its geometry
 * and taking its colour from the chart style.
 */
#include "presentation/screens/performance/performance_profile_widget/trend_analysis_chart/trend_line_bars.h"

namespace kestrevan {

LineChartBar trendLineBar(const TrendLineSegment &segment, const TrendChartStyle &style)
{
    // Line and dots share this one colour, so a segment's dots always match its coached or
    // uncoached line.
    const QRgb color = segment.coached ? style.coached : style.uncoached;
    return {
        .spots = segment.spots,
        .color = color,
        .width = segment.lineWidth,
        .dash = segment.dash,
        .curved = true,
        .smoothness = segment.smoothness,
        .dots = {.show = segment.showDots, .radius = segment.dotRadius, .color = color},
    };
}

QList<LineChartBar> trendLineBars(const QList<TrendLineSegment> &segments, const TrendChartStyle &style)
{
    QList<LineChartBar> bars;
    bars.reserve(segments.size());
    for (const TrendLineSegment &segment : segments)
        bars.append(trendLineBar(segment, style));
    return bars;
}

} // namespace kestrevan
