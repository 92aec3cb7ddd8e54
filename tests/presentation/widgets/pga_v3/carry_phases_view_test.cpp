/*
 * Checks how a carry's match statistics turn into three phase blocks: laning, mid game and late
 * game. JSON snippets are parsed into CarryPhaseStats, handed to the builder for one phase, and
 * the resulting widget tree is searched for the verdict, cells and special blocks, whose texts and
 * colours are compared. Whole-view tests go through the fixture's model and also measure the
 * vertical spacing. Much of the file is about absent or odd values, which must show a dash, a zero
 * or no block at all, depending on the field. The number rules in the first test explain many of
 * the texts expected later on.
 */
#include "presentation/widgets/pga_v3/carry_phases/carry_phases_view.h"

#include "core/theme/color_tokens.h"
#include "presentation/widgets/pga_v3/buyback_timeline/phase_buyback_timeline.h"
#include "presentation/widgets/pga_v3/carry_phases/carry_phase_blocks.h"
#include "presentation/widgets/pga_v3/carry_phases/carry_phase_format.h"

#include "role_phases_test_fixture.h"

#include <memory>

using namespace kestrevan;

TEST(CarryPhaseFormatTest, NumberRules)
{
    EXPECT_EQ(CarryPhaseFormat::fmtInt(std::nullopt), QStringLiteral("—"));
    EXPECT_EQ(CarryPhaseFormat::fmtInt(-1234), QStringLiteral("-1,234"));
    EXPECT_EQ(CarryPhaseFormat::fmtNum(std::nullopt), QStringLiteral("—"));
    // The fraction is cut off, not rounded, on both sides of zero, so 1999.9 stays below 2,000 and
    // -1999.9 does not reach -2,000.
    EXPECT_EQ(CarryPhaseFormat::fmtNum(1999.9), QStringLiteral("1,999"));
    EXPECT_EQ(CarryPhaseFormat::fmtNum(-1999.9), QStringLiteral("-1,999"));
    // Signed values are rounded with halves going away from zero: 2.5 gives +3 and -7.5 gives -8.
    // A value that rounds to zero loses its sign, so -0.4 reads 0, and thousands are not grouped
    // here, unlike in the two formats above.
    const struct {
        std::optional<double> value;
        const char *text;
    } rounds[] = {{12.4, "+12"}, {-0.4, "0"}, {-7.2, "-7"}, {-7.5, "-8"}, {2.5, "+3"}, {1234.6, "+1235"},
                  {std::nullopt, "—"}};
    for (const auto &row : rounds)
        EXPECT_EQ(CarryPhaseFormat::fmtSignedRound(row.value), QString::fromUtf8(row.text));
    EXPECT_EQ(CarryPhaseFormat::intOf(QJsonValue(12.9)), 12);
    // Conversion also cuts toward zero. Anything that is not a JSON number counts as 0, even a
    // text made of digits.
    EXPECT_EQ(CarryPhaseFormat::intOf(QJsonValue(-12.9)), -12);
    EXPECT_EQ(CarryPhaseFormat::intOf(QJsonValue(QStringLiteral("12"))), 0);
    EXPECT_EQ(CarryPhaseFormat::intOf(QJsonValue(QJsonValue::Undefined)), 0);
}

namespace {

class CarryPhasesViewTest : public test::RolePhasesTest {
protected:
    // Parses a JSON literal as the statistics of the given phase. The phase has to match the
    // builder that the result is passed to.
    static CarryPhaseStats stats(const char *text, MatchPhase phase)
    {
        return CarryPhaseStats::fromJson(json(text), phase);
    }

    template <typename T> static QList<T *> all(QWidget *root)
    {
        return root->findChildren<T *>();
    }

    // Gives the verdict found inside the shell, which still belongs to the shell, so the pointer
    // is good only while the shell lives.
    static CarryVerdict *verdict(QWidget *shell)
    {
        return shell->findChild<CarryVerdict *>();
    }

    // Cells are looked up by their visible label, so renaming a label breaks these tests. The
    // result is null when no cell matches, and the Roshan check further down relies on that.
    static CarryStatCell *cell(QWidget *root, const QString &label)
    {
        for (CarryStatCell *c : root->findChildren<CarryStatCell *>()) {
            if (c->stat().label == label)
                return c;
        }
        return nullptr;
    }
};

} // namespace

