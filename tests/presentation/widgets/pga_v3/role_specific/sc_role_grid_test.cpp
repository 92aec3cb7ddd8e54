/*
 * Follows role metrics from JSON text to laid-out cards. Parsing gives a metrics model, cardsFor
 * turns that into card specs or into nothing, and ScRoleGrid packs the specs into rows that depend
 * on the width. The packing tests call static helpers with plain numbers and create no widgets.
 * The section tests start from small JSON documents and inspect the specs, then the tiles, cards
 * and geometry built from them. The number of stats ties both halves together, as it sets a card's
 * starting span, its inner columns and whether it can shrink to a tile.
 */
#include "presentation/widgets/pga_v3/role_specific/pga_scorecard_role_section.h"
#include "presentation/widgets/pga_v3/role_specific/sc_role_cards.h"
#include "presentation/widgets/pga_v3/role_specific/sc_role_grid.h"

#include "core/scorecard/sc_verdict_engine.h"
#include "data/models/pga_detailed/pga_details_model.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/pga_v3/scorecard/sc_card.h"
#include "presentation/widgets/pga_v3/scorecard/sc_headings.h"
#include "presentation/widgets/pga_v3/scorecard/sc_info_tip.h"
#include "presentation/widgets/pga_v3/scorecard/sc_verdict_marks.h"

#include "../pga_v3_test_fixture.h"

#include <vector>

using namespace kestrevan;

namespace {

// A packing written as rows of (span, inner columns).
using RoleRows = std::vector<std::vector<std::pair<int, int>>>;

// Reduces placements to (span, columns) pairs so that a whole packing can be compared in one step.
// The index is left out of the result and checked on the way instead.
RoleRows roleRowsOf(const QList<QList<ScRolePlacement>> &rows)
{
    RoleRows out;
    int index = 0;
    for (const QList<ScRolePlacement> &row : rows) {
        out.emplace_back();
        for (const ScRolePlacement &p : row) {
            // The counter runs on across rows, so a packing that skips, repeats or reorders a card
            // fails even when its spans look right.
            EXPECT_EQ(p.index, index++);
            out.back().emplace_back(p.span, p.columns);
        }
    }
    return out;
}

class ScRoleSectionTest : public test::PgaV3KitTest {
protected:
    // Both arguments are spliced in unescaped: the position must not contain quotes, and roleJson
    // must be one complete JSON value.
    static RoleWiseMetricsModel metrics(const char *position, const QByteArray &roleJson)
    {
        // Starting from a QByteArray makes each + a concatenation; two plain char pointers could
        // not be added.
        return parsePGADetailsForCompute(QByteArray(R"({"hero_specific_info": {"position": ")") + position +
                                         R"("}, "role_wise_metrics": )" + roleJson + "}")
            .roleWiseMetrics;
    }

    static QList<ScRoleCardSpec> cards(const char *position, const QByteArray &roleJson)
    {
        const auto specs = PgaScorecardRoleSpecificSection::cardsFor(metrics(position, roleJson));
        // A fatal ASSERT cannot be used in a function that returns a value. The failure is
        // recorded here, and the empty list below lets the caller's own assertions stop the test.
        EXPECT_TRUE(specs.has_value());
        return specs.value_or(QList<ScRoleCardSpec>());
    }

    // Keeps the row order, so comparing the result also pins the order of the stats.
    static QStringList labels(const ScRoleBlock &block)
    {
        QStringList out;
        for (const ScKvInput &row : block.rows)
            out.append(row.label);
        return out;
    }
};

} // namespace

TEST(ScRoleGridPackTest, ModeFollowsTheWidth)
{
    // 640 and 1100 are the first widths of their modes, so the pixel just below each is tested as
    // well.
    const struct {
        double width;
        ScRoleGridMode mode;
    } rows[] = {{639, ScRoleGridMode::single},  {640, ScRoleGridMode::halves}, {1099, ScRoleGridMode::halves},
                {1100, ScRoleGridMode::thirds}, {0, ScRoleGridMode::single}};
    for (const auto &row : rows)
        EXPECT_EQ(ScRoleGrid::modeFor(row.width), row.mode) << row.width;
}

