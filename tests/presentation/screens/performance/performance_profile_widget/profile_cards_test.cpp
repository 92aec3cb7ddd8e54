/*
 * Checks three parts of the performance profile: the score card, the overview card with identity
 * and rank, and the statistics section. A test fills in plain data or constructor arguments, shows
 * the widget at a given size and finds its parts by object name through keyed(), where null means
 * that a part was left out. Rank names come from a table that loadRanks() puts in place before a
 * card is built; it lives in shared helper state, which the fixture clears again. For the score
 * card the size counts as much as the data, since width and height decide its type size, its
 * watermark and the wrapping of the band.
 */
#include "core/theme/ds_type.h"
#include "core/theme/text_painter.h"
#include "core/utils/game_data/rank_icon_helper.h"
#include "presentation/screens/performance/performance_profile_widget/overall_stats/overall_stats_section.h"
#include "presentation/screens/performance/performance_profile_widget/performace_summary/overall_score_card.h"
#include "presentation/screens/performance/performance_profile_widget/profile_card/profile_overview_card.h"
#include "presentation/widgets/custom/perf_meter.h"
#include "presentation/widgets/custom/perf_tag.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/display/kestrevan_mark.h"
#include "presentation/widgets/motion/count_up_text.h"

#include "../../../widgets/custom/perf_skin_fixture.h"
#include "rank_names.h"
#include "temp_dir.h"

#include <QLabel>

#include <cmath>
#include <memory>

using namespace kestrevan;

namespace {

// Expected colours as opaque 0xAARRGGBB values. Green, amber and red mark the score bands, green
// and red also the win rate and the streak; slate marks a value that is missing.
constexpr QRgb kProfileCardsGreen = 0xFF44D37A;
constexpr QRgb kProfileCardsRed = 0xFFFF4D4D;
constexpr QRgb kProfileCardsAmber = 0xFFF5C542;
constexpr QRgb kProfileCardsSlate = 0xFF7088A8;

class ProfileCardsTest : public test::PerfSkinFixture {
protected:
    // The rank names sit in static state of the helper, so without this reset a table loaded by
    // one test would still be there for the next.
    ~ProfileCardsTest() override { RankIconHelper::resetForTesting(); }

    // The change text is 3.5% on each of these cards, so whether the tag appears depends on up and
    // showDelta.
    OverallScoreCard *scoreCard(double score, int matches = 0, std::optional<bool> up = std::nullopt,
                                bool showDelta = false, QSize size = {640, 200})
    {
        return show(new OverallScoreCard(score, matches, QStringLiteral("3.5%"), up, showDelta), size);
    }

    // Searches all descendants by object name and type. Null means that no such part exists, or
    // that it exists with another type.
    template <typename W = DisplayText> static W *keyed(const QWidget *root, const char *key)
    {
        return root->findChild<W *>(QString::fromLatin1(key));
    }

    // Rank names as the statistics service's tables might give them.
    void loadRanks(const QByteArray &names) { ASSERT_TRUE(test::loadRankNames(dir, names)); }

    // Members are destroyed after the destructor body, so the directory is still there while the
    // rank names are reset.
    test::TempDir dir;
};

} // namespace

TEST_F(ProfileCardsTest, ScoreBandsMeterAndCounts)
{
    // The bands begin at 4 and at 7, both limits included: 3.99 is still red and 4.0 is amber,
    // 6.99 is amber and 7.0 is green. The fill is the score over 10 and stops at 1, so 10.5 gives
    // 1.0 and not 1.05. NaN is shown in the middle band.
    const struct {
        double score;
        const char *band;
        QRgb color;
        double fill;
    } rows[] = {
        {3.99, "AREA TO IMPROVE", kProfileCardsRed, 0.399},
        {4.0, "INCONSISTENT", kProfileCardsAmber, 0.4},
        {6.99, "INCONSISTENT", kProfileCardsAmber, 0.699},
        {7.0, "STRENGTH", kProfileCardsGreen, 0.7},
        {10.5, "STRENGTH", kProfileCardsGreen, 1.0},
        {std::nan(""), "INCONSISTENT", kProfileCardsAmber, 0.0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.score);
        const OverallScoreCard *card = scoreCard(row.score);
        const DisplayText *band = keyed(card, "score-band");
        ASSERT_NE(band, nullptr);
        EXPECT_EQ(band->text(), QLatin1String(row.band));
        EXPECT_EQ(band->style().color, row.color);
        const auto *meter = keyed<PerfMeter>(card, "score-meter");
        ASSERT_NE(meter, nullptr);
        EXPECT_EQ(meter->options().color, row.color);
        // The fill is compared for real numbers only; a NaN on either side would make EXPECT_NEAR
        // fail.
        if (!std::isnan(row.score))
            EXPECT_NEAR(meter->fillFraction(), row.fill, 1e-9);
        EXPECT_EQ(meter->options().ticks, (QList<double>{0.0, 0.5, 1.0}));
    }

    // Without matches the count is left out and the caption turns general; with 25 the number
    // appears in both.
    const OverallScoreCard *none = scoreCard(5, 0);
    EXPECT_EQ(keyed(none, "score-matches"), nullptr);
    EXPECT_EQ(keyed(none, "score-caption")->text(), QStringLiteral("Average across analysed matches"));
    const OverallScoreCard *some = scoreCard(5, 25);
    EXPECT_EQ(keyed(some, "score-matches")->text(), QStringLiteral("25 MATCHES"));
    EXPECT_EQ(keyed(some, "score-caption")->text(), QStringLiteral("Average across 25 matches"));
    EXPECT_EQ(keyed(some, "score-eyebrow")->text(), QStringLiteral("KESTREVAN SCORE"));
    EXPECT_EQ(keyed<CountUpText>(some, "score-number")->value(), 5.0);
}