TEST_F(CarryPhasesViewTest, AllPhasesEmptyGiveThreeEmptyCardsFourteenPixelsApart)
{
    CarryPhasesView view(model("carry", "{}"));
    // Positions and heights mean something only after a layout at a fixed width, so this comes
    // before any geometry is read.
    layOut(view, 900);
    const QList<QWidget *> items = view.items();
    // An assertion rather than an expectation, because the loops below index the list and must not
    // run past its end.
    ASSERT_EQ(items.size(), 3);
    const QStringList subtitles{"Laning", "Mid game", "Late game"};
    for (int i = 0; i < 3; ++i) {
        auto *empty = qobject_cast<PhaseEmpty *>(items.at(i));
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->line(), subtitles.at(i) + QStringLiteral(" · Match ended before this phase"));
    }
    EXPECT_EQ(qobject_cast<PhaseEmpty *>(items.at(0))->title(), QStringLiteral("PHASE 1 · 0–10 MIN"));
    for (int i = 0; i + 1 < 3; ++i) {
        // An empty card's widget includes the margin below it. Taking that margin off gives the
        // bottom of the card as it is seen, and the 14 pixels are measured from there.
        const int cardBottom = items.at(i)->y() + items.at(i)->height() - int(PhaseEmpty::kMarginBelow);
        EXPECT_EQ(items.at(i + 1)->y() - cardBottom, 14);
    }
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the height. The
    // view therefore ends right at its last item, with no space after it.
    EXPECT_EQ(view.height(), items.last()->geometry().bottom() + 1);
}

TEST_F(CarryPhasesViewTest, MidStatisticsUnderTheCarryViewShowThreeEmptyCards)
{
    const char *phases = R"({"0-10_min": {"lane_result": "won", "kills_at_10": 3},
                             "10-30_min": {"deaths_10_30": 2},
                             "30+_min": {"total_hero_damage_30_plus": 900}})";
    // All three phases hold data, so the empty cards here come from the role in the model and not
    // from missing statistics.
    CarryPhasesView view(model("mid", phases));
    ASSERT_EQ(view.items().size(), 3);
    for (QWidget *item : view.items())
        EXPECT_NE(qobject_cast<PhaseEmpty *>(item), nullptr);

    // The same phases read as a carry's: three blocks, the first two followed by 14 px.
    CarryPhasesView carry(model("carry", phases));
    layOut(carry, 900);
    const QList<QWidget *> blocks = carry.items();
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(qobject_cast<PhaseV3Shell *>(blocks.at(0))->subtitle(), QStringLiteral("Laning"));
    // Since bottom() is the block's last row, subtracting 1 more leaves the number of free pixels
    // between the two blocks.
    EXPECT_EQ(blocks.at(1)->y() - blocks.at(0)->geometry().bottom() - 1, 14);
    EXPECT_EQ(carry.height(), blocks.at(2)->geometry().bottom() + 1);
}

