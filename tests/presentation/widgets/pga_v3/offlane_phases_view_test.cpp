/*
 * Checks the offlaner's three phase cards and the blocks used in them: lane suppression, crowd
 * control and damage taken. The fixture helpers parse stats for one phase and build the matching
 * card, so a test can go from a JSON literal to child widgets in one call. The block tests skip
 * the cards and drive the widgets directly with tables of inputs. The rest build a whole view from
 * a match model and check which phases appear and how the cards are spaced.
 */
#include "presentation/widgets/pga_v3/offlane_phases/offlane_phases_view.h"

#include "core/theme/color_tokens.h"
#include "core/theme/pga_v3_kit_styles.h"
#include "presentation/widgets/pga_v3/buyback_timeline/phase_buyback_timeline.h"
#include "presentation/widgets/pga_v3/mid_phases/mid_phase_blocks.h"
#include "presentation/widgets/pga_v3/offlane_phases/offlane_phase_blocks.h"
#include "presentation/widgets/pga_v3/phase_stat_cards/phase_stat_cards.h"

#include "role_phases_test_fixture.h"

#include <QImage>

#include <vector>

using namespace kestrevan;

namespace {

class OfflanePhasesViewTest : public test::RolePhasesTest {
protected:
    static OfflanePhaseStats stats(const char *text, MatchPhase phase)
    {
        return OfflanePhaseStats::fromJson(json(text), phase);
    }
    static std::unique_ptr<PhaseV3Shell> laning(const char *text)
    {
        // The builder returns a raw pointer, and wrapping it here lets a test use the card as a
        // temporary without leaking it. The phase must fit the builder, because the parser picks
        // its keys by phase.
        return std::unique_ptr<PhaseV3Shell>(OfflanePhasesView::laning(stats(text, MatchPhase::Minutes0To10)));
    }
    static std::unique_ptr<PhaseV3Shell> mid(const char *text)
    {
        return std::unique_ptr<PhaseV3Shell>(OfflanePhasesView::mid(stats(text, MatchPhase::Minutes10To30)));
    }
    // The default duration is 2700 seconds, or 45:00; a test passes 0 to get the axis used when no
    // duration is known.
    static std::unique_ptr<PhaseV3Shell> late(const char *text, qint64 duration = 2700)
    {
        return std::unique_ptr<PhaseV3Shell>(OfflanePhasesView::late(stats(text, MatchPhase::Minutes30Plus), duration));
    }

    static std::vector<std::pair<QString, PhaseChipVariant>> chips(const PhaseV3Shell &shell)
    {
        std::vector<std::pair<QString, PhaseChipVariant>> out;
        // Notes are left out of the text, so these checks cover the value, the label, the variant
        // and the order of the chips.
        for (const PhaseChipBox *chip : shell.findChildren<PhaseChipBox *>())
            out.emplace_back(chip->chip().value + u'|' + chip->chip().label, chip->chip().variant);
        return out;
    }
};

} // namespace

TEST_F(OfflanePhasesViewTest, EmptyAndOtherRolesPhasesShowTheEmptyCards)
{
    OfflanePhasesView empty(model("offlane", "{}"));
    layOut(empty, 900);
    ASSERT_EQ(empty.items().size(), 3);
    for (QWidget *item : empty.items())
        EXPECT_NE(qobject_cast<PhaseEmpty *>(item), nullptr);

    const char *phases = R"({"0-10_min": {"lane_result": "won"}, "10-30_min": {"kills_10_30": 2},
                             "30+_min": {"kills_30_plus": 1}})";
    // A carry's record yields no offlane stats, so the same phases that fill the cards below give
    // empty ones here.
    OfflanePhasesView asCarry(model("carry", phases));
    for (QWidget *item : asCarry.items())
        EXPECT_NE(qobject_cast<PhaseEmpty *>(item), nullptr);
    OfflanePhasesView asOfflane(model("offlane", phases));
    const QStringList subtitles{"Laning · Contest the carry", "Mid game · Frontline & control",
                                "Late game · Frontline anchor"};
    ASSERT_EQ(asOfflane.items().size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(qobject_cast<PhaseV3Shell *>(asOfflane.items().at(i))->subtitle(), subtitles.at(i));
}