TEST_F(ProfileCardsTest, TheChangeTagNeedsBothPermissionAndADirection)
{
    EXPECT_EQ(keyed<QWidget>(scoreCard(5, 3, std::nullopt, true), "score-delta-tag"), nullptr);
    EXPECT_EQ(keyed<QWidget>(scoreCard(5, 3, true, false), "score-delta-tag"), nullptr);
    // An up of false is a known direction too, so the tag is shown; of the three values only
    // nullopt hides it.
    EXPECT_NE(keyed<QWidget>(scoreCard(5, 3, false, true), "score-delta-tag"), nullptr);

    ProfileOverviewData data;
    data.deltaUp = true;
    EXPECT_TRUE(ProfileOverviewCard::showsDelta(data));
    data.deltaLoading = true;
    EXPECT_FALSE(ProfileOverviewCard::showsDelta(data)) << "loading with a 0% change";
    // Each flag is put back before the next one changes, so every expectation depends on a single
    // condition.
    data.deltaLoading = false;
    data.scoreHidden = true;
    EXPECT_FALSE(ProfileOverviewCard::showsDelta(data));
    data.scoreHidden = false;
    data.deltaUp.reset();
    EXPECT_FALSE(ProfileOverviewCard::showsDelta(data));
}

TEST_F(ProfileCardsTest, NarrowAndShortCardsScaleDownAndWrapTheBandOnlyWhenNeeded)
{
    const OverallScoreCard *wide = scoreCard(3, 0, std::nullopt, false, {640, 200});
    EXPECT_FALSE(wide->isNarrow());
    EXPECT_EQ(wide->heroMark()->markSize(), 28);
    EXPECT_EQ(*keyed<CountUpText>(wide, "score-number")->style().size, *DsType::scoreDisplay().size);
    EXPECT_EQ(wide->watermark()->height(), 190);

    // Only the width differs from the card above. It shrinks the mark from 28 to 24 and gives the
    // number a smaller style, while the watermark stays at 190 because the height is the same.
    const OverallScoreCard *narrow = scoreCard(3, 0, std::nullopt, false, {400, 200});
    EXPECT_TRUE(narrow->isNarrow());
    EXPECT_FALSE(narrow->isShort());
    EXPECT_EQ(narrow->heroMark()->markSize(), 24);
    EXPECT_EQ(*keyed<CountUpText>(narrow, "score-number")->style().size, *DsType::score().size);
    EXPECT_EQ(narrow->watermarkSize(), 190);
    EXPECT_FALSE(narrow->isBandWrapped()) << "both fit in 360 px";

    // Just too narrow for caption, 8 px and band on one line.
    const DisplayText *caption = keyed(narrow, "score-caption");
    const DisplayText *band = keyed(narrow, "score-band");
    // The 8 is the gap between caption and band. Measuring with the card's own styles lets the
    // limit follow the font in use instead of a fixed pixel count.
    const double oneLine = TextPainter::width(caption->style(), caption->text()) + 8 +
                           TextPainter::width(band->style(), band->text());
    // 40 px of the card's width are not available to the line, as 400 px leave 360. Rounding down
    // and taking off 1 lands just below the width needed: a line of 300.5 px needs 340.5 and gets
    // 339.
    const int tight = static_cast<int>(std::floor(oneLine)) + 40 - 1;
    ASSERT_LT(tight, 420);
    const OverallScoreCard *wrapped = scoreCard(3, 0, std::nullopt, false, {tight, 200});
    EXPECT_TRUE(wrapped->isBandWrapped());
    // Lets pending layout events run before the positions are read.
    test::drainEvents();
    EXPECT_GT(keyed(wrapped, "score-band")->y(), keyed(wrapped, "score-caption")->y()) << "the band moves under";
    EXPECT_EQ(keyed(wrapped, "score-band")->x(), keyed(wrapped, "score-caption")->x());
    // Rounding up and adding 41 leaves at least 1 px to spare: a line of 300.5 px needs 340.5 and
    // gets 342.
    const OverallScoreCard *roomy = scoreCard(3, 0, std::nullopt, false, {static_cast<int>(std::ceil(oneLine)) + 41, 200});
    EXPECT_FALSE(roomy->isBandWrapped());

    // As wide as the wrapped card, so it is the height of 150 alone that keeps the band on the
    // line.
    const OverallScoreCard *low = scoreCard(3, 0, std::nullopt, false, {tight, 150});
    EXPECT_TRUE(low->isShort());
    EXPECT_FALSE(low->isBandWrapped()) << "a short card keeps one line whatever the width";
    EXPECT_EQ(low->watermarkSize(), 150);

    // With false the size is 190 whatever the second number is. With true that number is used,
    // held between 0 and 190: 250 and infinity give 190, and -5 gives 0.
    EXPECT_EQ(OverallScoreCard::watermarkSizeFor(false, 80), 190);
    EXPECT_EQ(OverallScoreCard::watermarkSizeFor(true, 250), 190);
    EXPECT_EQ(OverallScoreCard::watermarkSizeFor(true, -5), 0);
    EXPECT_EQ(OverallScoreCard::watermarkSizeFor(true, INFINITY), 190);
}

