#pragma once

#include "core/theme/chart_styles.h"
#include "core/trend_chart/trend_chart_rules.h"
#include "presentation/widgets/custom/line_chart/line_chart_data.h"

#include <QList>

namespace kestrevan {

// The trend line's segments as lines of the line chart: coached stretches solid in the coached
// colour, the others dashed in the uncoached one, each a near-straight curve; a run shows its dots
// in its own colour, a connector none.
LineChartBar trendLineBar(const TrendLineSegment &segment, const TrendChartStyle &style = trendChartStyle());
QList<LineChartBar> trendLineBars(const QList<TrendLineSegment> &segments,
                                  const TrendChartStyle &style = trendChartStyle());

} // namespace kestrevan
