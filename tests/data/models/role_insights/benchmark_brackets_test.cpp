/*
 * Covers the path from a player's rank to the benchmark texts shown for it. A rank name is reduced
 * to a key and mapped to a bracket, with a reason where the bracket is not the rank's own. The
 * buckets by game length are then summarised for one stat as a typical value and a few ranges,
 * whose split depends on the stat's shape. Finally numbers and ranges are formatted as text. Too
 * few games, an unknown stat or a value that is not a number makes a bucket or the whole summary
 * drop out.
 */
#include "data/models/role_insights/benchmark_brackets.h"
#include "data/models/role_insights/benchmark_summary.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kestrevan;

namespace {

// Three outcomes are told apart: the rank's own bracket without a reason, a substitute bracket
// with a reason, and no bracket at all for an unknown name.
TEST(RiBenchmarkBracketsTest, RankNamesMapToBracketsAndReasons)
{
    struct Case {
        const char *rank;
        std::optional<QString> bracket;
        std::optional<RiBracketReason> reason;
    };
    const Case cases[] = {
        {"Legend 5", "legend", std::nullopt},
        {"Divine", "divine", std::nullopt},
        {"Archon3", "archon", std::nullopt},
        {"  herald   1 ", "herald", std::nullopt},
        {"Immortal", "divine", RiBracketReason::folded},
        {"Immortal 2", "divine", RiBracketReason::folded},
        {"", "herald", RiBracketReason::entry},
        {"  ", "herald", RiBracketReason::entry},
        {"Uncalibrated", "herald", RiBracketReason::entry},
        {"5", std::nullopt, std::nullopt},
        {"Master", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        const QString rank = QString::fromUtf8(c.rank);
        const std::optional<QString> bracket = riBenchmarkBracketFor(rank);
        EXPECT_EQ(bracket, c.bracket) << c.rank;
        // A reason explains a bracket, so it is compared just for the ranks that have one.
        if (bracket)
            EXPECT_EQ(riBracketReasonFor(rank), c.reason) << c.rank;
    }
    // The trailing number is removed, so "5" leaves an empty key. That differs from blank input,
    // which has no key: the first gets no bracket, the second gets the entry bracket.
    EXPECT_EQ(_rankKey(QStringLiteral("5")), QString());
    // Trimming, lower-casing, joining the words with one underscore and dropping the final number
    // all happen here.
    EXPECT_EQ(_rankKey(QStringLiteral(" Some  Rank_7 ")), QStringLiteral("some_rank"));
    EXPECT_FALSE(_rankKey(QStringLiteral(" \t")).has_value());
}

TEST(RiBenchmarkBracketsTest, FieldsAndShapes)
{
    EXPECT_EQ(riBenchmarkFields().front().statKey, QStringLiteral("net_worth"));
    // The app's stat key and the field name in the benchmark data can differ, so lookups have to
    // go through this mapping.
    EXPECT_EQ(QString::fromLatin1(riBenchmarkFieldFor(u"gpm")->jsonField), QStringLiteral("gold_per_min"));
    EXPECT_EQ(QString::fromLatin1(riBenchmarkFieldFor(u"total_camps_stacked")->jsonField),
              QStringLiteral("camps_stacked"));
    EXPECT_EQ(riBenchmarkShapeFor(u"denies"), RiBenchmarkShape::plateau);
    EXPECT_EQ(riBenchmarkShapeFor(u"total_camps_stacked"), RiBenchmarkShape::coarse);
    // An unknown stat still gets a shape, slow, though no summary can be made for it.
    EXPECT_EQ(riBenchmarkShapeFor(u"not_a_stat"), RiBenchmarkShape::slow);
}

// QJsonObject hands out its keys sorted. With two-digit start minutes that puts the buckets in
// order of game length, whatever order the sample uses.
RiBenchmarkByDuration riBuckets(const char *json)
{
    RiBenchmarkByDuration buckets;
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        buckets.append({it.key(), it.value().toObject()});
    return buckets;
}

using Bands = std::vector<std::pair<double, double>>;

Bands riBands(const RiBenchmarkSummary &summary)
{
    return Bands(summary.bands.begin(), summary.bands.end());
}

// Each sample has nothing usable left for its stat, so no summary is returned at all, rather than
// an empty one.
TEST(RiBenchmarkSummaryTest, SkipsBucketsThatSayTooLittle)
{
    // gpm only from early buckets: nothing qualifies.
    EXPECT_FALSE(RiBenchmarkSummary::from(riBuckets(R"({"20_25":{"total_games":50,"gold_per_min":500},
                                                        "25_30":{"total_games":50,"gold_per_min":520}})"),
                                          u"gpm"));
    // "30+" has no whole start minute, 9 games are too few, text is no number.
    const RiBenchmarkByDuration odd = riBuckets(R"({"30+":{"total_games":99,"kills":20},
                                                   "35_40":{"total_games":9,"kills":30},
                                                   "40_45":{"total_games":"50","kills":40},
                                                   "45_50":{"total_games":50,"kills":"5"}})");
    EXPECT_FALSE(RiBenchmarkSummary::from(odd, u"kills"));
    EXPECT_FALSE(RiBenchmarkSummary::from(riBuckets(R"({"30_35":{"total_games":50,"kills":5}})"), u"not_a_stat"));
    EXPECT_FALSE(RiBenchmarkSummary::from({}, u"kills"));
}