TEST_F(ProfileCardsTest, RankLabels)
{
    // Tier 60 has an empty name and 99 has none at all, and both must give no label. Tier 54 gets
    // its last digit added, "Legend" becoming "LEGEND 4", while 55 already ends in its digit and
    // must not get a second one. Herald and Immortal stay without a number.
    loadRanks(R"({"5": "Herald", "54": "Legend", "55": "Legend 5", "80": "Immortal", "86": "Immortal", "60": ""})");
    const struct {
        std::optional<int> tier;
        std::optional<QString> label;
    } rows[] = {
        {std::nullopt, std::nullopt},
        {99, std::nullopt},
        {60, std::nullopt},
        {5, QStringLiteral("HERALD")},
        {54, QStringLiteral("LEGEND 4")},
        {55, QStringLiteral("LEGEND 5")},
        {80, QStringLiteral("IMMORTAL")},
        {86, QStringLiteral("IMMORTAL")},
    };
    // A -1 in a failure message stands for a missing tier.
    for (const auto &row : rows)
        EXPECT_EQ(ProfileOverviewCard::rankLabel(row.tier), row.label) << row.tier.value_or(-1);
}

TEST_F(ProfileCardsTest, IdentityLinesAndTheUnrankedBlock)
{
    // Only tier 54 has a name here, so the 99 set below is an unknown rank and ends in the
    // unranked block.
    loadRanks(R"({"54": "Legend"})");
    ProfileOverviewData data;
    data.playerName = QStringLiteral("Miracle");
    data.rankInfo = 99;
    // The key becomes the object name of the coach line, which is how the line is found below.
    data.coachLineKey = QStringLiteral("tour-coach-line");
    data.coachSummary = QStringLiteral("Strong laning, weak map awareness.");
    auto *card = show(new ProfileOverviewCard(data), {1200, 220});
    // No date and no match count have been set yet, so the fallback text stands without a count.
    EXPECT_EQ(keyed(card, "profile-last-played")->text(), QStringLiteral("Last played Not Available"));
    const DisplayText *rank = keyed(card, "profile-rank-name");
    ASSERT_NE(rank, nullptr);
    EXPECT_EQ(rank->text(), QStringLiteral("Unranked"));
    EXPECT_EQ(rank->style().color, kProfileCardsSlate);
    EXPECT_EQ(keyed<QLabel>(card, "profile-rank-emblem"), nullptr) << "no emblem path";
    EXPECT_NE(keyed<QWidget>(card, "profile-identity-card"), nullptr);
    EXPECT_NE(keyed<QWidget>(card, "tour-coach-line"), nullptr);
    // 9 : 5 shares.
    const QWidget *identity = keyed<QWidget>(card, "profile-identity-card");
    // The identity card gets 9 parts of the width to the score card's 5, a ratio of 1.8; the
    // tolerance leaves room for whole pixels.
    EXPECT_NEAR(double(identity->width()) / card->scoreCard()->width(), 9.0 / 5.0, 0.05);
    EXPECT_EQ(identity->height(), card->scoreCard()->height());

    data.rankInfo = 54;
    data.lastPlayed = QStringLiteral("3 Mar 2025");
    data.matchCount = 18;
    auto *ranked = show(new ProfileOverviewCard(data), {1200, 220});
    EXPECT_EQ(ranked->lastPlayedText(), QStringLiteral("Last played 3 Mar 2025 · 18 matches in window"));
    EXPECT_EQ(keyed(ranked, "profile-rank-name")->text(), QStringLiteral("LEGEND 4"));
    EXPECT_EQ(keyed(ranked, "profile-rank-name")->style().color, 0xFFC5DCFFu);
    data.lastPlayed = QString();
    // A missing date falls back by itself and leaves the match count in place.
    EXPECT_EQ(ProfileOverviewCard(data).lastPlayedText(), QStringLiteral("Last played Not Available · 18 matches in window"));
}

