/*
 * Checks the match scorecard from its JSON to the widgets on screen. The sections' static
 * functions, which choose cards, rows, tips, levels and descriptions, are called directly on
 * parsed models, and the sections are then laid out at chosen widths to check columns and heights.
 * The closing tests build the whole view for its section order, object names and reveal. Two
 * pieces of state are shared across tests, the reveal keys already seen and the loaded rank names,
 * and the fixture resets both.
 */
#include "presentation/widgets/pga_v3/scorecard_view/pga_scorecard_sections.h"
#include "presentation/widgets/pga_v3/scorecard_view/pga_scorecard_view.h"

#include "core/scorecard/sc_verdict_engine.h"
#include "core/utils/game_data/rank_icon_helper.h"
#include "data/models/pga_detailed/pga_details_model.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/motion/reveal.h"
#include "presentation/widgets/motion/reveal_group.h"
#include "presentation/widgets/pga_v3/carry_phases/carry_phases_view.h"
#include "presentation/widgets/pga_v3/hard_support_phases/hard_support_phases_view.h"
#include "presentation/widgets/pga_v3/mid_phases/mid_phases_view.h"
#include "presentation/widgets/pga_v3/offlane_phases/offlane_phases_view.h"
#include "presentation/widgets/pga_v3/role_specific/pga_scorecard_role_section.h"
#include "presentation/widgets/pga_v3/scorecard/sc_card.h"
#include "presentation/widgets/pga_v3/scorecard/sc_level_dots.h"
#include "presentation/widgets/pga_v3/soft_support_phases/soft_support_phases_view.h"

#include "../pga_v3_test_fixture.h"
#include "rank_names.h"
#include "temp_dir.h"

#include <memory>
#include <vector>

using namespace kestrevan;

namespace {

class PgaScorecardViewTest : public test::PgaV3KitTest {
protected:
    // A seen key outlives the view that used it. Without the reset, a match revealed by an earlier
    // test would start at rest here.
    PgaScorecardViewTest() { Reveal::resetSeenKeysForTesting(); }
    ~PgaScorecardViewTest() override
    {
        Reveal::resetSeenKeysForTesting();
        // Rank names loaded by one test would otherwise still be there for the next, which may
        // expect the text without a name.
        RankIconHelper::resetForTesting();
    }

    static PGADetailsModel model(const QByteArray &json) { return parsePGADetailsForCompute(json); }

    // Every overview stat at `raw` against `bench`, for a player at `position`.
    static PGADetailsModel allStats(const char *position, int raw, int bench, const QByteArray &metadata = "null")
    {
        QByteArray screen = "{";
        // The list holds more stats than any role's cards use, such as xpm and net_worth, so the
        // tests also show that the overview picks its own keys and leaves out the rest.
        for (const char *key : {"assists", "death_participation", "deaths", "denies", "kill_participation", "kills",
                                "last_hits", "net_worth", "observer_wards_placed", "sentry_wards_placed", "xpm"})
            screen += QByteArray("\"") + key + "\": {\"raw\": " + QByteArray::number(raw) +
                      ", \"benchmark\": " + QByteArray::number(bench) + "}, ";
        // Every stat above ends with a comma, so metadata has to come last to close the object as
        // valid JSON. By default it is JSON null, not an empty object.
        screen += "\"metadata\": " + metadata + "}";
        return model(QByteArray(R"({"hero_specific_info": {"position": ")") + position +
                     R"("}, "session_screen": )" + screen + "}");
    }

    static QStringList names(const QList<ScStatCardInput> &cards)
    {
        QStringList out;
        for (const ScStatCardInput &card : cards)
            out.append(card.displayName);
        return out;
    }

    // ASSERT_TRUE returns from the function it stands in, so this helper must return void, and a
    // failed load does not stop the test that called it.
    void loadRanks(const QByteArray &names) { ASSERT_TRUE(test::loadRankNames(dir, names)); }

    // Members are destroyed after the destructor's body has run, so the folder is still there when
    // the rank helper is reset.
    test::TempDir dir;
};

} // namespace

