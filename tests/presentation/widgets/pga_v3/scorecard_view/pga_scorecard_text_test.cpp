/*
 * Table tests for the plain functions behind the scorecard view, which need neither the widget
 * fixture nor a laid-out widget. The text half turns JSON values and keys into what is shown on
 * screen. The grid half covers three steps: how many columns fit a width, how many cells go in
 * each row, and where each cell of a row starts and how wide it is.
 */
#include "presentation/widgets/pga_v3/scorecard_view/pga_scorecard_frame.h"
#include "presentation/widgets/pga_v3/scorecard_view/pga_scorecard_text.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <vector>

using namespace kestrevan;

TEST(PgaScorecardTextTest, FmtValueTable)
{
    // The key picks the number format: a whole percent, grouped digits with decimals only for
    // fractions, or two fixed decimals. Values that are not numbers ignore it, so text passes
    // through unchanged even under a percent key, and null or undefined gives a dash.
    const struct {
        const char *key;
        QJsonValue value;
        const char *expected;
    } rows[] = {
        {"kill_participation", 62, "62%"},
        {"kill_participation", 45.5, "46%"},
        {"kill_participation", 0.7, "1%"}, // never scaled by 100
        {"healing", 12345, "12,345"},
        {"healing", 12.5, "12.50"},
        {"healing", 12.0, "12"},
        {"healing", -1234567, "-1,234,567"},
        {"healing", 0.456, "0.46"},
        {"combat_score", 4, "4.00"},
        {"gpm_efficiency", 1.126, "1.13"},
        {"anything", true, "Yes"},
        {"anything", false, "No"},
        {"anything", QJsonValue(), "—"},
        {"anything", QJsonValue(QJsonValue::Undefined), "—"},
        {"kill_participation", QStringLiteral("n/a"), "n/a"},
        {"anything", QJsonArray{1, 2}, "[1,2]"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(_fmtValue(QString::fromLatin1(row.key), row.value), QString::fromUtf8(row.expected))
            << row.key << " " << row.expected;
}

TEST(PgaScorecardTextTest, FormatIntAndToInt)
{
    const struct {
        qint64 n;
        const char *expected;
    } ints[] = {{0, "0"}, {999, "999"}, {1234, "1,234"}, {1234567, "1,234,567"}, {-12345, "-12,345"}};
    for (const auto &row : ints)
        EXPECT_EQ(_formatInt(row.n), QString::fromLatin1(row.expected)) << row.n;

    const struct {
        QJsonValue value;
        // Fractions are cut towards zero, so -3.9 gives -3. Anything that is not a JSON number
        // gives 0, even the text "7" and true.
        qint64 expected;
    } values[] = {{3.9, 3}, {-3.9, -3}, {QStringLiteral("7"), 0}, {QJsonValue(), 0}, {true, 0}, {42, 42}};
    for (const auto &row : values)
        EXPECT_EQ(_toInt(row.value), row.expected) << row.expected;
}

TEST(PgaScorecardTextTest, HumaniseTable)
{
    const struct {
        // The short forms are replaced in "obs" and "obs sen", in either case, but "obs_placed"
        // keeps its "Obs". Capitals already in the key stay, as in GPM, and the empty pieces
        // between repeated underscores are dropped.
        const char *key;
        const char *expected;
    } rows[] = {
        {"early_game_impact_score", "Early Game Impact Score"},
        {"obs_placed", "Obs Placed"},
        {"obs", "Observer"},
        {"OBS", "Observer"},
        {"sen", "Sentry"},
        {"obs sen", "Observer Sentry"},
        {"total_wisdom_runes", "Total Shrines Of Wisdom"},
        {"GPM_efficiency", "GPM Efficiency"},
        {"__a__b", "A B"},
        {"", ""},
    };
    for (const auto &row : rows)
        EXPECT_EQ(_humanise(QString::fromLatin1(row.key)), QString::fromLatin1(row.expected)) << row.key;
}

TEST(PgaScorecardGridTest, RowSizesSpreadCellsEvenlyOverTheFewestRows)
{
    const struct {
        int count;
        int columns;
        // Five cells in four columns need two rows, and 5 / 2 leaves one over for the first row: 3
        // and 2, not 4 and 1. A count of 0 or less gives no rows, and 0 columns are taken as 1.
        std::vector<int> expected;
    } rows[] = {
        {6, 4, {3, 3}}, {5, 4, {3, 2}}, {7, 3, {3, 2, 2}}, {4, 3, {2, 2}}, {0, 3, {}},
        {-2, 3, {}},    {3, 0, {1, 1, 1}}, {1, 4, {1}},   {4, 4, {4}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(scGridRowSizes(row.count, row.columns), row.expected) << row.count << " in " << row.columns;
}

TEST(PgaScorecardGridTest, ColumnCountsOfTheOverviewAndGeneralStats)
{
    const struct {
        double width;
        int maxColumns;
        double minWidth;
        // Columns are 12 px apart, so four of 220 need 880 + 36 = 916 and a width of 915 drops to
        // three. One column is the least, even when the width is below the minimum.
        int expected;
    } rows[] = {
        {920, 4, 220, 4}, {916, 4, 220, 4}, {915, 4, 220, 3}, {900, 4, 220, 3}, {452, 4, 220, 2}, {451, 4, 220, 1},
        {100, 4, 220, 1}, {864, 3, 280, 3}, {863, 3, 280, 2}, {572, 3, 280, 2}, {571, 3, 280, 1},
    };
    for (const auto &row : rows)
        EXPECT_EQ(PgaScorecardResponsiveGrid::columnsFor(row.width, row.maxColumns, row.minWidth), row.expected)
            << row.width;
}

TEST(PgaScorecardGridTest, EqualCellsFillTheRowExactly)
{
    for (int count : {1, 2, 3, 4})
        for (int width : {100, 451, 863, 1001}) {
            // Each pair is a cell's x and width. Three cells in 100 px share 100 - 24 = 76, which
            // does not divide evenly, so the widths cannot all be equal while the gaps stay at 12
            // and the last cell ends at 100.
            const auto cells = scEqualCells(count, width, 12);
            ASSERT_EQ(cells.size(), count);
            EXPECT_EQ(cells.first().first, 0);
            EXPECT_EQ(cells.last().first + cells.last().second, width);
            for (int i = 1; i < count; ++i)
                EXPECT_EQ(cells[i].first - (cells[i - 1].first + cells[i - 1].second), 12);
        }
}