TEST_F(ProfileCardsTest, StatsHeadingTilesAndColours)
{
    // A count of 0 drops the number from the title instead of announcing the last 0 matches.
    EXPECT_EQ(OverallStatsSection::headingTitle(0), QStringLiteral("All roles"));
    EXPECT_EQ(OverallStatsSection::headingTitle(20), QStringLiteral("Last 20 matches, all roles"));
    // A half goes up: 62.5 becomes 63.
    EXPECT_EQ(OverallStatsSection::winRateText(62.5), QStringLiteral("63%"));

    OverallStatsData data;
    data.summaryKey = QStringLiteral("overview_summary");
    // Created without a parent; the section takes it in, as the isAncestorOf() check below shows.
    auto *chart = new QWidget;
    chart->setMinimumHeight(120);
    data.chart = chart;
    data.matchCount = 20;
    // Written as 50% but still below the 50 that turns the meter green, so this value shows
    // whether the colour is chosen before or after rounding.
    data.winRate = 49.6;
    data.wins = 0;
    data.losses = 0;
    // A lower-case w counts as a win, just as the upper-case L further down counts as a loss.
    data.currentStreak = QStringLiteral("w2");
    auto *section = show(new OverallStatsSection(data), {1000, 420});
    EXPECT_EQ(section->winRateFigure()->text(), QStringLiteral("50%"));
    EXPECT_EQ(section->winRateMeter()->options().color, kProfileCardsRed) << "the unrounded rate decides";
    EXPECT_NEAR(section->winRateMeter()->fillFraction(), 0.496, 1e-9);
    EXPECT_EQ(keyed<PerfTag>(section, "overall-stats-wins"), nullptr) << "no tags without games";
    EXPECT_EQ(section->streakFigure()->style().color, kProfileCardsGreen) << "w2 is a winning streak";
    // No average duration has been set, so a dash in slate takes its place.
    EXPECT_EQ(section->durationFigure()->text(), QStringLiteral("—"));
    EXPECT_EQ(section->durationFigure()->style().color, kProfileCardsSlate);
    EXPECT_EQ(section->tilesRow()->objectName(), QStringLiteral("overview_summary"));
    EXPECT_TRUE(section->isAncestorOf(chart));

    // Direct children only, so that widgets inside a tile do not shift the indexes. The tiles
    // compared for equal size are at 0, 2 and 4.
    const QList<QWidget *> tiles = section->tilesRow()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    ASSERT_GE(tiles.size(), 5);
    EXPECT_NEAR(tiles[0]->width(), tiles[2]->width(), 1);
    EXPECT_NEAR(tiles[2]->width(), tiles[4]->width(), 1);
    EXPECT_EQ(tiles[0]->height(), tiles[4]->height());

    // The first section has taken over the chart, so the same pointer must not be handed to a
    // second one.
    data.chart = nullptr;
    // Exactly 50 already counts as green.
    data.winRate = 50;
    data.wins = 3;
    data.losses = 2;
    data.currentStreak = QStringLiteral("L3");
    data.avgDuration = QStringLiteral("38:12");
    auto *second = show(new OverallStatsSection(data), {1000, 300});
    EXPECT_EQ(second->winRateMeter()->options().color, kProfileCardsGreen);
    EXPECT_EQ(keyed<PerfTag>(second, "overall-stats-wins")->displayText(), QStringLiteral("3W"));
    EXPECT_EQ(keyed<PerfTag>(second, "overall-stats-wins")->tone(), PerfTone::radiant);
    EXPECT_EQ(keyed<PerfTag>(second, "overall-stats-losses")->displayText(), QStringLiteral("2L"));
    EXPECT_EQ(keyed<PerfTag>(second, "overall-stats-losses")->tone(), PerfTone::dire);
    EXPECT_EQ(second->streakFigure()->style().color, kProfileCardsRed);
    EXPECT_EQ(second->durationFigure()->style().color, 0xFFC5DCFFu);

    // An empty streak is neither won nor lost and gives a slate dash, like the missing duration
    // above.
    data.currentStreak.clear();
    auto *third = show(new OverallStatsSection(data), {1000, 300});
    EXPECT_EQ(third->streakFigure()->text(), QStringLiteral("—"));
    EXPECT_EQ(third->streakFigure()->style().color, kProfileCardsSlate);
}