TEST(ScRoleGridPackTest, PackingTable)
{
    // Cards are placed in order on a 12-column row, and a row closes when the next card does not
    // fit. For {3, 6, 2} in thirds, 4 + 8 fills the first row and the last card is left alone, so
    // it stretches to 12. For {2, 2}, 4 + 4 leaves slack and both grow to 6. For {5, 5}, 8 + 8 is
    // too wide, so each card gets its own row.
    const struct {
        QList<int> counts;
        ScRoleGridMode mode;
        // The spans of every expected row add up to 12. Inner columns never exceed the stat count:
        // a full-width card in thirds has 3 columns with four stats but only 2 with two.
        RoleRows expected;
    } rows[] = {
        {{3, 6, 2}, ScRoleGridMode::thirds, {{{4, 1}, {8, 2}}, {{12, 2}}}},
        {{2, 2}, ScRoleGridMode::thirds, {{{6, 1}, {6, 1}}}},
        {{5, 5}, ScRoleGridMode::thirds, {{{12, 3}}, {{12, 3}}}},
        {{2, 2, 5}, ScRoleGridMode::thirds, {{{6, 1}, {6, 1}}, {{12, 3}}}},
        {{1, 1, 1, 1, 1}, ScRoleGridMode::thirds, {{{4, 1}, {4, 1}, {4, 1}}, {{6, 1}, {6, 1}}}},
        // A lone 4-column card stretches to the whole row.
        {{4}, ScRoleGridMode::thirds, {{{12, 3}}}},
        // Four stats start at 4 columns, five at 8.
        {{4, 4, 4}, ScRoleGridMode::thirds, {{{4, 1}, {4, 1}, {4, 1}}}},
        {{5, 4}, ScRoleGridMode::thirds, {{{8, 2}, {4, 1}}}},
        // The last wide card takes the slack.
        {{1, 6}, ScRoleGridMode::thirds, {{{4, 1}, {8, 2}}}},
        {{2, 2, 2}, ScRoleGridMode::halves, {{{6, 1}, {6, 1}}, {{12, 2}}}},
        {{3, 1}, ScRoleGridMode::halves, {{{6, 1}, {6, 1}}}},
        {{3, 1}, ScRoleGridMode::single, {{{12, 1}}, {{12, 1}}}},
        {{}, ScRoleGridMode::thirds, {}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(roleRowsOf(scPackRoleCards(row.counts, row.mode)), row.expected) << int(row.mode);
}

TEST(ScRoleGridPackTest, PlacementTextAndCardBoxes)
{
    // The braces give index, span and inner columns, in that order, here and in the rows below.
    EXPECT_EQ((ScRolePlacement{2, 8, 2}).toString(), QStringLiteral("ScRolePlacement(2, span 8, 2 col)"));

    const QList<ScRolePlacement> rows[] = {
        {{0, 4, 1}, {1, 8, 2}}, {{0, 4, 1}, {1, 4, 1}, {2, 4, 1}}, {{0, 12, 3}}, {{0, 6, 1}, {1, 6, 1}}};
    // Twelve columns have 11 gutters of 12 px, 132 px in all, so the width 132 leaves nothing for
    // the columns themselves. At 1100 the remaining 968 px does not divide evenly by 12, yet boxes
    // and gutters must still fill the row to the pixel.
    for (const QList<ScRolePlacement> &row : rows)
        for (int width : {1100, 1101, 1333, 640, 500, 132}) {
            // Each box is a pair of x and width. The gutters inside a card's span belong to its
            // width, so only those between boxes are added to the sum.
            const auto boxes = ScRoleGrid::boxesFor(row, width, 12);
            int sum = 0;
            for (const auto &box : boxes)
                sum += box.second;
            EXPECT_EQ(sum + (boxes.size() - 1) * 12, width) << width;
            EXPECT_EQ(boxes.first().first, 0);
            for (int i = 1; i < boxes.size(); ++i)
                EXPECT_EQ(boxes[i].first, boxes[i - 1].first + boxes[i - 1].second + 12);
        }
    // Narrower than the gutters: the unit is 0, no width is negative.
    for (const auto &box : ScRoleGrid::boxesFor({{0, 4, 1}, {1, 8, 2}}, 100, 12))
        EXPECT_GE(box.second, 0);
}

TEST(ScRoleGridPackTest, CardRunsSplitItemsIntoColumns)
{
    // Each column takes the rounded-up share until the items run out: 4 over 3 gives 2 a column,
    // which leaves the third empty but still present.
    EXPECT_EQ(ScRoleCard::runSizes(4, 3), (std::vector<int>{2, 2, 0}));
    EXPECT_EQ(ScRoleCard::runSizes(7, 2), (std::vector<int>{4, 3}));
    EXPECT_EQ(ScRoleCard::runSizes(5, 1), (std::vector<int>{5}));
    // With fewer items than columns the surplus columns are dropped, so this gives one run and no
    // trailing zeros.
    EXPECT_EQ(ScRoleCard::runSizes(1, 3), (std::vector<int>{1}));
    EXPECT_EQ(ScRoleCard::runSizes(6, 3), (std::vector<int>{2, 2, 2}));
}

TEST_F(ScRoleSectionTest, AllNullMetricsShowNoSection)
{
    // The result is an empty optional and not an empty list, which is how the caller tells that
    // there is no section to show.
    EXPECT_FALSE(PgaScorecardRoleSpecificSection::cardsFor(metrics("carry", "{}")));
    EXPECT_FALSE(PgaScorecardRoleSpecificSection::cardsFor(RoleWiseMetricsModel()));
}

TEST_F(ScRoleSectionTest, CoreScoresRowsFromScalarsAndBenchmarks)
{
    // The scores come in two shapes: a bare number, and an object with raw and benchmark. Only the
    // second can fill the out-of part. The metadata object sits beside the scores under the same
    // keys and supplies labels and tooltips.
    const QList<ScRoleCardSpec> specs =
        cards("pos 5", R"({"combat_score": 4.75, "survival_score": {"raw": 4, "benchmark": 5}, "camps_stacked": 5,
                           "metadata": {"_description": "Support work", "combat_score": {"display_name": "Fighting",
                                        "tool_tip": "How you fought"}, "camps_stacked": {"display_name": ""}}})");
    ASSERT_FALSE(specs.isEmpty());
    const ScRoleCardSpec &core = specs.first();
    EXPECT_EQ(core.title, QStringLiteral("Core Scores"));
    EXPECT_FALSE(core.tooltip);
    ASSERT_EQ(core.blocks.size(), 1);
    EXPECT_FALSE(core.blocks.first().title);
    const QList<ScKvInput> &rows = core.blocks.first().rows;
    // Looks rows up by score key, so these checks do not depend on row order. A key that is not
    // found records a failure and yields a blank row, which lets the remaining checks run.
    const auto row = [&](const char *key) {
        for (const ScKvInput &r : rows)
            if (r.scoreKey == QLatin1String(key))
                return r;
        ADD_FAILURE() << key;
        return ScKvInput();
    };
    EXPECT_EQ(row("combat_score").label, QStringLiteral("Fighting"));
    EXPECT_EQ(row("combat_score").tooltip, QStringLiteral("How you fought"));
    EXPECT_EQ(row("combat_score").value, QStringLiteral("4.75"));
    EXPECT_FALSE(row("combat_score").outOf);
    const ScKvInput survival = row("survival_score");
    // Scores are written with two decimals, so a raw 4 becomes 4.00, while the camps count further
    // down stays a plain 5.
    EXPECT_EQ(survival.value + ScKv::kOutOfSeparator + survival.outOf.value_or(QString()), QStringLiteral("4.00 / 5.00"));
    ASSERT_TRUE(survival.verdict);
    EXPECT_EQ(survival.verdict->tone, ScVerdictTone::good);
    EXPECT_EQ(row("camps_stacked").label, QStringLiteral("Camps Stacked"));
    EXPECT_FALSE(row("camps_stacked").tooltip);
    EXPECT_EQ(row("camps_stacked").value, QStringLiteral("5"));
    // The description is read from the metadata alone, so it is available even when no metric has
    // a value. Without it a general sentence is used.
    EXPECT_EQ(PgaScorecardRoleSpecificSection::descriptionFor(metrics("pos 5", R"({"metadata": {"_description": "Support work"}})")),
              QStringLiteral("Support work"));
    EXPECT_EQ(PgaScorecardRoleSpecificSection::descriptionFor(RoleWiseMetricsModel()),
              QStringLiteral("Metrics weighted toward your role"));
}

TEST_F(ScRoleSectionTest, RoamingImpactCardRowsAndCaptions)
{
    const QList<ScRoleCardSpec> specs = cards(
        "pos 4", R"({"roaming_impact": {"kills": 4, "assists": 11, "kill_participation": 70},
                     "metadata": {"roaming_impact": {"display_name": "Roaming", "tool_tip": "Away from lane",
                                  "kills": {"display_name": "Roam kills", "tool_tip": "Kills while roaming"}}}})");
    // Searched by title, so that other cards in the list do not matter. The assertion after it has
    // to be fatal, because the end iterator must not be dereferenced.
    const auto it = std::find_if(specs.begin(), specs.end(), [](const ScRoleCardSpec &s) { return s.title == "Roaming"; });
    ASSERT_NE(it, specs.end());
    EXPECT_EQ(it->tooltip, QStringLiteral("Away from lane"));
    ASSERT_EQ(it->blocks.size(), 1);
    const QList<ScKvInput> &rows = it->blocks.first().rows;
    // Only kills has a display name in the metadata; the other two labels are made from their
    // keys, as kill_participation becomes Kill Participation.
    EXPECT_EQ(labels(it->blocks.first()), (QStringList{"Roam kills", "Assists", "Kill Participation"}));
    EXPECT_EQ(rows[0].tooltip, QStringLiteral("Kills while roaming"));
    EXPECT_FALSE(rows[1].tooltip);
    EXPECT_EQ(rows[0].scoreKey, QStringLiteral("roaming_impact.kills"));
    EXPECT_EQ(rows[2].scoreKey, QStringLiteral("roaming_impact.kill_participation"));
    EXPECT_EQ(rows[2].value, QStringLiteral("70%"));
    EXPECT_FALSE(rows[0].verdict);
    // The verdict is looked up under the bare field name, although the row's own key carries the
    // roaming_impact prefix.
    EXPECT_EQ(rows[2].verdict, ScVerdictEngine::forScoreKey(u"kill_participation", 70));
    // Two empty optionals compare equal, so the check above would also pass with no verdict on
    // either side.
    EXPECT_TRUE(rows[2].verdict);

    // Without a kill participation the card keeps two rows.
    const QList<ScRoleCardSpec> without = cards("pos 4", R"({"roaming_impact": {"kills": 4, "assists": 11}})");
    // This input has no metadata, so the title is made from the key and the search is for Roaming
    // Impact, not Roaming.
    const auto two = std::find_if(without.begin(), without.end(),
                                  [](const ScRoleCardSpec &s) { return s.title == "Roaming Impact"; });
    ASSERT_NE(two, without.end());
    EXPECT_EQ(two->statCount(), 2);
}