// The values rise with game length, so each range starts at its shortest bucket and ends at its
// longest.
TEST(RiBenchmarkSummaryTest, TypicalIsTheBusiestGameLengthAndBandsFollowTheShape)
{
    const RiBenchmarkByDuration file = riBuckets(R"({
        "20_25":{"total_games":40,"kills":4,"denies":10,"last_hits":100,"gold_per_min":400,"xp_per_min":300},
        "30_35":{"total_games":80,"kills":6,"denies":12,"last_hits":200,"gold_per_min":500,"xp_per_min":600},
        "35_40":{"total_games":80,"kills":7,"denies":13,"last_hits":260,"gold_per_min":550,"xp_per_min":650},
        "45_50":{"total_games":20,"kills":9,"denies":14,"last_hits":320}})");
    // Kills form three groups by game length: 20 alone, 30 with 35, and 45 alone.
    const auto kills = RiBenchmarkSummary::from(file, u"kills");
    ASSERT_TRUE(kills);
    EXPECT_EQ(kills->typical, 6); // ties to the shorter game
    EXPECT_EQ(riBands(*kills), (Bands{{4, 4}, {6, 7}, {9, 9}}));

    // The same four buckets make two groups for denies, with the cut between 30 and 35.
    const auto denies = RiBenchmarkSummary::from(file, u"denies");
    ASSERT_TRUE(denies);
    EXPECT_EQ(riBands(*denies), (Bands{{10, 12}, {13, 14}}));

    // For last hits all four buckets fall into one range, from the lowest value to the highest.
    const auto lastHits = RiBenchmarkSummary::from(file, u"last_hits");
    ASSERT_TRUE(lastHits);
    EXPECT_EQ(riBands(*lastHits), (Bands{{100, 320}}));

    // The 45-minute bucket has no gold_per_min and adds nothing. Of the remaining two, which tie
    // at 80 games, the shorter one wins again.
    const auto gpm = RiBenchmarkSummary::from(file, u"gpm");
    ASSERT_TRUE(gpm);
    EXPECT_EQ(gpm->typical, 500); // the 20-minute bucket is left out
    EXPECT_TRUE(gpm->bands.isEmpty());

    // An empty slow band in the middle is dropped.
    const auto gaps = RiBenchmarkSummary::from(
        riBuckets(R"({"10_15":{"total_games":10,"kills":3},"50_55":{"total_games":11,"kills":8}})"), u"kills");
    // Ten games are just enough, since 3 appears in a range while a bucket of nine games was
    // skipped above. The typical value comes from the bucket with 11 games.
    ASSERT_TRUE(gaps);
    EXPECT_EQ(gaps->typical, 8);
    EXPECT_EQ(riBands(*gaps), (Bands{{3, 3}, {8, 8}}));
}

TEST(RiBenchmarkSummaryTest, NumbersAndBandsReadAsTheTilesShowThem)
{
    struct Case {
        const char *stat;
        std::optional<double> value;
        const char *text;
    };
    // From 1000 on, net worth and hero damage are shortened with a k. Whole numbers show no
    // decimals, others show one. 7.25 is exact in binary, so 7.3 and -7.3 show that ties round
    // away from zero. A missing value and NaN both give a dash.
    const Case cases[] = {
        {"net_worth", 12345, "12.3k"}, {"net_worth", 999, "999"},     {"hero_damage", 1000, "1.0k"},
        {"kill_participation", 61.6, "62%"}, {"kills", 7, "7"},        {"kills", 7.25, "7.3"},
        {"kills", -7.25, "-7.3"},          {"assists", 0.04, "0.0"},  {"kills", std::nullopt, "-"},
        {"kills", std::nan(""), "-"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(riFormatBenchmark(QString::fromLatin1(c.stat), c.value), QString::fromLatin1(c.text)) << c.text;

    RiBenchmarkSummary summary;
    // Equal ends collapse to a single number, so 5 to 5 reads "5".
    summary.bands = {{3.2, 4.8}, {5, 7}, {5, 5}};
    EXPECT_EQ(riBenchmarkGroupText(u"kills", summary),
              (QStringList{QStringLiteral("3.2-4.8"), QStringLiteral("5-7"), QStringLiteral("5")}));
}

} // namespace
