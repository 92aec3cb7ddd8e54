/*
 * Checks the mid player's three phase cards and the blocks inside them: lane verdict, head-to-head
 * bars, runes, damage, kill participation and buybacks. Some tests build a whole view from a match
 * model and look at its items and spacing. Others parse a few keys, call one static builder and
 * read back the child widgets by type, or construct a block directly. Many cases turn on the
 * difference between a key that is absent and one that is zero.
 */
#include "presentation/widgets/pga_v3/mid_phases/mid_phases_view.h"

#include "core/theme/color_tokens.h"
#include "presentation/widgets/pga_v3/buyback_timeline/phase_buyback_timeline.h"
#include "presentation/widgets/pga_v3/mid_phases/mid_phase_blocks.h"
#include "presentation/widgets/pga_v3/phase_stat_cards/phase_stat_cards.h"

#include "role_phases_test_fixture.h"

using namespace kestrevan;

namespace {

class MidPhasesViewTest : public test::RolePhasesTest {
protected:
    static MidPhaseStats stats(const char *text)
    {
        // No phase is passed here, unlike the other roles' parsers: one stats object can feed
        // whichever of the three builders the test calls.
        return MidPhaseStats::fromJson(json(text));
    }

    static QStringList texts(const QList<MidFigureLine *> &lines)
    {
        QStringList out;
        // A side that is empty leaves its half of the text blank, so "|Arcane" is a line with a
        // caption and no figure.
        for (const MidFigureLine *line : lines)
            out.append(line->figure() + u'|' + line->caption());
        return out;
    }
};

} // namespace

TEST_F(MidPhasesViewTest, EmptyAndOtherRolesPhasesShowTheEmptyCards)
{
    MidPhasesView empty(model("mid", "{}"));
    layOut(empty, 900);
    ASSERT_EQ(empty.items().size(), 3);
    // The spacing loop reads the geometry of these items, so a wrong type ends the test before
    // that.
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(qobject_cast<PhaseEmpty *>(empty.items().at(i)), nullptr);
    for (int i = 0; i + 1 < 3; ++i) {
        // An empty card's widget includes a margin below the visible card. bottom() + 1 is the
        // widget's lower edge, and taking the margin off gives the card's own edge, from which the
        // gap of 14 is measured.
        const int cardBottom = empty.items().at(i)->geometry().bottom() + 1 - int(PhaseEmpty::kMarginBelow);
        EXPECT_EQ(empty.items().at(i + 1)->y() - cardBottom, 14);
    }

    const char *phases = R"({"0-10_min": {"lane_result": "won"}, "10-30_min": {"deaths_10_30": 2},
                             "30+_min": {"total_hero_damage_30_plus": 900}})";
    MidPhasesView asCarry(model("carry", phases));
    for (QWidget *item : asCarry.items())
        EXPECT_NE(qobject_cast<PhaseEmpty *>(item), nullptr);
    // The document is the one that gave the carry empty cards, so the position alone makes the
    // difference.
    MidPhasesView asMid(model("mid", phases));
    ASSERT_EQ(asMid.items().size(), 3);
    const QStringList subtitles{"Laning · 1v1 duel", "Mid game · Tempo & damage", "Late game · Primary damage dealer"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(qobject_cast<PhaseV3Shell *>(asMid.items().at(i))->subtitle(), subtitles.at(i));
}

TEST_F(MidPhasesViewTest, LaneResultTable)
{
    // Case is ignored when the result is matched, but spaces are not trimmed: " won" keeps its
    // leading space in the text and gets the flat tone. A result other than won or lost, such as a
    // draw, is shown in upper case and is flat as well.
    const struct {
        const char *json;
        const char *verdict;
        PhaseTone tone;
    } rows[] = {{R"({"lane_result": "WON"})", "WON", PhaseTone::up},
                {R"({"lane_result": " won"})", " WON", PhaseTone::flat},
                {R"({"lane_result": "draw"})", "DRAW", PhaseTone::flat},
                {R"({"lane_result": "Lost"})", "LOST", PhaseTone::down},
                {R"({})", "—", PhaseTone::flat}};
    for (const auto &row : rows) {
        std::unique_ptr<PhaseV3Shell> shell(MidPhasesView::laning(stats(row.json)));
        auto *verdict = shell->findChild<PhaseVerdictCard *>();
        ASSERT_NE(verdict, nullptr);
        EXPECT_EQ(verdict->verdict(), QString::fromUtf8(row.verdict));
        EXPECT_EQ(verdict->tone(), row.tone);
    }
}