TEST_F(CarryPhasesViewTest, LaneVerdictAndDifferences)
{
    // The result is shown in capitals whatever its case in the data, and the tone follows won or
    // lost. A draw and a missing result are both flat, but only the missing one shows a dash.
    const struct {
        const char *json;
        const char *value;
        PhaseTone tone;
    } verdicts[] = {
        {R"({"lane_result": "Won"})", "WON", PhaseTone::up},
        {R"({"lane_result": "lost"})", "LOST", PhaseTone::down},
        {R"({"lane_result": "draw"})", "DRAW", PhaseTone::flat},
        {R"({})", "—", PhaseTone::flat},
    };
    for (const auto &row : verdicts) {
        // The builder hands over a shell without a parent, so the test owns it. Deleting the shell
        // also deletes the widgets found inside it.
        std::unique_ptr<PhaseV3Shell> shell(CarryPhasesView::laning(stats(row.json, MatchPhase::Minutes0To10)));
        EXPECT_EQ(verdict(shell.get())->value(), QString::fromUtf8(row.value));
        EXPECT_EQ(verdict(shell.get())->tone(), row.tone);
    }

    // Zero and missing are kept apart: a real 0 is shown as 0 in the body colour, while an absent
    // value is a dash in the muted colour.
    const struct {
        const char *json;
        const char *gold;
        QRgb goldColor;
    } golds[] = {
        {R"({"gold_diff": 1234})", "+1,234", tokens::positive},
        {R"({"gold_diff": -80})", "-80", tokens::danger},
        {R"({"gold_diff": 0})", "0", tokens::textBody},
        {R"({})", "—", tokens::textMuted},
    };
    for (const auto &row : golds) {
        std::unique_ptr<PhaseV3Shell> shell(CarryPhasesView::laning(stats(row.json, MatchPhase::Minutes0To10)));
        const CarryDiff &gold = verdict(shell.get())->diffs().at(0);
        EXPECT_EQ(gold.label, QStringLiteral("Gold Diff"));
        EXPECT_EQ(gold.text(), QString::fromUtf8(row.gold));
        EXPECT_EQ(gold.color(), row.goldColor);
    }

    // Three of the fields are present and the rest are absent on purpose. The net worth loses its
    // fraction, 4210.7 becoming 4,210, and the deaths cell is still there but shows a dash.
    std::unique_ptr<PhaseV3Shell> shell(CarryPhasesView::laning(
        stats(R"({"gpm_diff": 0.3, "lh_10": 41, "networth_10": 4210.7})", MatchPhase::Minutes0To10)));
    const CarryDiff &gpm = verdict(shell.get())->diffs().at(2);
    EXPECT_EQ(gpm.text(), QStringLiteral("+0")) << "sign and colour follow the unformatted number";
    EXPECT_EQ(gpm.color(), tokens::positive);
    EXPECT_EQ(cell(shell.get(), QStringLiteral("Last Hits @ 10"))->stat().value, QStringLiteral("41"));
    EXPECT_EQ(cell(shell.get(), QStringLiteral("Net Worth @ 10"))->stat().value, QStringLiteral("4,210"));
    EXPECT_EQ(cell(shell.get(), QStringLiteral("Deaths @ 10"))->stat().value, QStringLiteral("—"));
}

