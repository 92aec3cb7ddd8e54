/*
 * Checks the results panel that turns a benchmark file, split by game duration, into a heading and
 * a grid of stat tiles. JSON text passes through riResultsFile() into the panel's inputs, and the
 * tests read texts back from the tiles it builds. The column arithmetic, tile layout and legend
 * dashes are tested directly, without a panel. No network or loading state is involved.
 */
#include "presentation/screens/performance/performance_profile_widget/role_insights/benchmark_explorer/ri_benchmark_results.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/benchmark_explorer/ri_benchmark_tiles.h"

#include "../../../../../widgets/custom/perf_skin_fixture.h"

#include <QJsonDocument>

#include <vector>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// Entries come out in key order, because that is how a QJsonObject iterates, whatever order the
// text uses. Text that does not parse gives an empty list, and a value that is not an object
// becomes an empty one.
RiBenchmarkByDuration riResultsFile(const char *json)
{
    RiBenchmarkByDuration file;
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        file.append({it.key(), it.value().toObject()});
    return file;
}

std::vector<QString> riTileNames(const RiBenchmarkResults &results)
{
    std::vector<QString> names;
    for (const RiStatTile *tile : results.tiles())
        names.push_back(tile->nameText());
    return names;
}

using RiBenchmarkResultsTest = PerfSkinFixture;

TEST_F(RiBenchmarkResultsTest, EachRoleShowsItsTrackedStatsInTableOrder)
{
    const std::vector<QString> carry{"Net worth", "Last hits", "Kills", "Assists", "Deaths", "Kill participation",
                                     "Hero damage", "Tower damage"};
    std::vector<QString> core = carry;
    // Mid and offlane get the carry list with XPM third, between last hits and kills.
    core.insert(core.begin() + 2, "XPM");
    const std::vector<QString> support{"Net worth", "XPM", "Kills", "Assists", "Deaths", "Kill participation",
                                       "Observer wards", "Sentry wards", "Hero damage", "Camps stacked"};
    const std::pair<RiRole, std::vector<QString>> cases[] = {
        {RiRole::carry, carry}, {RiRole::mid, core}, {RiRole::offlane, core},
        {RiRole::softSupport, support}, {RiRole::hardSupport, support},
    };
    // The file holds nothing but kills, yet the full list is expected: the role decides the tiles,
    // not the data.
    const RiBenchmarkByDuration file = riResultsFile(R"({"30_35":{"total_games":20,"kills":5}})");
    for (const auto &[role, names] : cases) {
        RiBenchmarkResults results({.byDuration = file, .heroId = 1, .role = role});
        EXPECT_EQ(riTileNames(results), names) << RiRoleX::key(role).toStdString();
    }
}

TEST_F(RiBenchmarkResultsTest, TilesShowTypicalValuesBandsGoalsAndCaptions)
{
    // Four buckets with 30, 90, 40 and 20 games. Deaths stay at 9 throughout, and assists are left
    // out, to reach the collapsed band and the missing value.
    const RiBenchmarkByDuration file = riResultsFile(R"({
        "20_25":{"total_games":30,"kills":3.2,"deaths":9,"net_worth":8000,"xp_per_min":500},
        "25_30":{"total_games":90,"kills":4.8,"deaths":9,"net_worth":9000,"xp_per_min":550},
        "30_35":{"total_games":40,"kills":5,"deaths":9,"net_worth":12345,"xp_per_min":600},
        "35_40":{"total_games":20,"kills":7,"deaths":9,"net_worth":15000,"xp_per_min":650}})");
    RiBenchmarkResults results({.byDuration = file,
                                .heroId = 1,
                                .role = RiRole::mid,
                                .goalStats = {QStringLiteral("kills")},
                                .bracket = QStringLiteral("divine"),
                                .reason = RiBracketReason::folded});
    // Indexed by stat key so the checks do not depend on tile order. A key without a tile yields
    // null, which the lines below would dereference.
    QHash<QString, RiStatTile *> byStat;
    for (RiStatTile *tile : results.tiles())
        byStat.insert(tile->inputs().stat, tile);

    RiStatTile *kills = byStat.value("kills");
    // This matches the 25_30 bucket, which holds 90 of the 180 games. A plain mean of the four
    // values would read 5.
    EXPECT_EQ(kills->typicalText(), "4.8");
    EXPECT_EQ(kills->bandEyebrowText(), "LOW · HIGH");
    // The four values 3.2, 4.8, 5 and 7 are split into a lower pair and an upper pair, and each
    // band shows its two ends.
    EXPECT_EQ(kills->bandText(), "3.2-4.8  ·  5-7");
    EXPECT_TRUE(kills->showsGoalTag());
    EXPECT_EQ(kills->captionText(), "Typical per game at Divine");

    RiStatTile *deaths = byStat.value("deaths");
    EXPECT_FALSE(deaths->showsGoalTag());
    EXPECT_EQ(deaths->bandText(), "9  ·  9"); // one figure per band whose ends read the same
    EXPECT_EQ(deaths->captionText(), "Typical per game, lower is better");

    RiStatTile *netWorth = byStat.value("net_worth");
    // Of the two late buckets, 12345 belongs to the one with more games. Their weighted mean would
    // read 13.2k.
    EXPECT_EQ(netWorth->typicalText(), "12.3k"); // the early buckets do not count
    EXPECT_EQ(netWorth->bandEyebrowText(), "TYPICAL RANGE");
    EXPECT_EQ(netWorth->bandText(), "12.3k-15.0k");
    EXPECT_EQ(netWorth->captionText(), "Typical at end of game");

    // The tile's key is xpm although the file's field is xp_per_min. It has a typical value but no
    // band, and its eyebrow is then empty.
    RiStatTile *xpm = byStat.value("xpm");
    EXPECT_EQ(xpm->typicalText(), "600");
    EXPECT_EQ(xpm->bandText(), "No band data yet");
    EXPECT_TRUE(xpm->bandEyebrowText().isEmpty());

    RiStatTile *assists = byStat.value("assists");
    // A stat absent from the file keeps its tile and its category, with a dash for the value.
    EXPECT_EQ(assists->typicalText(), "-");
    EXPECT_EQ(assists->bandText(), "No band data yet");
    EXPECT_EQ(assists->categoryText(), RiGoalCategoryX::label(*riGoalCategoryFor(u"mid", u"assists")));

    EXPECT_EQ(RiStatTile::caption("kills", std::nullopt), "Typical per game at your rank");
    // A key without a known name falls back to the key itself with spaces for underscores.
    EXPECT_EQ(RiStatTile::statName("some_new_stat"), "some new stat");
    EXPECT_EQ(RiStatTile::bandEyebrow(3), "LOW · MID · HIGH");
}