TEST_F(MidPhasesViewTest, HeadToHeadBars)
{
    // The gold bar is scaled to 1500, so a lead of 2400 would be 1.6 and is capped at 1, while the
    // text keeps the full +2,400. The second bar has no data and reads 0 without a sign.
    std::unique_ptr<PhaseV3Shell> ahead(MidPhasesView::laning(stats(R"({"gold_diff_vs_opponent": 2400})")));
    const QList<PhaseDiffBar *> bars = ahead->findChild<MidVsBlock *>()->bars();
    ASSERT_EQ(bars.size(), 2);
    EXPECT_EQ(bars[0]->valueText(), QStringLiteral("+2,400"));
    EXPECT_EQ(bars[0]->fraction(), 1);
    EXPECT_EQ(bars[1]->valueText(), QStringLiteral("0"));
    std::unique_ptr<PhaseV3Shell> behind(MidPhasesView::laning(stats(R"({"gold_diff_vs_opponent": -80})")));
    PhaseDiffBar *gold = behind->findChild<MidVsBlock *>()->bars()[0];
    EXPECT_EQ(gold->valueText(), QStringLiteral("-80"));
    EXPECT_EQ(gold->toneColor(), tokens::danger);
    // The fraction keeps its sign: 80 behind is about -0.053 of the bar's scale.
    EXPECT_NEAR(gold->fraction(), -80.0 / 1500, 1e-9);

    std::unique_ptr<PhaseV3Shell> gpm(MidPhasesView::mid(stats(R"({"gpm_diff_vs_opponent": -7.5})")));
    // Halves round away from zero, so -7.5 is shown as -8.
    EXPECT_EQ(gpm->findChild<MidVsBlock *>()->bars()[0]->valueText(), QStringLiteral("-8"));
}

TEST_F(MidPhasesViewTest, RuneDossier)
{
    // Missing rune data and a record full of zeros are different states. The first leaves out the
    // WISDOM cell and puts a dash in the power cell; the second shows WISDOM with a 0.
    MidRuneDossier absent{std::nullopt};
    EXPECT_EQ(texts(absent.miniCells()), QStringList({"0|BOUNTY", "0|WATER"}));
    const QStringList absentPower = texts(absent.powerCellView()->findChildren<MidFigureLine *>());
    EXPECT_EQ(absentPower, QStringList({"0|POWER RUNES", "—|"}));

    MidRuneDossier zeros{RunesSecured()};
    EXPECT_EQ(texts(zeros.miniCells()), QStringList({"0|BOUNTY", "0|WATER", "0|WISDOM"}));

    RunesSecured runes;
    runes.totalPowerRunes = 4;
    // Names are compared exactly: the lower-case "haste" neither adds its 2 to Haste nor gets a
    // pill of its own. Bounty is left out although it has the largest count, and Haste comes
    // before Arcane although it is listed after it.
    runes.runeBreakdown = {{"Arcane", 1}, {"Haste", 3}, {"haste", 2}, {"Bounty", 4}};
    EXPECT_EQ(MidRuneDossier::pills(runes),
              (QList<MidRuneDossier::Pill>{{QStringLiteral("Haste"), 3}, {QStringLiteral("Arcane"), 1}}));
    MidRuneDossier taken{runes};
    // The multiplier is shown for a count of 3, but a single rune leaves the figure empty.
    EXPECT_EQ(texts(taken.powerCellView()->findChildren<MidFigureLine *>()),
              QStringList({"4|POWER RUNES", "3×|Haste", "|Arcane"}));

    // A total without a breakdown shows just the total. The dash is kept for the case where the
    // whole record is missing.
    RunesSecured countOnly;
    countOnly.totalPowerRunes = 2;
    MidRuneDossier alone{countOnly};
    EXPECT_EQ(texts(alone.powerCellView()->findChildren<MidFigureLine *>()), QStringList({"2|POWER RUNES"}));
}

