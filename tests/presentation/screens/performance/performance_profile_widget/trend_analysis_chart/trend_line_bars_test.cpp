/*
 * Checks how rows become styled chart bars, by passing two rows through
 * TrendChartRules::getLineChartBarData and the result through trendLineBars.
 */
#include "presentation/screens/performance/performance_profile_widget/trend_analysis_chart/trend_line_bars.h"

#include <gtest/gtest.h>

using namespace kestrevan;

TEST(TrendLineBars, CoachedStretchesAreSolidAccentTheOthersDashedSlate)
{
    const TrendChartStyle style{.coached = 0xFF3D8BFF, .uncoached = 0xFF7088A8, .coachedGlow = 0, .grid = 0};
    // Flags F, T at "Last 50 Games": a solid connector, then an uncoached and a coached run.
    const QList<TrendRow> rows{{{"gpm", 400}, {"isKestrevna", false}}, {{"gpm", 500}, {"isKestrevna", true}}};
    const QList<LineChartBar> bars = trendLineBars(TrendChartRules::getLineChartBarData(rows, "GPM", 50), style);
    // Two rows give three bars: one connector between the runs and one run for each row.
    ASSERT_EQ(bars.size(), 3);
    // The connector leads into a coached game and takes the solid accent. Its dots are off,
    // because the runs draw them.
    const struct {
        QRgb color;
        QList<double> dash;
        bool dots;
    } expected[] = {{0xFF3D8BFF, {}, false}, {0xFF7088A8, {4, 4}, true}, {0xFF3D8BFF, {}, true}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bars[i].color, expected[i].color) << i;
        EXPECT_EQ(bars[i].dash, expected[i].dash) << i;
        EXPECT_EQ(bars[i].dots.show, expected[i].dots) << i;
        EXPECT_EQ(bars[i].dots.color, expected[i].color) << i;
        EXPECT_TRUE(bars[i].curved);
        EXPECT_EQ(bars[i].smoothness, 0.05);
        EXPECT_EQ(bars[i].width, 2);
        EXPECT_EQ(bars[i].dots.radius, 3);
    }
    // The connector joins both points, with the row index as x and the raw GPM as y.
    EXPECT_EQ(bars[0].spots, (QList<QPointF>{{0, 400}, {1, 500}}));
}
