/*
 * Checks the hard support's three phase cards, both through a whole view built from a match model
 * and through the static builders for a single card. The stats are parsed from JSON for a named
 * phase, handed to a builder, and the resulting child widgets are found by type and read back.
 * Chips are flattened to text so that value, label and note are compared together. The builders
 * return raw pointers, which the tests hold in a unique_ptr.
 */
#include "presentation/widgets/pga_v3/hard_support_phases/hard_support_phases_view.h"

#include "presentation/widgets/pga_v3/buyback_timeline/phase_buyback_timeline.h"
#include "presentation/widgets/pga_v3/phase_stat_cards/phase_stat_cards.h"
#include "presentation/widgets/pga_v3/phase_vision_bar/phase_vision_bar.h"

#include "role_phases_test_fixture.h"

using namespace kestrevan;

namespace {

class HardSupportPhasesViewTest : public test::RolePhasesTest {
protected:
    static HardSupportPhaseStats stats(const char *text, MatchPhase phase)
    {
        // The phase decides which suffixed keys are read, so it has to match the builder the stats
        // are passed to. With the same document, Minutes0To10 takes last_hits_0_10 and
        // Minutes10To30 takes last_hits_10_30.
        return HardSupportPhaseStats::fromJson(json(text), phase);
    }

    static QString chipText(const PhaseChip &chip)
    {
        // A chip without a note reads "none", which keeps it distinct from a chip whose note is an
        // empty string.
        return chip.value + u'|' + chip.label + u'|' + chip.note.value_or(QStringLiteral("none"));
    }

    static QStringList chipTexts(const PhaseV3Shell &shell)
    {
        QStringList out;
        // The boxes come back in object tree order, so the expected lists pin the order of the
        // chips as well as their texts.
        for (const PhaseChipBox *box : shell.findChildren<PhaseChipBox *>())
            out.append(chipText(box->chip()));
        return out;
    }
};

} // namespace

TEST_F(HardSupportPhasesViewTest, EmptyAndOtherRolesPhasesShowTheEmptyCards)
{
    HardSupportPhasesView empty(model("5", "{}"));
    layOut(empty, 900);
    ASSERT_EQ(empty.items().size(), 3);
    for (QWidget *item : empty.items())
        EXPECT_NE(qobject_cast<PhaseEmpty *>(item), nullptr);

    const char *phases = R"({"0-10_min": {"camps_stacked": 2}, "10-30_min": {"camps_stacked": 1},
                             "30+_min": {"last_hits_30_plus": 3}})";
    // A position outside the aliases is read as a carry's.
    HardSupportPhasesView unknown(model("sweeper", phases));
    for (QWidget *item : unknown.items())
        EXPECT_NE(qobject_cast<PhaseEmpty *>(item), nullptr);
    // The same phases now produce real cards, which shows that the empty ones above came from the
    // position and not from the data.
    HardSupportPhasesView asHard(model("hard support", phases));
    const QStringList subtitles{"Laning · Protect & deny", "Mid game · Teamfight backbone",
                                "Late game · Keep cores alive"};
    ASSERT_EQ(asHard.items().size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(qobject_cast<PhaseV3Shell *>(asHard.items().at(i))->subtitle(), subtitles.at(i));
}

TEST_F(HardSupportPhasesViewTest, ShrinesChipTable)
{
    // Times are seconds shown as minutes and seconds: 252 is 4:12, and 700.5 loses its fraction
    // and becomes 11:40. The label is singular for a count of one and plural for zero or two. The
    // count is the array's length, so a lone "late" still makes a good chip, just without a note.
    const struct {
        QJsonArray times;
        const char *text;
        PhaseChipVariant variant;
    } rows[] = {
        {{252}, "1|Shrine|4:12", PhaseChipVariant::good},
        {{252, 700.5}, "2|Shrines|4:12 · 11:40", PhaseChipVariant::good},
        {{}, "0|Shrines|none", PhaseChipVariant::muted},
        // An element that is not a number is left out of the note, not of the count.
        {{252, "late"}, "2|Shrines|4:12", PhaseChipVariant::good},
        {{"late"}, "1|Shrine|none", PhaseChipVariant::good},
    };
    for (const auto &row : rows) {
        const PhaseChip chip = HardSupportPhasesView::shrinesChip(row.times);
        EXPECT_EQ(chipText(chip), QString::fromUtf8(row.text));
        EXPECT_EQ(chip.variant, row.variant) << row.text;
    }
}