TEST_F(CarryPhasesViewTest, MidGameFiguresNetWorthRaceAndDeathSituation)
{
    // The GPM difference uses the signed rounding tested at the top, so -7.5 becomes -8. The team
    // kill figure is rounded as it arrives, without scaling: 62.4 reads 62% and 0.62 reads 1%.
    const struct {
        const char *json;
        const char *gpm;
        const char *teamKills;
    } rows[] = {
        {R"({"gpm_diff": -7.5, "team_kills_participation": 0.62})", "-8", "1%"},
        {R"({"gpm_diff": 2.5, "team_kills_participation": 62.4})", "+3", "62%"},
        {R"({})", "—", "—"},
    };
    for (const auto &row : rows) {
        std::unique_ptr<PhaseV3Shell> shell(CarryPhasesView::mid(stats(row.json, MatchPhase::Minutes10To30)));
        EXPECT_EQ(cell(shell.get(), QStringLiteral("GPM Diff"))->stat().value, QString::fromUtf8(row.gpm));
        EXPECT_EQ(cell(shell.get(), QStringLiteral("Team Kill %"))->stat().value, QString::fromUtf8(row.teamKills));
        EXPECT_TRUE(cell(shell.get(), QStringLiteral("GPM Diff"))->transparent());
    }

    // Readouts are found by object name, which makes names such as carry-nw-gap part of what the
    // widget must keep.
    const auto readout = [](QWidget *shell, const char *key) {
        return shell->findChild<NWReadout *>(QString::fromLatin1(key));
    };
    // Only the last entry of each net worth series is displayed, 5200 and 6400. The gap is yours
    // minus the opponent's, so it is -1,200 and takes the danger colour.
    std::unique_ptr<PhaseV3Shell> race(CarryPhasesView::mid(stats(
        R"({"farming_velocity": {"hero": {"networth": [1000, 5200]}, "opponent": {"networth": [900, 6400]}}})",
        MatchPhase::Minutes10To30)));
    EXPECT_EQ(readout(race.get(), "carry-nw-you")->value(), QStringLiteral("5,200"));
    EXPECT_EQ(readout(race.get(), "carry-nw-opponent")->value(), QStringLiteral("6,400"));
    EXPECT_EQ(readout(race.get(), "carry-nw-gap")->value(), QStringLiteral("-1,200"));
    EXPECT_EQ(readout(race.get(), "carry-nw-gap")->valueColor(), tokens::danger);
    // The line samples tell the two curves apart, solid for you and dashed for the opponent. The
    // gap has no curve and therefore no sample.
    EXPECT_FALSE(readout(race.get(), "carry-nw-you")->sample()->dashed());
    EXPECT_TRUE(readout(race.get(), "carry-nw-opponent")->sample()->dashed());
    EXPECT_EQ(readout(race.get(), "carry-nw-gap")->sample(), nullptr);

    // An empty series has no last entry, so the opponent shows a dash. A gap needs both sides and
    // becomes a dash as well, in the neutral strong colour instead of red.
    std::unique_ptr<PhaseV3Shell> oneSided(CarryPhasesView::mid(stats(
        R"({"farming_velocity": {"hero": {"networth": [1000, 5200]}, "opponent": {"networth": []}}})",
        MatchPhase::Minutes10To30)));
    EXPECT_EQ(readout(oneSided.get(), "carry-nw-gap")->value(), QStringLiteral("—"));
    EXPECT_EQ(readout(oneSided.get(), "carry-nw-gap")->valueColor(), tokens::textStrong);
    EXPECT_EQ(readout(oneSided.get(), "carry-nw-opponent")->value(), QStringLiteral("—"));

    // With both counts at 0 the block is left out completely instead of showing two zeros.
    std::unique_ptr<PhaseV3Shell> none(CarryPhasesView::mid(
        stats(R"({"death_situation": {"deaths_in_teamfights": 0, "deaths_not_in_teamfights": 0}})",
              MatchPhase::Minutes10To30)));
    EXPECT_EQ(none->findChild<DeathSituationBlock *>(), nullptr);
    // One count above zero is enough for the block. The missing teamfight count then reads as 0
    // and keeps the neutral colour, while the 2 deaths outside teamfights turn both the number and
    // the border to the danger colour.
    std::unique_ptr<PhaseV3Shell> caught(CarryPhasesView::mid(
        stats(R"({"death_situation": {"deaths_not_in_teamfights": 2}})", MatchPhase::Minutes10To30)));
    auto *block = caught->findChild<DeathSituationBlock *>();
    ASSERT_NE(block, nullptr);
    const QList<DeathSituationSegment *> segments = block->segments();
    ASSERT_EQ(segments.size(), 2);
    EXPECT_EQ(segments.at(0)->count(), QStringLiteral("0"));
    EXPECT_EQ(segments.at(0)->countColor(), tokens::textStrong);
    EXPECT_EQ(segments.at(1)->count(), QStringLiteral("2"));
    EXPECT_EQ(segments.at(1)->countColor(), tokens::danger);
    EXPECT_EQ(segments.at(1)->borderColor(), tokens::danger);
}