TEST_F(PgaScorecardViewTest, OverviewKeysAndCardsFollowTheRole)
{
    // The order of the keys is the order of the cards, so the lists are compared whole and not as
    // sets.
    EXPECT_EQ(PgaScorecardView::overviewKeysFor(u"carry"),
              (QStringList{"denies", "kills", "deaths", "assists"}));
    EXPECT_EQ(PgaScorecardView::overviewKeysFor(u"hard_support"),
              (QStringList{"denies", "kills", "deaths", "assists", "observer_wards_placed", "sentry_wards_placed"}));

    // The position is given as it comes in the match data. "SafeLane" must lead to the carry cards
    // and "pos 5" to the hard support cards, which add the two ward counts.
    EXPECT_EQ(names(PgaScorecardOverviewSection::cardsFor(allStats("SafeLane", 3, 2))),
              (QStringList{"Denies", "Kills", "Deaths", "Assists"}));
    EXPECT_EQ(names(PgaScorecardOverviewSection::cardsFor(allStats("pos 5", 3, 2))),
              (QStringList{"Denies", "Kills", "Deaths", "Assists", "Observer Wards Placed", "Sentry Wards Placed"}));
    EXPECT_EQ(names(PgaScorecardOverviewSection::cardsFor(allStats("pos 4", 3, 2))).size(), 6);
}

TEST_F(PgaScorecardViewTest, OverviewSkipsOnlyZeroAgainstZero)
{
    // One zero is not enough to drop a card: 0 against 3 and 2 against 0 both say something. Only
    // when the value and the benchmark are both zero is the card left out.
    EXPECT_EQ(PgaScorecardOverviewSection::cardsFor(allStats("carry", 0, 3)).size(), 4);
    EXPECT_EQ(PgaScorecardOverviewSection::cardsFor(allStats("carry", 2, 0)).size(), 4);

    // Nothing to show still shows the frame over an empty grid.
    const PGADetailsModel empty = allStats("carry", 0, 0);
    EXPECT_TRUE(PgaScorecardOverviewSection::cardsFor(empty).isEmpty());
    PgaScorecardOverviewSection section(empty);
    layOut(section, 900);
    EXPECT_EQ(section.titleText()->text(), QStringLiteral("Overview"));
    EXPECT_TRUE(section.grid()->cells().isEmpty());
    EXPECT_EQ(section.grid()->height(), 0);
}

TEST_F(PgaScorecardViewTest, OverviewCardsTakeNamesTipsTonesAndCaptions)
{
    // The metadata is broken on purpose: "deaths" is text instead of an object and the name for
    // "assists" is a number. Both cards must fall back to a name made from the key.
    const PGADetailsModel details = allStats(
        "carry", 5, 3,
        R"({"_description": "Your basics", "kills": {"display_name": "Takedowns", "tool_tip": "Last hits on heroes"},
             "deaths": "not an object", "assists": {"display_name": 7}})");
    const QList<ScStatCardInput> cards = PgaScorecardOverviewSection::cardsFor(details);
    ASSERT_EQ(cards.size(), 4);
    EXPECT_EQ(names(cards), (QStringList{"Denies", "Takedowns", "Deaths", "Assists"}));
    EXPECT_EQ(cards[1].tooltip, QStringLiteral("Last hits on heroes"));
    // Nothing in the metadata speaks of denies, so the tooltip is absent, which keeps the info
    // icon away.
    EXPECT_FALSE(cards[0].tooltip);
    EXPECT_EQ(cards[1].value, 5);
    EXPECT_EQ(cards[1].benchmark, 3);
    EXPECT_TRUE(cards[1].higherIsBetter);
    // All stats carry the same 5 against 3, so the different tones of kills and deaths come only
    // from which direction counts as better.
    EXPECT_EQ(cards[1].tone, PgaV3Tone::up);
    // More deaths than the benchmark is worse.
    EXPECT_FALSE(cards[2].higherIsBetter);
    EXPECT_EQ(cards[2].tone, PgaV3Tone::down);
    EXPECT_FALSE(cards[1].caption.isEmpty());
    EXPECT_EQ(PgaScorecardOverviewSection::descriptionFor(details), QStringLiteral("Your basics"));
}