TEST_F(HardSupportPhasesViewTest, CampsAndLastHitsChips)
{
    // Two stacked camps earn the good variant and one stays flat, while a last-hits chip is flat
    // for both counts. Zero, a missing count and a negative one are muted on either chip.
    const struct {
        std::optional<qint64> count;
        PhaseChipVariant camps;
        PhaseChipVariant lastHits;
    } rows[] = {{2, PhaseChipVariant::good, PhaseChipVariant::flat},
                {1, PhaseChipVariant::flat, PhaseChipVariant::flat},
                {0, PhaseChipVariant::muted, PhaseChipVariant::muted},
                {std::nullopt, PhaseChipVariant::muted, PhaseChipVariant::muted},
                {-1, PhaseChipVariant::muted, PhaseChipVariant::muted}};
    for (const auto &row : rows) {
        const PhaseChip camps = HardSupportPhasesView::campsChip(row.count);
        // Muting does not change the printed number: a missing count shows 0, but -1 is still
        // printed as -1.
        EXPECT_EQ(camps.value, QString::number(row.count.value_or(0)));
        EXPECT_EQ(camps.label, QStringLiteral("Camps Stacked"));
        EXPECT_EQ(camps.variant, row.camps);
        EXPECT_EQ(HardSupportPhasesView::lastHitsChip(row.count).variant, row.lastHits);
    }

    // Each card reads its own phase's copy of the keys.
    const char *keys = R"({"camps_stacked": 2, "shrine_of_wisdom_time": [845, 1270], "last_hits_10_30": 14,
                           "last_hits_0_10": 6})";
    // 845 seconds is 14:05 and 1270 is 21:10. The shrine key has no phase suffix, so both cards
    // show the same two times, while the last hits differ with the phase.
    std::unique_ptr<PhaseV3Shell> mid(HardSupportPhasesView::mid(stats(keys, MatchPhase::Minutes10To30)));
    EXPECT_EQ(chipTexts(*mid),
              QStringList({"2|Camps Stacked|none", "14|Last Hits|none", "2|Shrines|14:05 · 21:10"}));
    std::unique_ptr<PhaseV3Shell> laning(HardSupportPhasesView::laning(stats(keys, MatchPhase::Minutes0To10)));
    // The laning card has no chip for stacked camps even though the key is present; that count
    // appears among the verdict card's figures instead.
    EXPECT_EQ(chipTexts(*laning), QStringList({"6|Last Hits|none", "2|Shrines|14:05 · 21:10"}));
}

TEST_F(HardSupportPhasesViewTest, LaningVerdict)
{
    // The verdict is shown in upper case and its tone ignores the case of the input. Without a
    // lane result the card shows a dash in the flat tone.
    const struct {
        const char *json;
        const char *verdict;
        PhaseTone tone;
    } rows[] = {{R"({"lane_result": "LOST"})", "LOST", PhaseTone::down},
                {R"({"lane_result": "Won"})", "WON", PhaseTone::up},
                {R"({})", "—", PhaseTone::flat}};
    for (const auto &row : rows) {
        std::unique_ptr<PhaseV3Shell> shell(HardSupportPhasesView::laning(stats(row.json, MatchPhase::Minutes0To10)));
        auto *verdict = shell->findChild<PhaseVerdictCard *>();
        EXPECT_EQ(verdict->verdict(), QString::fromUtf8(row.verdict));
        EXPECT_EQ(verdict->tone(), row.tone);
    }
    std::unique_ptr<PhaseV3Shell> shell(HardSupportPhasesView::laning(stats(
        R"({"damage_and_healing": {"hero_damage": 12500, "hero_healing": 420}, "camps_stacked": 3})",
        MatchPhase::Minutes0To10)));
    QStringList figures;
    // Each figure is joined to its label, so the check covers the order and the thousands
    // separator too.
    for (const PhaseVerdictStat &stat : shell->findChild<PhaseVerdictCard *>()->stats())
        figures.append(stat.label + u'=' + stat.value);
    EXPECT_EQ(figures, QStringList({"Hero Dmg=12,500", "Healing=420", "Stacks=3"}));
}