TEST_F(CarryPhasesViewTest, LateTimelineEndsAtTheDurationOrAfterTheLastDeath)
{
    // Only the time of death matters to the end of the timeline, so the other fields keep their
    // defaults.
    const auto death = [](qint64 time) {
        DeathLog d;
        d.deathTime = time;
        return d;
    };
    // Without a duration the axis ends 60 s after the last death: 2400 gives 2460. The death
    // counts as 1800 at the earliest, so 1700 gives 1860 and not 1760. With no deaths the end is
    // 3600, and a known duration of 2712 overrides all of this.
    EXPECT_EQ(CarryPhasesView::timelineEnd(0, {death(1900), death(2400)}), 2460);
    EXPECT_EQ(CarryPhasesView::timelineEnd(0, {death(1700)}), 1860);
    EXPECT_EQ(CarryPhasesView::timelineEnd(0, {}), 3600);
    EXPECT_EQ(CarryPhasesView::timelineEnd(2712, {death(1700)}), 2712);
    // The last in the list, not the latest: the backend lists deaths in order.
    EXPECT_EQ(CarryPhasesView::timelineEnd(0, {death(2400), death(1900)}), 1960);

    const char *deaths = R"({"buyback_readiness": {"total_deaths": 2,
                            "death_logs": [{"death_time": 1900}, {"death_time": 2400, "had_buyback": true}]}})";
    // The duration of 0 forces the fallback described above, so the axis ends at 2460 s, which is
    // 41:00.
    std::unique_ptr<PhaseV3Shell> late(CarryPhasesView::late(stats(deaths, MatchPhase::Minutes30Plus), 0));
    auto *timeline = late->findChild<PhaseBuybackTimeline *>();
    ASSERT_NE(timeline, nullptr);
    EXPECT_EQ(timeline->axisTexts().last(), QStringLiteral("41:00"));
    // The had_buyback mark in a death log does not raise the first figure, which stays 0 here.
    EXPECT_EQ(verdict(late.get())->diffs().at(2).text(), QStringLiteral("0 / 2"));

    // Without any late statistics the shell itself is still built and its verdict shows a dash,
    // but the timeline and the sub-blocks are left out.
    std::unique_ptr<PhaseV3Shell> quiet(CarryPhasesView::late(stats("{}", MatchPhase::Minutes30Plus), 0));
    EXPECT_EQ(quiet->findChild<PhaseBuybackTimeline *>(), nullptr);
    EXPECT_EQ(quiet->findChild<PhaseSubBlock *>(), nullptr);
    EXPECT_EQ(verdict(quiet.get())->value(), QStringLiteral("—"));
}

TEST_F(CarryPhasesViewTest, TeamfightVerdictAndObjectiveFocus)
{
    // The impact of 0.74 is rounded to 1, whereas the damage and kill figures are cut: 3100.5
    // reads 3,100 and 4.8 kills read 4.
    std::unique_ptr<PhaseV3Shell> late(CarryPhasesView::late(
        stats(R"({"teamfight_impact": 0.74, "hero_damage_dealt": 10410,
                  "objective_focus": {"kills": 4.8, "roshan_killed": 2, "tower_damaged": 3100.5}})",
              MatchPhase::Minutes30Plus),
        2712));
    CarryVerdict *impact = verdict(late.get());
    EXPECT_EQ(impact->value(), QStringLiteral("1"));
    EXPECT_EQ(impact->tone(), PhaseTone::flat);
    QStringList texts;
    // Collects the texts in order, so the single comparison below checks their values, number and
    // sequence together. These figures are totals, not differences, and keep one colour whatever
    // their size.
    for (const CarryDiff &diff : impact->diffs()) {
        texts.append(diff.text());
        EXPECT_EQ(diff.color(), tokens::textStrong);
    }
    EXPECT_EQ(texts, (QStringList{"10,410", "3,100", "4 / 0"}));
    EXPECT_EQ(cell(late.get(), QStringLiteral("Kills"))->stat().value, QStringLiteral("4"));
    EXPECT_EQ(cell(late.get(), QStringLiteral("Roshan"))->stat().value, QStringLiteral("2"));
    EXPECT_FALSE(cell(late.get(), QStringLiteral("Roshan"))->transparent());

    // With no objective_focus in the data the Roshan cell is not created at all, unlike the laning
    // cells, which stay and show a dash.
    std::unique_ptr<PhaseV3Shell> none(CarryPhasesView::late(stats("{}", MatchPhase::Minutes30Plus), 2712));
    EXPECT_EQ(cell(none.get(), QStringLiteral("Roshan")), nullptr);
}