TEST_F(MidPhasesViewTest, DamageDelivery)
{
    // The mid card does not split its damage even though hero and teamfight damage are both given,
    // and a tower damage of 0 makes no chip.
    std::unique_ptr<PhaseV3Shell> mid(
        MidPhasesView::mid(stats(R"({"hero_damage_10_30": 8000, "teamfight_damage": 400, "tower_damage_10_30": 0})")));
    auto *midDamage = mid->findChild<MidDamageDelivery *>();
    EXPECT_EQ(midDamage->splitBar(), nullptr);
    EXPECT_TRUE(midDamage->chips().isEmpty());
    EXPECT_EQ(midDamage->headerLine()->figure(), QStringLiteral("8,000"));

    const auto segments = [](qint64 hero, std::optional<qint64> fight) {
        QStringList out;
        for (const MidDamageDelivery::Segment &s : MidDamageDelivery::segments(hero, fight))
            out.append(s.text + u':' + QString::number(s.flex));
        return out;
    };
    // A part worth 0 gets no segment, so the other one fills the bar.
    EXPECT_EQ(segments(0, 500), QStringList({"500 IN FIGHTS:100"}));
    EXPECT_EQ(segments(1000, 0), QStringList({"OTHER:100"}));
    EXPECT_EQ(segments(1000, 250), QStringList({"250 IN FIGHTS:25", "OTHER:75"}));
    // Flex values are weights and need not add up to 100. Here 2 of 1000 is 0.2 percent and is
    // raised to 1 to stay visible, while the rest rounds from 99.8 to 100.
    EXPECT_EQ(segments(1000, 2), QStringList({"2 IN FIGHTS:1", "OTHER:100"}));
    // Without a teamfight figure there is nothing to split by, which differs from a figure of 0,
    // where OTHER still fills the bar.
    EXPECT_TRUE(segments(1000, std::nullopt).isEmpty());

    // The card is destroyed when the lambda returns, so plain strings are handed out rather than
    // chip pointers. The "|hl" suffix marks a chip whose figure has the positive colour.
    const auto chips = [](const char *json) {
        std::unique_ptr<PhaseV3Shell> late(MidPhasesView::late(stats(json), 2700));
        auto *damage = late->findChild<MidDamageDelivery *>();
        QStringList out;
        for (const MidFigureLine *chip : damage->chips())
            out.append(chip->figure() + u'|' + chip->caption() + (chip->figureColor() == tokens::positive ? "|hl" : ""));
        return out;
    };
    // Building damage equal to tower damage would repeat the same number, so it gets no chip. With
    // 1,200 and 5,000 both are shown.
    EXPECT_EQ(chips(R"({"tower_damage_30_plus": 3000, "objective_damage": {"building_damage": 3000}})"),
              QStringList({"3,000|TOWER DMG"}));
    EXPECT_EQ(chips(R"({"objective_damage": {"roshan_participation": 2}})"), QStringList({"2|ROSHAN|hl"}));
    EXPECT_EQ(chips(R"({"tower_damage_30_plus": 1200, "objective_damage": {"building_damage": 5000,
                        "roshan_participation": 1}})"),
              QStringList({"1,200|TOWER DMG", "5,000|BUILDINGS", "1|ROSHAN|hl"}));
}