TEST_F(ScRoleSectionTest, DewardingBlocksAndHiddenDeeperObjects)
{
    // Three levels of nesting: the number directly under dewarding goes to an untitled block, and
    // the object beside it becomes a second block with its own title. The observers_killed object
    // one level further down produces no rows.
    const QList<ScRoleCardSpec> specs = cards(
        "pos 5", R"({"dewarding": {"total_dewards": 6, "sentry_effectiveness": {"total_observers_revealed": 4,
                     "observers_killed": {"my_kills": 3, "ally_kills": 1}}},
                     "metadata": {"dewarding": {"sentry_effectiveness": {"display_name": "Sentries"}}}})");
    const auto it = std::find_if(specs.begin(), specs.end(), [](const ScRoleCardSpec &s) { return s.title == "Dewarding"; });
    ASSERT_NE(it, specs.end());
    ASSERT_EQ(it->blocks.size(), 2);
    EXPECT_FALSE(it->blocks[0].title);
    EXPECT_EQ(labels(it->blocks[0]), QStringList{"Total Dewards"});
    EXPECT_EQ(it->blocks[1].title, QStringLiteral("Sentries"));
    EXPECT_EQ(labels(it->blocks[1]), QStringList{"Total Observers Revealed"});
    // Rows of a nested block use the bare field name as key, unlike the prefixed
    // roaming_impact.kills.
    EXPECT_EQ(it->blocks[1].rows.first().scoreKey, QStringLiteral("total_observers_revealed"));
    EXPECT_FALSE(it->blocks[1].rows.first().verdict);
    // Rows are counted over all blocks, 1 + 1 here, so this card cannot become a tile although
    // each block has a single row.
    EXPECT_EQ(it->statCount(), 2);
    EXPECT_FALSE(it->isSingleStat());
}

