/*
 * Covers the rules behind the trend chart, apart from any drawing. A metric label picks the row
 * key and the scale, and a range label gives a count N. N then selects the newest rows and also
 * sets the dot size, line width and label spacing. The visible rows are split into line segments
 * by their coached flag, with separate connectors between the runs. Bad labels and values lead to
 * defaults rather than errors.
 */
#include "core/trend_chart/trend_chart_rules.h"

#include <QJsonArray>
#include <QJsonValue>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

using R = TrendChartRules;

TrendRow row(int game, QJsonValue gpm = 0, bool coached = false, QJsonValue matchId = QJsonValue())
{
    // A default QJsonValue is null, not undefined, so a row made without an id still has a
    // "match_id" key that holds null.
    TrendRow r{{"game", game}, {"kestrevan_score", 5.5}, {"gpm", gpm}, {"xpm", 300}, {"isKestrevna", coached}};
    if (!matchId.isUndefined())
        r.insert("match_id", matchId);
    return r;
}

// Games are numbered from 1 in list order with GPM at 100 times the number, so a row's values show
// where it stood in the list.
QList<TrendRow> rows(int count)
{
    QList<TrendRow> list;
    for (int i = 1; i <= count; ++i)
        list.append(row(i, 100 * i));
    return list;
}

} // namespace

TEST(TrendChartRules, MetricTableLabelsKeysAndSteps)
{
    EXPECT_EQ(R::metrics(), (QStringList{"Kestrevan Score", "GPM", "XPM"}));
    EXPECT_EQ(R::metricKey("Kestrevan Score"), "kestrevan_score");
    EXPECT_EQ(R::metricKey("GPM"), "gpm");
    EXPECT_EQ(R::metricKey("XPM"), "xpm");
    EXPECT_EQ(R::metricKey("gpm"), "kestrevan_score"); // any other label reads the score
    EXPECT_EQ(R::fixedStep("Kestrevan Score"), 2.0);
    EXPECT_EQ(R::fixedStep("GPM"), std::nullopt);
    // The match is exact, including case. Such a label still reads the score's key through the
    // fallback in metricKey(), but it does not count as the score metric.
    EXPECT_FALSE(R::isScoreMetric("Kestrevan score"));
}

TEST(TrendChartRules, RangeCountsAndTheVisibleWindow)
{
    EXPECT_EQ(R::ranges(), (QStringList{"Last 10 Games", "Last 20 Games", "Last 50 Games"}));
    EXPECT_EQ(R::initialRange(), "Last 20 Games");
    // All digits of the label are joined into one number, so "5 of 0" reads as 50. No digits, or a
    // number too large for an int, gives the default of 20.
    const struct {
        QString label;
        int n;
    } counts[] = {{"Last 10 Games", 10}, {"Last 50 Games", 50}, {"abc", 20}, {"", 20}, {"5 of 0", 50},
                  {"Last 99999999999 Games", 20}};
    for (const auto &c : counts)
        EXPECT_EQ(R::rangeCount(c.label), c.n) << c.label.toStdString();
    // The parser itself reports failure; the default of 20 comes from rangeCount().
    EXPECT_EQ(R::parseRangeCount("abc"), std::nullopt);

    // 25 rows at "Last 20 Games": rows 6 to 25, the 20 newest.
    const QList<TrendRow> visible = R::visibleRows(rows(25), R::rangeCount("Last 20 Games"));
    ASSERT_EQ(visible.size(), 20);
    EXPECT_EQ(visible.first().value("game").toInt(), 6);
    EXPECT_EQ(visible.last().value("game").toInt(), 25);
    // With fewer rows than the range asks for, all of them are shown.
    EXPECT_EQ(R::visibleRows(rows(12), 50).size(), 12);
}