TEST_F(PgaScorecardViewTest, OverviewDescriptionFallsBackToTheRankName)
{
    const PGADetailsModel ranked = model(R"({"general_match_info": {"comparison_rank": 54}})");
    // No names are loaded yet, so rank 54 cannot be named and the general wording is used.
    EXPECT_EQ(PgaScorecardOverviewSection::descriptionFor(ranked),
              QStringLiteral("Match summary benchmarked against your rank"));
    loadRanks(R"({"54": "Legend 4", "11": ""})");
    // The same model now gives the name, so the lookup happens when the description is asked for
    // and not when the JSON is parsed.
    EXPECT_EQ(PgaScorecardOverviewSection::descriptionFor(ranked),
              QStringLiteral("Match summary benchmarked against Legend 4"));
    // Rank 11 is listed with an empty name and rank 99, checked next, is not listed at all. Both
    // must give the general wording and not a sentence with a gap at its end.
    EXPECT_EQ(PgaScorecardOverviewSection::descriptionFor(model(R"({"general_match_info": {"comparison_rank": 11}})")),
              QStringLiteral("Match summary benchmarked against your rank"));
    EXPECT_EQ(PgaScorecardOverviewSection::descriptionFor(model(R"({"general_match_info": {"comparison_rank": 99}})")),
              QStringLiteral("Match summary benchmarked against your rank"));
}

TEST_F(PgaScorecardViewTest, OverviewGridColumnsFollowTheWidth)
{
    // Four cards: 4 columns at 920, 3 at 900 (rows of 2 and 2, not 3 and 1), 1 below 452.
    const PGADetailsModel details = allStats("carry", 3, 2);
    PgaScorecardOverviewSection section(details);
    const struct {
        int width;
        std::vector<int> rowTops; // cells per row
    } rows[] = {{920, {4}}, {900, {2, 2}}, {452, {2, 2}}, {451, {1, 1, 1, 1}}};
    for (const auto &row : rows) {
        // One section is laid out again for every width, so this also checks that the grid moves
        // its cells when it is resized.
        layOut(section, row.width);
        std::vector<int> counts;
        int lastTop = -1;
        for (QWidget *cell : section.grid()->cells()) {
            // The cells come in reading order, so a new y means a new row. Starting from -1 makes
            // the first cell, at y 0, open the first row.
            if (cell->y() != lastTop) {
                counts.push_back(0);
                lastTop = cell->y();
            }
            ++counts.back();
        }
        EXPECT_EQ(counts, row.rowTops) << row.width;
    }
    layOut(section, 920);
    // Four columns have three gaps of 12 px, and (920 - 36) / 4 is 221.
    EXPECT_EQ(section.grid()->cells().first()->width(), 221);
}