TEST_F(ScRoleSectionTest, SingleStatCardsBecomeTiles)
{
    const QList<ScRoleCardSpec> healing = cards("pos 4", R"({"hero_healing_provided": {"healing": 830}})");
    const auto it = std::find_if(healing.begin(), healing.end(),
                                 [](const ScRoleCardSpec &s) { return s.title == "Hero Healing Provided"; });
    ASSERT_NE(it, healing.end());
    ASSERT_TRUE(it->isSingleStat());
    ScRoleCard card(*it, 1);
    layOut(card, 400);
    // A ScRoleCard holds either a tile or a full card, and the accessor of the other one returns
    // null.
    ASSERT_TRUE(card.tile());
    EXPECT_FALSE(card.card());
    ASSERT_TRUE(card.tile()->caption());
    EXPECT_EQ(card.tile()->caption()->text(), QStringLiteral("Health restored to allied heroes"));
    EXPECT_EQ(card.tile()->valueText()->text(), QStringLiteral("830"));

    // One scalar score alone: one "CORE SCORES" tile.
    const QList<ScRoleCardSpec> core = cards("carry", R"({"resilience_score": 5})");
    ASSERT_EQ(core.size(), 1);
    ASSERT_TRUE(core.first().isSingleStat());
    ScRoleGrid grid(core);
    layOut(grid, 1200);
    ASSERT_TRUE(grid.cardAt(0));
    ASSERT_TRUE(grid.cardAt(0)->tile());
    EXPECT_EQ(grid.cardAt(0)->tile()->header()->textWidget()->text(), QStringLiteral("CORE SCORES"));
    // A lone card stretches over all 12 columns, so even a one-stat tile takes the full 1200 px.
    EXPECT_EQ(grid.cardAt(0)->width(), 1200);

    // A titled block with one row is a card, not a tile.
    ScKvInput revealed;
    revealed.label = QStringLiteral("Revealed");
    revealed.value = QStringLiteral("4");
    const ScRoleCardSpec titled{QStringLiteral("Sentry"), std::nullopt, {{QStringLiteral("Effect"), {revealed}}}};
    EXPECT_EQ(titled.statCount(), 1);
    // The stat count alone does not decide: the block's title also rules out a tile.
    EXPECT_FALSE(titled.isSingleStat());
    ScRoleCard titledCard(titled, 1);
    EXPECT_FALSE(titledCard.tile());
    EXPECT_TRUE(titledCard.card());
}

