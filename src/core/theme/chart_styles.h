#pragma once

#include <QRgb>

// The looks of the line-chart component (src/presentation/widgets/custom/line_chart) and of the
// charts drawn on it. Each struct has its default instance; the values live in chart_styles.cpp,
// taken from the semantic tokens.
namespace kestrevan {

// What the line chart draws where its data names no colour.
struct LineChartStyle {
    // A line, and its dots.
    QRgb line = 0;
    QRgb grid = 0;
    // The ring that marks a dot (a match whose analysis is pending or failed).
    QRgb ring = 0;
};

// The profile's trend chart: coached stretches solid in the accent, the others dashed in slate.
struct TrendChartStyle {
    QRgb coached = 0;
    QRgb uncoached = 0;
    // The glow behind a coached dot.
    QRgb coachedGlow = 0;
    QRgb grid = 0;
};

const LineChartStyle &lineChartStyle();
const TrendChartStyle &trendChartStyle();

} // namespace kestrevan