TEST_F(MidPhasesViewTest, KillParticipationAndFarmChips)
{
    std::unique_ptr<PhaseV3Shell> mid(
        MidPhasesView::mid(stats(R"({"kill_participation": 64.5, "kills_10_30": 7, "last_hits_10_30": 0})")));
    auto *kp = mid->findChild<MidKpCard *>();
    // 64.5 rounds up to 65.
    EXPECT_EQ(kp->ring()->centerText(), QStringLiteral("65%"));
    ASSERT_EQ(kp->rows().size(), 3);
    EXPECT_EQ(kp->rows()[0]->left(), QStringLiteral("KILLS"));
    EXPECT_EQ(kp->rows()[0]->right(), QStringLiteral("7"));
    EXPECT_EQ(kp->rows()[1]->rightColor(), tokens::danger);
    // Missing teamfight participation shows a dash, whereas the chips below show a missing count
    // as 0.
    EXPECT_EQ(mid->findChild<PhaseTfCard *>()->figureText(), QStringLiteral("—"));
    const QList<PhaseChipBox *> chips = mid->findChildren<PhaseChipBox *>();
    ASSERT_EQ(chips.size(), 2);
    for (const PhaseChipBox *chip : chips) {
        EXPECT_EQ(chip->chip().value, QStringLiteral("0"));
        EXPECT_EQ(chip->chip().variant, PhaseChipVariant::muted);
    }
}

TEST_F(MidPhasesViewTest, LateSurvivalAndBuybackTimeline)
{
    std::unique_ptr<PhaseV3Shell> none(MidPhasesView::late(stats(R"({"kills_30_plus": 3})"), 2700));
    EXPECT_EQ(none->findChild<PhaseBuybackTimeline *>(), nullptr);
    EXPECT_EQ(none->findChild<PhaseSurvivalCard *>()->figureText(), QStringLiteral("0"));

    const char *withDeaths = R"({"deaths_30_plus": 1, "buyback_readiness": {"total_deaths": 1,
        "death_logs": [{"death_time": 2000, "had_buyback": true, "used_buyback": false}]}})";
    // With a duration of 0 the axis runs from 30:00 to 60:00, which takes in the death at 2000
    // seconds (33:20).
    std::unique_ptr<PhaseV3Shell> noDuration(MidPhasesView::late(stats(withDeaths), 0));
    auto *timeline = noDuration->findChild<PhaseBuybackTimeline *>();
    ASSERT_NE(timeline, nullptr);
    EXPECT_EQ(timeline->axisTexts().first(), QStringLiteral("30:00"));
    EXPECT_EQ(timeline->axisTexts().last(), QStringLiteral("60:00"));
    // Missing assists read as 0, and "deaths" stays plural for a count of one.
    EXPECT_EQ(noDuration->findChild<PhaseSurvivalCard *>()->line().text, QStringLiteral("0 assists on 1 deaths"));
}

TEST_F(MidPhasesViewTest, FullMatchLaysOut)
{
    const char *phases = R"({"0-10_min": {"lane_result": "won", "level_at_10": {"level_gained": 7, "current_xp": 1500,
                                "xp_progress_to_next_level": "150/600"}, "runes_secured_0_10": {"total_power_runes": 2,
                                "rune_breakdown": {"Haste": 2}}},
                             "10-30_min": {"kill_participation": 55, "teamfight_damage": 100},
                             "30+_min": {"total_hero_damage_30_plus": 9000, "teamfight_damage": 6000}})";
    MidPhasesView view(model("mid", phases));
    layOut(view, 1100);
    ASSERT_EQ(view.items().size(), 3);
    EXPECT_EQ(view.items()[1]->y() - view.items()[0]->geometry().bottom() - 1, 14);
    // The bound is loose on purpose, so it checks that the cards took up real height without
    // fixing an exact layout.
    EXPECT_GT(view.height(), 600);
    for (QWidget *child : view.findChildren<QWidget *>()) {
        // isVisibleTo asks whether a child would show along with the view, so it skips explicitly
        // hidden children whether or not the view itself is on screen.
        if (child->isVisibleTo(&view))
            EXPECT_GE(child->width(), 0);
    }
}