TEST_F(ScRoleSectionTest, TileCaptionsTipsAndValue)
{
    const auto row = [](const char *label, const char *key) {
        ScKvInput r;
        r.label = QString::fromLatin1(label);
        r.value = QStringLiteral("4.00");
        if (key)
            r.scoreKey = QString::fromLatin1(key);
        return r;
    };
    // A known score key gives a fixed sentence. For an unknown key the caption falls back to the
    // row's label.
    EXPECT_EQ(ScRoleTile::captionFor("Hero Healing Provided", row("Healing", "hero_healing_provided.healing")),
              QStringLiteral("Health restored to allied heroes"));
    EXPECT_EQ(ScRoleTile::captionFor("Vision", row("Mystery Stat", "mystery.")), QStringLiteral("Mystery Stat"));
    // A label that only repeats the title is dropped, and the comparison ignores case.
    EXPECT_EQ(ScRoleTile::captionFor("mystery stat", row("Mystery Stat", "mystery.")), QString());

    ScKvInput benchmarked = row("Survival", "survival_score");
    benchmarked.outOf = QStringLiteral("5.00");
    benchmarked.verdict = ScVerdictEngine::forScoreKey(u"survival_score", 4, {.bench = 5});
    benchmarked.tooltip = QStringLiteral("From the row");
    ScRoleTile tile(QStringLiteral("Survival"), QString(), benchmarked);
    layOut(tile, 300);
    ASSERT_TRUE(tile.outOfText());
    // The separator is part of this text; the row itself supplies only 5.00.
    EXPECT_EQ(tile.outOfText()->text(), QStringLiteral(" / 5.00"));
    ASSERT_TRUE(tile.pill());
    ASSERT_TRUE(tile.header()->infoTip());
    EXPECT_EQ(tile.header()->infoTip()->message(), QStringLiteral("From the row"));

    // Both sources are set here, and the tile's own tooltip wins over the row's.
    ScRoleTile own(QStringLiteral("Survival"), QStringLiteral("Tile's own"), benchmarked);
    ASSERT_TRUE(own.header()->infoTip());
    EXPECT_EQ(own.header()->infoTip()->message(), QStringLiteral("Tile's own"));

    // Parts without data are not created, so their accessors return null. The caption is missing
    // because the label equals the title.
    ScRoleTile plain(QStringLiteral("Survival"), std::nullopt, row("Survival", "mystery."));
    EXPECT_FALSE(plain.header()->infoTip());
    EXPECT_FALSE(plain.pill());
    EXPECT_FALSE(plain.outOfText());
    EXPECT_FALSE(plain.caption());
}

