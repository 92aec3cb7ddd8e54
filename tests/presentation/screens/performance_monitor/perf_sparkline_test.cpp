/*
 * Checks the sparkline from its arithmetic up to the widget. The first tests cover the value
 * range, the mapping of values to pixels and the number formats; the later ones feed data to the
 * widget and look at what it shows or hides, and ask the painter whether new input calls for a
 * repaint. The layers meet in the scale, which is computed from the values and budget and then
 * used to place the points.
 */
#include "presentation/screens/performance_monitor/kit/perf_formats.h"
#include "presentation/screens/performance_monitor/kit/perf_sparkline.h"
#include "presentation/widgets/display/display_text.h"

#include <gtest/gtest.h>

namespace kestrevan::perf_monitor {

TEST(PerfSparklineTest, ScaleAndPointsFollowTheValues)
{
    struct Case {
        const char *name;
        QList<double> values;
        bool zeroBased;
        std::optional<double> budget;
        SparkScale expected;
    };
    // The range must never have zero height, so no values give 0 to 1 and five times 12 gives 12
    // to 13. A budget above the data lifts the top to 16.7 × 1.2 = 20.04, which leaves room over
    // the line; once a value such as 40 is higher, the value sets the top.
    const Case cases[] = {
        {"no values", {}, true, 16.7, {0, 1}},
        {"five equal values, not zero-based", {12, 12, 12, 12, 12}, false, std::nullopt, {12, 13}},
        {"zero-based", {5, 9}, true, std::nullopt, {0, 9}},
        {"budget above every value", {4, 9.5, 2}, false, 16.7, {2, 16.7 * 1.2}},
        {"values above the budget", {4, 40}, false, 16.7, {4, 40}},
    };
    for (const Case &c : cases) {
        const SparkScale scale = sparkScale(c.values, c.zeroBased, c.budget);
        EXPECT_DOUBLE_EQ(scale.lo, c.expected.lo) << c.name;
        EXPECT_DOUBLE_EQ(scale.hi, c.expected.hi) << c.name;
    }
    EXPECT_NEAR(sparkScale({1, 9}, true, 16.7).hi, 20.04, 1e-9);

    const QSizeF size(200, 64);
    // Points spread over the full width, and y runs downwards: 1 on a scale of 0 to 4 lies a
    // quarter up, at 64 - 16 = 48, and 3 lies at 16.
    const QPolygonF two = sparkPoints({1, 3}, {0, 4}, size);
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two.first(), QPointF(0, 48));
    EXPECT_EQ(two.last(), QPointF(200, 16));
    for (const QPointF &point : sparkPoints({12, 12, 12, 12, 12}, {12, 13}, size))
        EXPECT_EQ(point.y(), 64) << "equal values lie on the bottom edge";
    // A line needs two points and some width, so either case yields an empty polygon.
    EXPECT_TRUE(sparkPoints({1}, {0, 1}, size).isEmpty());
    EXPECT_TRUE(sparkPoints({1, 2}, {0, 1}, QSizeF(0, 64)).isEmpty());
    EXPECT_EQ(sparkY(30, {0, 20}, 64), 0) << "above the scale: the top edge";
    EXPECT_EQ(sparkY(-5, {0, 20}, 64), 64) << "below the scale: the bottom edge";
}

TEST(PerfSparklineTest, FormatsShowAbsentValuesAndRatios)
{
    // The optional second argument sets the decimals, one by default. A ratio is a fraction, so
    // 0.1234 reads 12.3%.
    EXPECT_EQ(fmtPctValue(std::nullopt), "—");
    EXPECT_EQ(fmtPctValue(7.25, 0), "7%");
    EXPECT_EQ(fmtPctValue(7.26), "7.3%");
    EXPECT_EQ(fmtRatio(0.1234), "12.3%");
    EXPECT_EQ(fmtMs(16.7), "16.7");
    EXPECT_EQ(fmtMb(1499.6), "1500");
}

TEST(PerfSparklineTest, FewerThanTwoValuesSayNotEnoughSamples)
{
    PerfSparkline sparkline;
    sparkline.resize(400, 100);
    // A single value cannot be drawn as a line, so the text takes the chart's place while the
    // title stays.
    sparkline.setData({.label = QStringLiteral("Resident memory (MB)"), .values = {512}, .unit = QStringLiteral(" MB")});
    EXPECT_FALSE(sparkline.showsChart());
    EXPECT_FALSE(sparkline.emptyText()->isHidden());
    EXPECT_EQ(sparkline.emptyText()->text(), "not enough samples yet");
    EXPECT_EQ(sparkline.title()->text(), "Resident memory (MB)");
    EXPECT_TRUE(sparkline.legend()->isHidden());

    // The same widget is reused to show that enough data brings the chart back. The note joins the
    // title, the match flags bring up the legend, and the extremes use the given format and unit.
    sparkline.setData({.label = QStringLiteral("Frame work"),
                       .values = {4, 20, 12},
                       .format = fmtMs,
                       .unit = QStringLiteral(" ms"),
                       .budget = 16.7,
                       .note = QStringLiteral("line = 16.7 ms budget"),
                       .inMatch = QList<bool>{false, true, true},
                       .inMatchLegend = QStringLiteral("in match")});
    EXPECT_TRUE(sparkline.showsChart());
    EXPECT_TRUE(sparkline.emptyText()->isHidden());
    EXPECT_EQ(sparkline.title()->text(), "Frame work  ·  line = 16.7 ms budget");
    EXPECT_FALSE(sparkline.legend()->isHidden());
    EXPECT_EQ(sparkline.maxText()->text(), "max 20.0 ms");
    EXPECT_EQ(sparkline.minText()->text(), "min 4.0 ms");
}

TEST(PerfSparklineTest, ThePainterRepaintsOnlyForANewListOrScale)
{
    // Copies of a QList share one buffer until written to, which is how `same` can hold the
    // identical lists.
    const QList<double> values{1, 2, 3};
    const QList<bool> flags{false, true, false};
    SparkPainter painter;
    painter.setInput({values, {0, 3}, 0xFF000001, std::nullopt, std::nullopt, std::nullopt, flags});
    SparkPainter::Input same{values, {0, 3}, 0xFF000001, std::nullopt, 5.0, 6.0, flags};
    EXPECT_FALSE(painter.shouldRepaint(same)) << "the same lists; the dot thresholds do not count";
    // Each variant starts from `same` and changes one field, so a repaint can have just one cause.
    // The new list has equal contents but its own buffer.
    SparkPainter::Input equalCopy = same;
    equalCopy.values = QList<double>{1, 2, 3};
    EXPECT_TRUE(painter.shouldRepaint(equalCopy)) << "values compare by identity";
    SparkPainter::Input otherScale = same;
    otherScale.scale.hi = 4;
    EXPECT_TRUE(painter.shouldRepaint(otherScale));
    SparkPainter::Input otherBudget = same;
    otherBudget.budget = 16.7;
    EXPECT_TRUE(painter.shouldRepaint(otherBudget));
    SparkPainter::Input otherFlags = same;
    otherFlags.inMatch = QList<bool>{false, true, false};
    EXPECT_TRUE(painter.shouldRepaint(otherFlags));
}

} // namespace kestrevan::perf_monitor