TEST_F(OfflanePhasesViewTest, LaningVerdictAndSuppressionShownOnlyWithTheEnemyCarry)
{
    // The player's own last hits are not enough for the suppression block; it needs a figure for
    // the enemy carry to compare with.
    auto none = laning(R"({"lane_result": "Lost", "last_hits_at_10": 40})");
    EXPECT_EQ(none->findChild<OfflaneCarrySuppression *>(), nullptr);
    auto *verdict = none->findChild<PhaseVerdictCard *>();
    EXPECT_EQ(verdict->verdict(), QStringLiteral("LOST"));
    EXPECT_EQ(verdict->tone(), PhaseTone::down);
    EXPECT_EQ(none->findChild<PhaseKdaCard *>()->title(), QStringLiteral("Early Fights"));

    // One enemy figure is enough to show both rows. The missing enemy last hits count as 0, which
    // gives +12 and a "0" in the enemy segment, while net worth gives 3000 - 4500 = -1,500.
    auto netWorthOnly = laning(R"({"last_hits_at_10": 12, "networth_0_10": 3000, "enemy_carry_nw_at_10": 4500})");
    auto *block = netWorthOnly->findChild<OfflaneCarrySuppression *>();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->header()->right(), QStringLiteral("YOUR LANE vs ENEMY SAFELANE"));
    ASSERT_EQ(block->rows().size(), 2);
    EXPECT_EQ(block->rows()[0]->label(), QStringLiteral("Last Hits"));
    EXPECT_EQ(block->rows()[0]->result().diff, QStringLiteral("+12"));
    EXPECT_EQ(block->rows()[0]->bar()->segments()[1].text, QStringLiteral("0"));
    EXPECT_EQ(block->rows()[1]->result().diff, QStringLiteral("-1,500"));
}

TEST_F(OfflanePhasesViewTest, SuppressionRowTable)
{
    const PgaV3PhaseStyle &st = pgaV3KitStyle().phase;
    // The flex values are shares of the sum, held between 1 and 99 so that neither segment
    // vanishes: 3000 of 7500 is 40, and 2500 against 0 becomes 99 instead of 100. Two zeros have
    // no share to compute and end at 1 and 99. A tie counts in the player's favour, so its own
    // segment takes the good colour.
    const struct {
        qint64 own;
        qint64 enemy;
        bool grouped;
        int ownFlex;
        int enemyFlex;
        const char *diff;
        QRgb ownFill;
        QRgb enemyFill;
    } rows[] = {
        {40, 40, false, 50, 50, "0", st.good, st.neutralFill},
        {0, 0, false, 1, 99, "0", st.good, st.neutralFill},
        {3000, 4500, true, 40, 60, "-1,500", st.neutralFill, st.bad},
        {2500, 0, true, 99, 1, "+2,500", st.good, st.neutralFill},
    };
    for (const auto &row : rows) {
        // Both branches need a common type, so the function pointer is wrapped in Format and the
        // lambda converts to it.
        const OfflaneSuppRow::Format format = row.grouped ? OfflaneSuppRow::Format(&fmtN)
                                                          : [](qint64 n) { return QString::number(n); };
        OfflaneSuppRow supp(QStringLiteral("Net Worth"), row.own, row.enemy, format);
        EXPECT_EQ(supp.result().ownFlex, row.ownFlex) << row.own << " vs " << row.enemy;
        EXPECT_EQ(supp.result().enemyFlex, row.enemyFlex) << row.own << " vs " << row.enemy;
        EXPECT_EQ(supp.result().diff, QString::fromUtf8(row.diff));
        // When the player is behind, the own segment is neutral and the enemy segment bad, but the
        // difference text turns bad as well.
        EXPECT_EQ(supp.diffColor(), row.ownFill == st.good ? st.good : st.bad);
        EXPECT_EQ(supp.bar()->segments()[0].fill, row.ownFill);
        EXPECT_EQ(supp.bar()->segments()[1].fill, row.enemyFill);
    }

    // The figures sit at the outer ends of the bar and are painted in their segments.
    OfflaneSuppRow supp(QStringLiteral("Net Worth"), 3000, 4500, &fmtN);
    // The row needs a size and has to be shown before the segment rectangles and the painted image
    // can be read.
    supp.resize(500, supp.sizeHint().height());
    supp.show();
    const QList<QRectF> rects = supp.bar()->segmentRects();
    ASSERT_EQ(rects.size(), 2);
    // Dividing by the sum of the two widths leaves the space between the segments out of the
    // ratio, which is then exactly 3000 / 7500.
    EXPECT_NEAR(rects[0].width() / (rects[0].width() + rects[1].width()), 0.4, 1e-9);
    EXPECT_EQ(supp.bar()->segments()[0].alignment, Qt::AlignLeft);
    EXPECT_EQ(supp.bar()->segments()[1].text, QStringLiteral("4,500"));
    const QImage image = supp.bar()->grab().toImage();
    // The sample lies 4 pixels inside the right end, so the enemy colour has to reach the outer
    // edge of the bar.
    EXPECT_EQ(image.pixel(int(rects[1].right()) - 4, 4), st.bad);
}

