#include "core/theme/chart_styles.h"

#include "core/theme/argb.h"
#include "core/theme/color_tokens.h"

namespace kestrevan {

const LineChartStyle &lineChartStyle()
{
    static const LineChartStyle style{
        .line = tokens::accent,
        .grid = tokens::divider,
        .ring = argb::withOpacity(tokens::indicator, 0.95),
    };
    return style;
}

const TrendChartStyle &trendChartStyle()
{
    static const TrendChartStyle style{
        .coached = tokens::accent,
        .uncoached = tokens::textMuted,
        .coachedGlow = tokens::accentGlow,
        .grid = tokens::divider,
    };
    return style;
}

} // namespace kestrevan
