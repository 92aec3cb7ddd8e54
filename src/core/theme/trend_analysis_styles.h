#pragma once

#include "core/theme/text_style.h"

#include <QRgb>

// The looks of the profile's trend chart card (its axes, frame, legend and range field) and of
// its hover tooltip. The values live in trend_analysis_styles.cpp, taken from the tokens.
namespace kestrevan {

struct TrendAnalysisChartStyle {
    // Tick marks, tick labels, the uncoached legend dot and text.
    QRgb axis = 0;
    // The dashed frame round the plot and the grid lines.
    QRgb frame = 0;
    // The coached legend dot and text.
    QRgb coached = 0;
    QRgb rangeFill = 0;
    QRgb rangeBorder = 0;
    QRgb rangeText = 0;
    QRgb chevron = 0;
    QRgb menuFill = 0;
    QRgb menuText = 0;
    // Behind the menu item under the pointer.
    QRgb menuHover = 0;
};

struct TrendHoverTooltipStyle {
    QRgb value = 0;
    QRgb date = 0;
    QRgb time = 0;
    QRgb win = 0;
    QRgb loss = 0;
    // Any other status, "Pending" among them.
    QRgb neutral = 0;

    // Rajdhani at 11 text units in `weight` and `color`.
    static TextStyle tooltipType(int weight, QRgb color);
};

const TrendAnalysisChartStyle &trendAnalysisChartStyle();
const TrendHoverTooltipStyle &trendHoverTooltipStyle();

} // namespace kestrevan