TEST_F(PgaScorecardViewTest, GeneralStatsRowsVerdictsAndTips)
{
    // The scores sit in hero_specific_info, while the tips sit in the universal metadata under
    // differently written keys. One tip is nested under its group, one is on the group itself, and
    // the XPM entry is text, which must count as no tip.
    const PGADetailsModel details = model(R"({
        "hero_specific_info": {"GPM_efficiency": 1.126, "XPM_efficiency": 0.9, "damage_output_efficiency_score": 3.333,
                               "teamfight_participation": 0.455, "objective_score": 2.5},
        "universal_metrics": {"metadata": {
            "economic_efficiency": {"gpm_efficiency": {"tool_tip": "Gold against the bracket"}, "xpm_efficiency": "text"},
            "combat_effectiveness": {"tool_tip": "Damage per gold"},
            "strategic_decision_making": {"display_name": "Objectives"}}}})");
    const QList<QList<ScKvInput>> rows = PgaScorecardGeneralStatsSection::rowsFor(details);
    // One list for each card: economic, combat and objectives. The sizes are asserted first
    // because the indexing below would otherwise run past the end of a list.
    ASSERT_EQ(rows.size(), 3);
    ASSERT_EQ(rows[0].size(), 2);
    ASSERT_EQ(rows[1].size(), 2);
    ASSERT_EQ(rows[2].size(), 1);
    EXPECT_EQ(rows[0][0].label, QStringLiteral("GPM Efficiency"));
    EXPECT_EQ(rows[0][0].value, QStringLiteral("1.13"));
    EXPECT_EQ(rows[0][0].tooltip, QStringLiteral("Gold against the bracket"));
    EXPECT_EQ(rows[0][0].scoreKey, QStringLiteral("GPM_efficiency"));
    EXPECT_FALSE(rows[0][1].tooltip);
    EXPECT_EQ(rows[1][0].value, QStringLiteral("3.33"));
    EXPECT_EQ(rows[1][0].tooltip, QStringLiteral("Damage per gold"));
    EXPECT_EQ(rows[1][1].label, QStringLiteral("Teamfight participation"));
    // Here the score is a fraction and is turned into a percent: 0.455 becomes 45.5 and is shown
    // as 46%.
    EXPECT_EQ(rows[1][1].value, QStringLiteral("46%"));
    ASSERT_TRUE(rows[1][1].verdict);
    EXPECT_EQ(rows[1][1].verdict->tone, ScVerdictTone::onpar);
    // The verdict is judged on the raw fraction. Passing 45.5 or the rounded 46 instead could give
    // a different tone.
    EXPECT_EQ(rows[1][1].verdict, ScVerdictEngine::forScoreKey(u"teamfight_participation", 0.455));
    EXPECT_FALSE(rows[1][1].tooltip);
    EXPECT_EQ(rows[2][0].label, QStringLiteral("Objective participation"));
    EXPECT_EQ(rows[2][0].value, QStringLiteral("2.50"));
    EXPECT_FALSE(rows[2][0].tooltip); // the object has no "tool_tip"
    EXPECT_EQ(rows[2][0].verdict, ScVerdictEngine::forScoreKey(u"objective_score", 2.5));
    // The metadata has no "_description" here, so the section uses its standing text.
    EXPECT_EQ(PgaScorecardGeneralStatsSection::descriptionFor(details),
              QStringLiteral("Universal metrics across all roles"));
}

TEST_F(PgaScorecardViewTest, GeneralStatsTipPaths)
{
    // The path is followed through nested objects and "tool_tip" is read only where it ends. So
    // "a", "x" finds nothing and does not fall back to the tip of "a", and a step through text or
    // a tip that is a number also gives no value.
    const QJsonObject meta = QJsonDocument::fromJson(R"({"a": {"b": {"tool_tip": "deep"}, "tool_tip": "top"},
                                                        "c": "text", "d": {"tool_tip": 3}})")
                                 .object();
    const struct {
        QStringList path;
        std::optional<QString> expected;
    } rows[] = {
        {{"a", "b"}, QStringLiteral("deep")}, {{"a"}, QStringLiteral("top")}, {{"a", "x"}, std::nullopt},
        {{"c"}, std::nullopt},                {{"c", "x"}, std::nullopt},     {{"d"}, std::nullopt},
        {{"x", "b"}, std::nullopt},
    };
    for (const auto &row : rows)
        EXPECT_EQ(PgaScorecardGeneralStatsSection::tipAt(meta, row.path), row.expected) << row.path.join(u'.').toStdString();
}