TEST_F(OfflanePhasesViewTest, CrowdControlTable)
{
    const auto segments = [](const OfflaneCcBlock &block) {
        QStringList out;
        // A block without crowd control has no bar, and the list then stays empty.
        if (block.bar()) {
            for (const OfflaneBarSegment &s : block.bar()->segments())
                out.append(s.text + u':' + QString::number(s.flex));
        }
        return out;
    };
    // The values are stun, slow and total. Stun and total are printed with one decimal and slow in
    // whole seconds, so 3.26 reads 3.3s beside a slow of 0s. A slow of 0 gets no segment, though
    // it keeps its place among the figures.
    OfflaneCcBlock stunOnly(CcDurationDealt{3.26, 0, 3.26});
    EXPECT_EQ(stunOnly.totalText(), QStringLiteral("3.3s total"));
    EXPECT_EQ(segments(stunOnly), QStringList({"3.3s STUN:100"}));
    EXPECT_EQ(stunOnly.statTexts(), QStringList({"3.3s|STUN DURATION", "0s|SLOW DURATION"}));

    OfflaneCcBlock split(CcDurationDealt{4, 6, 10});
    // The weights are percentages of the total: 4 of 10 seconds is 40 and 6 of 10 is 60.
    EXPECT_EQ(segments(split), QStringList({"4.0s STUN:40", "6s SLOW:60"}));
    split.resize(402, split.heightForWidth(402));
    split.show();
    const QList<QRectF> rects = split.bar()->segmentRects();
    // The segments do not touch; a gap of 2 separates them.
    EXPECT_NEAR(rects[1].left() - rects[0].right(), 2, 1e-9);

    // These values are exact in binary, so they show that halves round up: 0.25 becomes 0.3 and
    // 2.5 becomes 3, where rounding to even would give 0.2 and 2.
    OfflaneCcBlock halves(CcDurationDealt{0.25, 2.5, 2.75});
    EXPECT_EQ(halves.totalText(), QStringLiteral("2.8s total"));
    EXPECT_EQ(halves.statTexts(), QStringList({"0.3s|STUN DURATION", "3s|SLOW DURATION"}));

    // The total decides whether anything is shown. A stun of 5 with a total of 0 is treated the
    // same as a missing record.
    for (const std::optional<CcDurationDealt> &none :
         {std::optional<CcDurationDealt>(), std::optional<CcDurationDealt>(CcDurationDealt{5, 0, 0})}) {
        OfflaneCcBlock block(none);
        EXPECT_EQ(block.emptyLine(), QStringLiteral("No CC applied in this phase"));
        EXPECT_EQ(block.bar(), nullptr);
    }

    // A total key missing from the document reads 0.
    auto card = mid(R"({"cc_duration_dealt": {"stun": 2.0}})");
    EXPECT_EQ(card->findChild<OfflaneCcBlock *>()->emptyLine(), QStringLiteral("No CC applied in this phase"));
}