TEST_F(ScRoleSectionTest, GridRepacksWhenTheWidthCrossesAMode)
{
    // watchers_captured and combat_score are plain top-level values, so they share the Core Scores
    // card as its two stats. The vision object forms a card of its own with six.
    const QList<ScRoleCardSpec> specs = cards(
        "pos 5", R"({"vision": {"dust_purchased": 2, "gem_purchased": 1, "obs_dewarded": 5, "obs_placed": 11,
                     "sen_placed": 16, "smoke_used": 3}, "watchers_captured": 2, "combat_score": 4.75})");
    ASSERT_EQ(specs.size(), 2); // core scores, vision
    ScRoleGrid grid(specs);
    layOut(grid, 1200);
    // thirds: core (2 stats) at 4, vision (6 stats) at 8 with 2 inner columns.
    EXPECT_EQ(grid.cardAt(0)->y(), grid.cardAt(1)->y());
    EXPECT_EQ(grid.cardAt(1)->columns(), 2);
    EXPECT_EQ(grid.cardAt(0)->width() + 12 + grid.cardAt(1)->width(), 1200);
    EXPECT_EQ(grid.cardAt(1)->columnItems().size(), 2);
    // Six items over two columns give three each, by the same split that runSizes makes.
    EXPECT_EQ(grid.cardAt(1)->columnItems()[0].size(), 3);

    // The same grid object is laid out again at each width, so these steps also check that nothing
    // from the previous mode is left over. In halves each card spans 6 of 12 columns: (700 - 12) /
    // 2 = 344 px.
    layOut(grid, 700); // halves
    EXPECT_EQ(grid.cardAt(0)->y(), grid.cardAt(1)->y());
    EXPECT_EQ(grid.cardAt(1)->columns(), 1);
    EXPECT_EQ(grid.cardAt(0)->width(), grid.cardAt(1)->width() - 0);

    layOut(grid, 600); // single
    EXPECT_GT(grid.cardAt(1)->y(), grid.cardAt(0)->y());
    EXPECT_EQ(grid.cardAt(1)->width(), 600);
    // Qt keeps a child hidden if it is added or reparented under a parent already on screen and
    // not shown again, so visibility is worth checking after a repack.
    EXPECT_TRUE(grid.cardAt(1)->isVisible());

    // Less than the 132 px that the gutters of a 12-column row would need.
    layOut(grid, 100);
    EXPECT_GE(grid.cardAt(0)->width(), 0);
}

TEST_F(ScRoleSectionTest, SectionTitleNamesTheRole)
{
    const PGADetailsModel details = parsePGADetailsForCompute(
        QByteArray(R"({"hero_specific_info": {"position": "pos 4"}, "role_wise_metrics": {"tempo_setting_score": 6.75}})"));
    PgaScorecardRoleSpecificSection section(details);
    // The JSON holds only the position text, pos 4; the role name and its number in the title are
    // derived from it.
    EXPECT_EQ(section.titleText()->text(), QStringLiteral("Role specific · Soft Support · Pos 4"));
    EXPECT_EQ(section.grid()->cards().size(), 1);
    const struct {
        const char *key;
        const char *label;
    } rows[] = {{"carry", "Carry · Pos 1"},
                {"mid", "Mid · Pos 2"},
                {"offlane", "Offlane · Pos 3"},
                {"soft_support", "Soft Support · Pos 4"},
                {"hard_support", "Hard Support · Pos 5"}};
    // The keys are plain ASCII, but the labels contain a middle dot and must be decoded as UTF-8.
    for (const auto &row : rows)
        EXPECT_EQ(PgaScorecardRoleSpecificSection::roleLabel(QString::fromLatin1(row.key)), QString::fromUtf8(row.label));
}