TEST_F(PgaScorecardViewTest, LevelTimingSortsByLevelWithTextKeysFirst)
{
    // QJsonObject keeps its keys in text order, which puts "11" before "6", so the levels have to
    // be sorted as numbers. A key that is not a number must still be kept, and it goes first.
    const PGADetailsModel details = model(R"({"level_progress": {"11": "08:10", "6": "03:40", "x": "00:00"},
                                              "universal_metrics": {"metadata": {"_description": "All roles"}}})");
    QStringList keys;
    for (const auto &entry : PgaScorecardGeneralStatsSection::levelEntries(details))
        keys.append(entry.first);
    EXPECT_EQ(keys, (QStringList{"x", "6", "11"}));

    PgaScorecardGeneralStatsSection section(details);
    layOut(section, 1000);
    EXPECT_EQ(section.descriptionText()->text(), QStringLiteral("All roles"));
    const QList<QWidget *> cards = section.grid()->cells();
    ASSERT_EQ(cards.size(), 3);
    // The chips belong to the first card, the economic one, and must appear there once.
    ASSERT_EQ(cards[0]->findChildren<ScLevelDots *>().size(), 1);
    EXPECT_EQ(cards[0]->findChild<ScLevelDots *>()->chips().first()->key(), QStringLiteral("x"));
    // Without level entries there is no level timing.
    EXPECT_TRUE(PgaScorecardGeneralStatsSection(model("{}")).findChildren<ScLevelDots *>().isEmpty());
}

TEST_F(PgaScorecardViewTest, GeneralStatsColumnsAndEqualHeights)
{
    // Level entries are the only data given. They put chips in the first card alone, which makes
    // the natural heights uneven, as the height check below needs.
    PgaScorecardGeneralStatsSection section(model(R"({"level_progress": {"6": "03:40"}})"));
    PgaScorecardResponsiveGrid *grid = section.grid();
    const struct {
        int width;
        int rows;
    } rows[] = {{864, 1}, {863, 2}, {572, 2}, {571, 3}};
    // The widths come in pairs on either side of a limit: three columns of 280 px with two gaps
    // need 864, and two columns with one gap need 572.
    for (const auto &row : rows) {
        layOut(section, row.width);
        ASSERT_EQ(grid->width(), row.width);
        const QList<QWidget *> cards = grid->cells();
        QList<int> tops;
        // Cards of one row share their y, so the number of different y values is the number of
        // rows.
        for (QWidget *card : cards)
            if (!tops.contains(card->y()))
                tops.append(card->y());
        EXPECT_EQ(tops.size(), row.rows) << row.width;
        if (row.rows == 1) {
            // Every card of the row is as tall as the tallest (the economic card with its chips).
            EXPECT_EQ(cards[0]->height(), cards[2]->height());
            // heightForWidth() gives the height the third card would need by itself. That it is
            // less than the row's height shows the card was stretched and not tall already.
            EXPECT_GT(cards[0]->height(), cards[2]->heightForWidth(cards[2]->width()));
        }
        // Three cells over two columns are spread as 2 and 1, so the card left over has a row to
        // itself.
        if (row.rows == 2) {
            // The third card alone at full width.
            EXPECT_EQ(cards[2]->x(), 0);
            EXPECT_EQ(cards[2]->width(), row.width);
        }
    }
}

TEST_F(PgaScorecardViewTest, PhaseViewAndDescriptionFollowThePosition)
{
    const struct {
        const char *position;
        const char *description;
        // A lambda without captures converts to a plain function pointer, which lets every row of
        // the table carry its own check for the view's type.
        bool (*is)(QWidget *);
    } rows[] = {
        {"pos 4", "Soft support · tempo, rotations & vision",
         [](QWidget *w) { return qobject_cast<SoftSupportPhasesView *>(w) != nullptr; }},
        {"SafeLane", "Carry layout · farm, fights, late-game closer",
         [](QWidget *w) { return qobject_cast<CarryPhasesView *>(w) != nullptr; }},
        {"something else", "Carry layout · farm, fights, late-game closer",
         [](QWidget *w) { return qobject_cast<CarryPhasesView *>(w) != nullptr; }},
        {"mid", "Mid layout · 1v1 duel, tempo pivot, damage dealer",
         [](QWidget *w) { return qobject_cast<MidPhasesView *>(w) != nullptr; }},
        {"offlane", "Offlane layout · contest the carry, frontline & CC",
         [](QWidget *w) { return qobject_cast<OfflanePhasesView *>(w) != nullptr; }},
        {"pos 5", "Hard support · protection, healing & vision backbone",
         [](QWidget *w) { return qobject_cast<HardSupportPhasesView *>(w) != nullptr; }},
    };
    // The description and the phase view must both follow the position. An unknown position gets
    // the carry layout, the same as "SafeLane".
    for (const auto &row : rows) {
        PgaScorecardPhaseWiseSection section(
            model(QByteArray(R"({"hero_specific_info": {"position": ")") + row.position + "\"}}"));
        EXPECT_EQ(section.titleText()->text(), QStringLiteral("Phase-wise stats"));
        EXPECT_EQ(section.descriptionText()->text(), QString::fromUtf8(row.description)) << row.position;
        EXPECT_TRUE(row.is(section.child())) << row.position;
    }
}