TEST_F(OfflanePhasesViewTest, CrowdControlOfEachPhaseOnly)
{
    // The laning copy of the key is never read; each later card shows its own phase's copy.
    const char *phases = R"({"0-10_min": {"cc_duration_dealt": {"stun": 9, "slow": 0, "total": 9}},
                             "10-30_min": {"cc_duration_dealt": {"stun": 1, "slow": 0, "total": 1}},
                             "30_plus_min": {"cc_duration_dealt": {"stun": 2, "slow": 0, "total": 2}}})";
    // The last phase is keyed "30_plus_min" here and "30+_min" in the other tests, and both
    // spellings are accepted.
    OfflanePhasesView view(model("offlane", phases));
    QStringList totals;
    // The blocks are found in tree order, so the mid card's total comes before the late card's.
    for (const OfflaneCcBlock *block : view.findChildren<OfflaneCcBlock *>())
        totals.append(block->totalText());
    EXPECT_EQ(totals, QStringList({"1.0s total", "2.0s total"}));
}

TEST_F(OfflanePhasesViewTest, DamageTakenTable)
{
    // 9000 taken against 5000 dealt gives the 1.8× ratio. With 0 dealt there is nothing to divide
    // by, so the ratio is dropped but the 0 is still shown; with no dealt figure the whole line
    // goes. Damage taken of 0 is treated like a missing value, whatever was dealt.
    const struct {
        std::optional<qint64> taken;
        std::optional<qint64> dealt;
        const char *figure;
        QStringList dealtTexts;
    } rows[] = {
        {9000, 5000, "9,000", {"DEALT", "5,000", "· soaked 1.8× your output"}},
        {9000, 0, "9,000", {"DEALT", "0"}},
        {9000, std::nullopt, "9,000", {}},
        {0, 5000, nullptr, {}},
        {std::nullopt, 5000, nullptr, {}},
    };
    for (const auto &row : rows) {
        OfflaneDamageTaken block(row.taken, row.dealt);
        // A null figure in the table marks a row that expects the empty message instead of the
        // figures.
        if (!row.figure) {
            EXPECT_EQ(block.emptyLine(), QStringLiteral("No damage taken recorded"));
            EXPECT_EQ(block.figureLine(), nullptr);
            continue;
        }
        EXPECT_TRUE(block.emptyLine().isEmpty());
        EXPECT_EQ(block.figureLine()->figure(), QString::fromUtf8(row.figure));
        EXPECT_EQ(block.figureLine()->caption(), QStringLiteral("DAMAGE TAKEN"));
        EXPECT_EQ(block.dealtTexts(), row.dealtTexts);
    }
}

