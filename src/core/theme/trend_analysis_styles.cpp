/*
 * Builds two colour sets from the tokens, each on its first call and shared by reference
 * afterwards, and makes the tooltip's text styles on demand. The colours do not depend on the
 * window and can be kept, while a text style carries a scaled size and is made anew on each call.
 */
#include "core/theme/trend_analysis_styles.h"

#include "core/theme/bundled_fonts.h"
#include "core/theme/color_tokens.h"
#include "core/theme/ui_scale.h"

namespace kestrevan {

TextStyle TrendHoverTooltipStyle::tooltipType(int weight, QRgb color)
{
    TextStyle style;
    style.family = fonts::kRajdhani;
    // The size is worked out for the current scale: at a text unit of 0.8, scaleText gives 8.8. A
    // style kept past unitsChanged holds the old size.
    style.size = UiScale::instance().scaleText(11);
    style.weight = weight;
    style.color = color;
    return style;
}

const TrendAnalysisChartStyle &trendAnalysisChartStyle()
{
    static const TrendAnalysisChartStyle style{
        .axis = tokens::textMuted,
        .frame = tokens::divider,
        .coached = tokens::accent,
        .rangeFill = tokens::surfaceRaised,
        .rangeBorder = tokens::border,
        .rangeText = tokens::textStrong,
        .chevron = tokens::textBody,
        .menuFill = tokens::surfaceRaised,
        .menuText = tokens::textStrong,
        .menuHover = tokens::divider,
    };
    return style;
}

const TrendHoverTooltipStyle &trendHoverTooltipStyle()
{
    static const TrendHoverTooltipStyle style{
        .value = tokens::accent,
        .date = tokens::textBright,
        .time = tokens::iconMuted,
        .win = tokens::positive,
        .loss = tokens::danger,
        .neutral = tokens::indicator,
    };
    return style;
}

} // namespace kestrevan