TEST_F(CarryPhasesViewTest, PostAegisBlockShowsWhoGotTheAegisAndEmphasisesTheLeader)
{
    // The block appears when the flag is present and not null, or else when there is damage to
    // show: 12000 by the opponent is enough, zeros are not. Only a real true credits the team.
    // False, a missing flag and the text yes all name the opponent.
    const struct {
        const char *name;
        const char *json;
        bool shown;
        const char *tag;
    } rows[] = {
        {"false, both damages 0", R"({"team_got_aegis": false, "team_stats": {"total_hero_damage": 0},
                                      "opponent_stats": {"total_hero_damage": 0}})",
         true, "OPPONENT GOT AEGIS"},
        {"missing, opponent 12000", R"({"team_stats": {"total_hero_damage": 0},
                                        "opponent_stats": {"total_hero_damage": 12000}})",
         true, "OPPONENT GOT AEGIS"},
        {"true", R"({"team_got_aegis": true})", true, "TEAM GOT AEGIS"},
        {"a truthy text is not true", R"({"team_got_aegis": "yes"})", true, "OPPONENT GOT AEGIS"},
        {"nothing", R"({"towers_after_aegis": 2})", false, ""},
        {"null flag and zeros", R"({"team_got_aegis": null, "team_stats": {"total_hero_damage": 0}})", false, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QJsonObject phase;
        // The builder expects the whole phase, so each row's JSON is placed under the key it has
        // in the phase data.
        phase.insert(QStringLiteral("post_aegis_objective"), json(row.json));
        std::unique_ptr<PhaseV3Shell> late(
            CarryPhasesView::late(CarryPhaseStats::fromJson(phase, MatchPhase::Minutes30Plus), 2712));
        auto *block = late->findChild<PostAegisBlock *>();
        ASSERT_EQ(block != nullptr, row.shown);
        // For the rows that expect no block the pointer is null and there is no tag to read.
        if (block) {
            EXPECT_EQ(block->tag()->text(), QString::fromLatin1(row.tag));
        }
    }

    // Built directly, without a phase, to compare the two sides line by line. The team did not get
    // the aegis, so its leading figure is strong but not in the positive colour. Building damage
    // is left out on both sides and reads as 0 against 0.
    PostAegisBlock tie(false, json(R"({"total_hero_damage": 5000, "total_tower_damage": 0})"),
                       json(R"({"total_hero_damage": 5000, "total_tower_damage": 300})"));
    const QList<PostAegisRow *> rowsShown = tie.rows();
    ASSERT_EQ(rowsShown.size(), 3);
    EXPECT_EQ(rowsShown.at(0)->label(), QStringLiteral("Hero Dmg"));
    EXPECT_TRUE(rowsShown.at(0)->teamEmphasised()) << "a tie counts as leading";
    EXPECT_FALSE(rowsShown.at(0)->opponentEmphasised());
    EXPECT_EQ(rowsShown.at(0)->teamStyle().color, tokens::textStrong);
    // Weight goes with emphasis: 600 for the side that leads, 500 for the other.
    EXPECT_EQ(rowsShown.at(0)->teamStyle().weight, 600);
    EXPECT_EQ(rowsShown.at(0)->opponentStyle().color, tokens::textBody);
    EXPECT_EQ(rowsShown.at(0)->opponentStyle().weight, 500);
    // Building damage 0 : 0 leads nowhere; tower 0 : 300 emphasises the opponent in red.
    EXPECT_FALSE(rowsShown.at(1)->teamEmphasised());
    EXPECT_FALSE(rowsShown.at(1)->opponentEmphasised());
    EXPECT_TRUE(rowsShown.at(2)->opponentEmphasised());
    EXPECT_EQ(rowsShown.at(2)->opponentStyle().color, tokens::danger);
    EXPECT_EQ(rowsShown.at(2)->opponentText(), QStringLiteral("300"));

    // The team leads again, but this time with the aegis, and that turns its emphasised figure to
    // the positive colour.
    PostAegisBlock aegis(true, json(R"({"total_hero_damage": 9000})"), json(R"({"total_hero_damage": 100})"));
    EXPECT_EQ(aegis.rows().at(0)->teamStyle().color, tokens::positive);

    // A side that is not an object reads as an empty one: every figure 0.
    QJsonObject phase;
    phase.insert(QStringLiteral("post_aegis_objective"),
                 json(R"({"team_got_aegis": true, "team_stats": [1, 2], "opponent_stats": 7})"));
    std::unique_ptr<PhaseV3Shell> odd(
        CarryPhasesView::late(CarryPhaseStats::fromJson(phase, MatchPhase::Minutes30Plus), 2712));
    auto *block = odd->findChild<PostAegisBlock *>();
    // The flag is true, so the block is shown even though neither side holds usable figures.
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->rows().at(0)->teamText(), QStringLiteral("0"));
    EXPECT_EQ(block->rows().at(0)->opponentText(), QStringLiteral("0"));
}