TEST_F(OfflanePhasesViewTest, KillParticipationIsTheMidCardAndChipsFollowTheirThresholds)
{
    auto midCard = mid(R"({"kill_participation": 40, "kills_10_30": 3, "teamfight_participation": 71.4,
                           "tower_damage_10_30": 0, "last_hits_10_30": 0, "networth_10_30": 5200})");
    auto *kp = midCard->findChild<MidKpCard *>();
    ASSERT_NE(kp, nullptr);
    EXPECT_EQ(kp->ring()->centerText(), QStringLiteral("40%"));
    EXPECT_EQ(kp->rows()[0]->right(), QStringLiteral("3"));
    // 71.4 is rounded to the whole number 71.
    EXPECT_EQ(midCard->findChild<PhaseTfCard *>()->figureText(), QStringLiteral("71"));
    // A zero is not treated alike across the chips: no last hits is muted, but no tower damage
    // stays flat on the mid card, while the late card mutes it.
    EXPECT_EQ(chips(*midCard), (std::vector<std::pair<QString, PhaseChipVariant>>{
                                   {"0|Last Hits", PhaseChipVariant::muted},
                                   {"5,200|Net Worth", PhaseChipVariant::flat},
                                   {"0|Tower Damage", PhaseChipVariant::flat}}));
    // Tower damage is the last chip on the mid card, so back() picks it.
    EXPECT_EQ(chips(*mid(R"({"tower_damage_10_30": 501})")).back().second, PhaseChipVariant::good);

    // The late threshold is strict: exactly 3000 is still flat and 3001 is good. It is also set
    // higher than on the mid card, where 501 is already enough.
    const struct {
        const char *json;
        const char *value;
        PhaseChipVariant variant;
    } towers[] = {{R"({"tower_damage_30_plus": 0})", "0|Tower Damage", PhaseChipVariant::muted},
                  {R"({"tower_damage_30_plus": 3000})", "3,000|Tower Damage", PhaseChipVariant::flat},
                  {R"({"tower_damage_30_plus": 3001})", "3,001|Tower Damage", PhaseChipVariant::good}};
    for (const auto &row : towers) {
        const auto lateChips = chips(*late(row.json));
        // The late card has two chips with tower damage first, and the indexing below depends on
        // that.
        ASSERT_EQ(lateChips.size(), 2u);
        EXPECT_EQ(lateChips[0].first, QString::fromUtf8(row.value));
        EXPECT_EQ(lateChips[0].second, row.variant);
    }
}

TEST_F(OfflanePhasesViewTest, LateBuybackTimeline)
{
    EXPECT_EQ(late(R"({"kills_30_plus": 3})")->findChild<PhaseBuybackTimeline *>(), nullptr);
    // The death logs alone bring up the timeline; neither a total nor a death count is given. The
    // deaths at 2000 seconds (33:20) and 2500 seconds (41:40) fall within the axis of 30:00 to
    // 60:00 used for a duration of 0.
    const char *withDeaths = R"({"buyback_readiness": {"death_logs": [
        {"death_time": 2000, "had_buyback": true, "used_buyback": false},
        {"death_time": 2500, "had_buyback": false, "used_buyback": false}]}})";
    auto card = late(withDeaths, 0);
    auto *timeline = card->findChild<PhaseBuybackTimeline *>();
    ASSERT_NE(timeline, nullptr);
    EXPECT_EQ(timeline->axisTexts().first(), QStringLiteral("30:00"));
    EXPECT_EQ(timeline->axisTexts().last(), QStringLiteral("60:00"));
}

TEST_F(OfflanePhasesViewTest, CorpusMatchLaysOut)
{
    // The model is parsed from a full document here, so the position, the duration of 2712 seconds
    // (45:12) and the phases are read from their own sections.
    OfflanePhasesView view(PGADetailsModel::fromJson(json(R"({"hero_specific_info": {"position": "offlane"},
        "general_match_info": {"duration_seconds": 2712},
        "phase_wise_stats": {"0-10_min": {"lane_result": "lost", "enemy_carry_cs_at_10": 47, "last_hits_at_10": 28},
            "10-30_min": {"damage_taken_10_30": 14200, "hero_damage_10_30": 11800,
                          "cc_duration_dealt": {"stun": 14.5, "slow": 22.25, "total": 36.75}},
            "30+_min": {"damage_taken_30_plus": 9100}}})")));
    layOut(view, 700);
    ASSERT_EQ(view.items().size(), 3);
    // bottom() is one less than y + height, hence the extra 1 in the gap of 14.
    EXPECT_EQ(view.items()[1]->y() - view.items()[0]->geometry().bottom() - 1, 14);
    // The bars get their width from the layout, so a width of 0 would mean that the row never
    // placed its bar.
    for (const OfflaneSuppRow *row : view.findChildren<OfflaneSuppRow *>())
        EXPECT_GT(row->bar()->width(), 0);
}