TEST(TrendChartRules, DensityFollowsTheRangeCountNotTheRows)
{
    // "Last 50 Games" with only 12 rows still draws the dense style.
    const int n = R::rangeCount("Last 50 Games");
    EXPECT_EQ(R::density(n), (TrendDensity{.dotRadius = 3, .lineWidth = 2, .labelStep = 2}));
    // The dense style starts at exactly 50; 49 still gets the sparse one.
    EXPECT_EQ(R::density(49), (TrendDensity{.dotRadius = 4, .lineWidth = 3, .labelStep = 1}));
    // None of the 12 rows is coached, so they form a single run and need no connector.
    const QList<TrendLineSegment> lines = R::getLineChartBarData(R::visibleRows(rows(12), n), "GPM", n);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].dotRadius, 3);
    EXPECT_EQ(lines[0].lineWidth, 2);
}

TEST(TrendChartRules, NumericReadingAndTheDynamicMaximum)
{
    const TrendRow mixed{{"i", 7}, {"r", 7.25}, {"t", "612"}, {"n", QJsonValue::Null}, {"b", true},
                         {"a", QJsonArray{1}}};
    // Only JSON numbers count. Text is not parsed, so "612" reads as 0, just like null, a bool, an
    // array or an absent key.
    const struct {
        const char *key;
        double value;
    } readings[] = {{"i", 7}, {"r", 7.25}, {"t", 0}, {"n", 0}, {"b", 0}, {"a", 0}, {"missing", 0}};
    for (const auto &c : readings)
        EXPECT_DOUBLE_EQ(R::numericValue(mixed, c.key), c.value) << c.key;

    EXPECT_DOUBLE_EQ(R::getDynamicMaxY({row(1, 612), row(2, 300)}, "GPM"), 700);
    // The score has a fixed scale up to 10, whatever the rows hold. An empty list also gives 10,
    // even for GPM, while rows without a readable number give 100.
    EXPECT_DOUBLE_EQ(R::getDynamicMaxY({row(1, 612)}, "Kestrevan Score"), 10);
    EXPECT_DOUBLE_EQ(R::getDynamicMaxY({}, "GPM"), 10);
    // Null and text values read as 0: the fallback scale.
    EXPECT_DOUBLE_EQ(R::getDynamicMaxY({row(1, QJsonValue::Null), row(2, "900")}, "GPM"), 100);
}

TEST(TrendChartRules, LineSegmentsCarryTheSpotsAndStyleOfEachStretch)
{
    // Flags F, F, T, T, F with GPM 100, 200, ... at the sparse density.
    QList<TrendRow> visible;
    const bool flags[] = {false, false, true, true, false};
    for (int i = 0; i < 5; ++i)
        visible.append(row(i + 1, 100 * (i + 1), flags[i]));
    const QList<TrendLineSegment> lines = R::getLineChartBarData(visible, "GPM", 20);
    ASSERT_EQ(lines.size(), 5);
    const QList<double> dashed{4, 4};
    // Connectors come first in the list, then the runs. The flags make the runs 0–1, 2–3 and 4,
    // and a connector joins the last spot of one run to the first of the next, in the style of the
    // run it enters. A spot's x is the row's position and its y the metric. A run of one row is a
    // single spot.
    const struct {
        QList<QPointF> spots;
        bool coached;
        bool dots;
    } expected[] = {
        {{{1, 200}, {2, 300}}, true, false}, // connector into the coached run: solid
        {{{3, 400}, {4, 500}}, false, false}, // connector into the uncoached run: dashed
        {{{0, 100}, {1, 200}}, false, true},
        {{{2, 300}, {3, 400}}, true, true},
        {{{4, 500}}, false, true},
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(lines[i].spots, expected[i].spots) << i;
        EXPECT_EQ(lines[i].coached, expected[i].coached) << i;
        EXPECT_EQ(lines[i].showDots, expected[i].dots) << i;
        EXPECT_EQ(lines[i].dash, expected[i].coached ? QList<double>{} : dashed) << i;
        EXPECT_EQ(lines[i].lineWidth, 3) << i;
        EXPECT_EQ(lines[i].dotRadius, 4) << i;
        EXPECT_EQ(lines[i].smoothness, 0.05) << i;
    }
    EXPECT_TRUE(R::getLineChartBarData({}, "GPM", 20).isEmpty());
}