TEST_F(PgaScorecardViewTest, ViewKeysSectionsAndRevealsOncePerMatch)
{
    // The match id ends up in the reveal key, and the combat score gives the role section
    // something to show, without which it would be left out.
    const QByteArray json = R"({"general_match_info": {"match_id": 7001},
                                "hero_specific_info": {"position": "pos 5"},
                                "role_wise_metrics": {"combat_score": 4.75}})";
    PgaScorecardSectionKeys keys = PgaScorecardView::defaultSectionKeys();
    // Taking a key out of the map must not remove the section. It is still built in its place,
    // only without an object name.
    keys.remove(PgaScorecardView::kGeneralStatsKey);
    PgaScorecardView first(model(json), keys);
    layOut(first, 1200);
    const QList<QWidget *> sections = first.sectionWidgets();
    ASSERT_EQ(sections.size(), 4);
    EXPECT_EQ(sections[0]->objectName(), QStringLiteral("scorecard_overview"));
    EXPECT_TRUE(sections[1]->objectName().isEmpty());
    EXPECT_TRUE(qobject_cast<PgaScorecardRoleSpecificSection *>(sections[2]));
    EXPECT_EQ(sections[2]->objectName(), QStringLiteral("scorecard_role_specific"));
    EXPECT_EQ(sections[3]->objectName(), QStringLiteral("scorecard_phase_wise"));

    const RevealGroupOptions &options = first.sections()->options();
    EXPECT_EQ(options.stagger, std::chrono::milliseconds(60));
    EXPECT_EQ(options.maxStaggered, 4);
    EXPECT_EQ(options.startDelay, std::chrono::milliseconds(0));
    EXPECT_EQ(options.distance, 12);
    EXPECT_EQ(options.duration, std::chrono::milliseconds(320));
    EXPECT_EQ(options.onceKey, QStringLiteral("pga.scorecard.7001"));
    // The first view of a match still has its reveal ahead of it, so it is not at rest yet.
    EXPECT_FALSE(first.sections()->isAtRest());

    // Sections stand 40 px apart.
    const int bottom = sections[0]->mapTo(&first, QPoint(0, sections[0]->height())).y();
    // Both edges are mapped into the view before they are subtracted. The point at y = height() is
    // already one past the section's last row, so no + 1 is needed.
    EXPECT_EQ(sections[1]->mapTo(&first, QPoint()).y() - bottom, 40);

    // The same match id gives the same once key, which the first view has already used up, so the
    // second one shows its sections without a reveal. The order matters: this view has to be built
    // after the first.
    PgaScorecardView again(model(json), keys);
    EXPECT_TRUE(again.sections()->isAtRest());
}

TEST_F(PgaScorecardViewTest, ARoleWithNothingToShowLeavesItsSectionOut)
{
    PgaScorecardView view(model(R"({"general_match_info": {"match_id": 7002}})"), PgaScorecardView::defaultSectionKeys());
    const QList<QWidget *> sections = view.sectionWidgets();
    // The match has no role metrics, so three sections remain: overview, general stats and phases.
    // The role section is not built as an empty frame, unlike the overview, which keeps its frame
    // when it has no cards.
    ASSERT_EQ(sections.size(), 3);
    for (QWidget *section : sections)
        EXPECT_FALSE(qobject_cast<PgaScorecardRoleSpecificSection *>(section));
}