TEST_F(RiBenchmarkResultsTest, HeadingCountsTheGamesInTheBracket)
{
    // The count is 40 + 12 = 52: the fraction of 40.7 is cut off rather than rounded up, and "9"
    // is ignored because it is a string.
    RiBenchmarkResults counted({.byDuration = riResultsFile(R"({"30_35":{"total_games":40.7},"35_40":{"total_games":"9"},
                                                                "40_45":{"total_games":12}})"),
                                .heroId = 999999,
                                .role = RiRole::softSupport});
    EXPECT_EQ(counted.headingText(), "HERO 999999 · SOFT SUPPORT");
    EXPECT_TRUE(counted.showsGamesLine());
    EXPECT_EQ(counted.gamesText(), "52 games in your bracket");

    // With no total_games in the file the games line is hidden rather than showing a zero.
    RiBenchmarkResults empty({.byDuration = riResultsFile(R"({"30_35":{"kills":4}})"), .heroId = 1});
    EXPECT_FALSE(empty.showsGamesLine());
    EXPECT_FALSE(empty.headingText().isEmpty());
}

TEST_F(RiBenchmarkResultsTest, GridColumnsFollowTheWidth)
{
    // Both limits belong to the smaller count: 700 still gives three columns and 1000 still gives
    // four.
    const std::pair<double, int> cases[] = {{600, 3}, {700, 3}, {700.5, 4}, {1000, 4}, {1000.5, 5}, {1400, 5}};
    for (const auto &[width, columns] : cases)
        EXPECT_EQ(RiTileGrid::columnsFor(width), columns) << width;
    // Three gaps of 8 leave 976, which is 244 for each of four tiles.
    EXPECT_DOUBLE_EQ(RiTileGrid::tileWidth(1000, 4), 244);

    QList<QWidget *> tiles;
    for (int i = 0; i < 6; ++i)
        tiles.append(new QWidget);
    auto *grid = show(new RiTileGrid(tiles), QSize(1000, 600));
    // Six tiles in four columns make two rows of 190 with a gap of 8, 388 in all.
    EXPECT_EQ(grid->heightForWidth(1000), 2 * 190 + 8);
    // The fifth tile opens the second row at 190 + 8 = 198, and the sixth starts one tile and one
    // gap in, at 244 + 8 = 252.
    EXPECT_EQ(tiles[4]->geometry(), QRect(0, 198, 244, 190));
    EXPECT_EQ(tiles[5]->geometry().left(), 252);
    EXPECT_EQ(grid->heightForWidth(1001), 2 * 190 + 8); // five columns: still two rows
}

TEST_F(RiBenchmarkResultsTest, LegendDashesSpanTheirBox)
{
    using Spans = std::vector<std::pair<double, double>>;
    const auto spans = [](int count, double width) {
        const auto list = riLegendDashSpans(count, width);
        return Spans(list.begin(), list.end());
    };
    // A line is inset by 1.25 at both ends, so a width of 24 runs to 22.75. A count of 0 is
    // treated as 1.
    EXPECT_EQ(spans(1, 24), (Spans{{1.25, 22.75}}));
    EXPECT_EQ(spans(0, 24), (Spans{{1.25, 22.75}}));
    // The inset leaves 21.5. Two gaps of 4 take 8, and the remaining 13.5 makes three dashes of
    // 4.5.
    EXPECT_EQ(spans(3, 24), (Spans{{1.25, 5.75}, {9.75, 14.25}, {18.25, 22.75}}));
    // Here 14.5 less 8 leaves 6.5, about 2.17 a dash, so nothing is drawn. At two dashes and 6.5
    // the gap uses up the whole width.
    EXPECT_TRUE(spans(3, 17).empty()); // dashes shorter than 2.5
    EXPECT_TRUE(spans(2, 6.5).empty());

    RiLegendLine line(0xFF112233, 1);
    // Setting the same colour and count again must not ask for a repaint; the two later calls
    // change one value each and count once apiece.
    line.setLine(0xFF112233, 1);
    EXPECT_EQ(line.repaintRequests(), 0);
    line.setLine(0xFF112233, 3);
    line.setLine(0xFF445566, 3);
    EXPECT_EQ(line.repaintRequests(), 2);
}

} // namespace