// The fraction is cut off, not rounded, so 3.9 gives 3, and the result is then held between 0 and
// count − 1. With no rows it is 0, which is not a valid index, so a caller has to check for an
// empty list first.
TEST(TrendChartRules, DotIndexIsTheSpotClampedToTheVisibleRows)
{
    const struct {
        double x;
        int count;
        int index;
    } cases[] = {{3, 5, 3}, {3.9, 5, 3}, {7, 5, 4}, {-2, 5, 0}, {2, 0, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(R::dotIndex(c.x, c.count), c.index) << c.x << " of " << c.count;
}

TEST(TrendChartRules, XLabelsGridLinesAndLabelSizes)
{
    // N = 50: labels 1, 2, 4, ..., 50; grid lines under 2, 4, ... (positions 1, 3, 5, ...).
    const int step = R::density(50).labelStep;
    QList<int> labels;
    QList<int> grid;
    for (int i = 0; i < 50; ++i) {
        if (R::showsXLabel(i, step))
            labels.append(i + 1);
        if (R::showsVerticalGridLine(i, step))
            grid.append(i);
    }
    // Position 0 is always labelled, as game 1. After that a label appears where position + 1 is a
    // multiple of the step, giving 26 labels for 50 games.
    QList<int> expectedLabels{1};
    QList<int> expectedGrid;
    for (int i = 2; i <= 50; i += 2) {
        expectedLabels.append(i);
        expectedGrid.append(i - 1);
    }
    EXPECT_EQ(labels, expectedLabels);
    EXPECT_EQ(grid, expectedGrid);
    // The first position has its label but no grid line at step 2; at step 1 it has both.
    EXPECT_FALSE(R::showsVerticalGridLine(0, 2));
    EXPECT_TRUE(R::showsVerticalGridLine(0, 1));
    EXPECT_TRUE(R::showsVerticalGridLine(0.6, 2)); // rounds to 1
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(R::showsXLabel(i, 1));

    // There is one gap fewer than there are games: 980 / 49 = 20. A single game has no gap, so the
    // spacing is 0 instead of a division by zero.
    EXPECT_DOUBLE_EQ(R::labelSpacing(980, 50), 20);
    EXPECT_DOUBLE_EQ(R::labelSpacing(980, 1), 0);
    // Pins both limits: below 16 the labels are smallest, from 16 the middle size applies, and
    // from 24 the full size of 10.
    const struct {
        double spacing;
        double size;
    } sizes[] = {{15.9, 7}, {16, 8.5}, {23.9, 8.5}, {24, 10}, {0, 7}};
    for (const auto &c : sizes)
        EXPECT_DOUBLE_EQ(R::labelFontSize(std::nullopt, c.spacing), c.size) << c.spacing;
    // A given base size is scaled by the same factor as the default: 8.5 is 10 × 0.85, so 12
    // becomes 10.2.
    EXPECT_DOUBLE_EQ(R::labelFontSize(12, 16), 12 * 0.85);
}

// Null and empty ids are left out and a numeric id becomes text, so 7006 gives "7006". Six rows
// yield three ids here, so a position in the result is not a row's position.
TEST(TrendMatchIds, KeepsEveryRowsIdInOrderAndDropsMissingOnes)
{
    const QList<TrendRow> list{row(1, 0, false, "7001"), row(2), row(3, 0, false, ""), row(4, 0, false, "7004"),
                               row(5, 0, false, QJsonValue::Null), row(6, 0, false, 7006)};
    EXPECT_EQ(trendMatchIds(list), (QStringList{"7001", "7004", "7006"}));
    EXPECT_TRUE(trendMatchIds({}).isEmpty());
}