TEST_F(HardSupportPhasesViewTest, MidAndLateCards)
{
    std::unique_ptr<PhaseV3Shell> mid(HardSupportPhasesView::mid(stats(
        R"({"damage_and_healing": {"hero_damage": 4800, "hero_healing": 0}, "teamfight_participation": 66,
            "wards_information": {"obs_planted": 7, "sen_planted": 10, "dewarded": 4}})",
        MatchPhase::Minutes10To30)));
    auto *tf = mid->findChild<PhaseTfCard *>();
    // The participation figure is the bare number, with no percent sign in the text.
    EXPECT_EQ(tf->figureText(), QStringLiteral("66"));
    EXPECT_EQ(tf->caption(), QStringLiteral("FIGHTS ATTENDED · THE ANCHOR"));
    auto *dmg = mid->findChild<PhaseDmgHealCard *>();
    EXPECT_EQ(dmg->damageFigure().text, QStringLiteral("4,800"));
    EXPECT_EQ(dmg->healingLabel(), QStringLiteral("HEALING"));
    EXPECT_EQ(mid->findChild<PhaseVisionBar *>()->count(VisionKind::dewarded), 4);

    // Neither KDA_info nor a buyback section is given. Survival then falls back to 0 deaths and
    // the timeline is left out instead of being drawn empty.
    std::unique_ptr<PhaseV3Shell> noKda(HardSupportPhasesView::late(
        stats(R"({"camps_stacked": 5, "last_hits_30_plus": 2})", MatchPhase::Minutes30Plus), 2700));
    auto *survival = noKda->findChild<PhaseSurvivalCard *>();
    EXPECT_EQ(survival->figureText(), QStringLiteral("0"));
    // Comparing with a card built directly from zeros ties the two together without fixing the
    // wording here.
    EXPECT_EQ(survival->line().text, PhaseSurvivalCard(0, 0).line().text);
    EXPECT_EQ(noKda->findChild<PhaseBuybackTimeline *>(), nullptr);
    // The late card ignores camps_stacked, and it lists shrines before last hits, the reverse of
    // the laning card.
    EXPECT_EQ(chipTexts(*noKda), QStringList({"0|Shrines|none", "2|Last Hits|none"}));

    // The final argument is a duration of 0. The axis must still get a usable range, from 30:00 to
    // 60:00, which holds both deaths, at 1900 seconds (31:40) and 2600 seconds (43:20).
    std::unique_ptr<PhaseV3Shell> deaths(HardSupportPhasesView::late(
        stats(R"({"KDA_info": {"kills": 1, "deaths": 2, "assists": 9}, "buyback_readiness": {"death_logs": [
                    {"death_time": 1900, "had_buyback": false, "used_buyback": false},
                    {"death_time": 2600, "had_buyback": true, "used_buyback": true}]}})",
              MatchPhase::Minutes30Plus),
        0));
    auto *timeline = deaths->findChild<PhaseBuybackTimeline *>();
    ASSERT_NE(timeline, nullptr);
    EXPECT_EQ(timeline->axisTexts().first(), QStringLiteral("30:00"));
    EXPECT_EQ(timeline->axisTexts().last(), QStringLiteral("60:00"));
    EXPECT_EQ(deaths->findChild<PhaseSurvivalCard *>()->line().text, QStringLiteral("9 assists on 2 deaths"));
}

TEST_F(HardSupportPhasesViewTest, FullMatchLaysOut)
{
    // The last phase holds nothing but an "Empty" message, and it has to produce the empty card
    // even though its object is not empty.
    const char *phases = R"({"0-10_min": {"lane_result": "won", "shrine_of_wisdom_time": [425]},
        "10-30_min": {"KDA_info": {"kills": 1, "deaths": 5, "assists": 14}, "camps_stacked": 2},
        "30+_min": {"Empty": "Match ended before this phase"}})";
    HardSupportPhasesView view(model("5", phases, 1710));
    layOut(view, 700);
    ASSERT_EQ(view.items().size(), 3);
    EXPECT_NE(qobject_cast<PhaseV3Shell *>(view.items()[1]), nullptr);
    EXPECT_NE(qobject_cast<PhaseEmpty *>(view.items()[2]), nullptr);
    // QRect::bottom() is y + height - 1, so the extra 1 is taken off to get the true gap between
    // the cards, which is 14.
    EXPECT_EQ(view.items()[2]->y() - view.items()[1]->geometry().bottom() - 1, 14);
}
