/*
 * Checks MidPhaseStats, where the phase has no influence: fromJson takes none, and toJson accepts
 * one but must give the same text for each. The tests read literals, compare fields and written
 * text, and read the text back. Particular to this class is "objective_damage", a nested object in
 * JSON that is held as two separate optional fields and put together again on writing. Other
 * nested blocks are filled with defaults when present and stay null when missing.
 */
#include "core/utils/json_errors.h"
#include "data/models/pga_detailed/mid_phase_stats.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

MidPhaseStats readMid(const QByteArray &text)
{
    return MidPhaseStats::fromJson(QJsonDocument::fromJson(text).object());
}

// The default phase is only a convenience, as the output does not depend on it.
QString midWritten(const MidPhaseStats &stats, MatchPhase phase = MatchPhase::Minutes0To10)
{
    return QString::fromUtf8(stats.toJson(phase).toJson());
}

// Holds the 34 keys the class writes. The fractions in "last_hits_at_10" and in the "Arcane" rune
// count are there to be cut.
const QByteArray kMidFullPhase = R"({
    "lane_result": "lost", "kills_at_10": 2, "deaths_at_10": 1, "last_hits_at_10": 61.9, "denies_at_10": 12,
    "gold_diff_vs_opponent": -450, "xp_diff_vs_opponent": 300, "hero_damage_0_10": 3100, "deaths_10_30": 2,
    "tower_damage_10_30": 1800, "total_hero_damage_30_plus": 22000, "teamfight_damage": 14000,
    "objective_damage": {"building_damage": 5200, "roshan_participation": 1},
    "kill_participation": 71.5, "gpm_diff_vs_opponent": 12, "teamfight_participation": 66.7,
    "level_at_10": {"level_gained": 11, "current_xp": 5100, "xp_progress_to_next_level": "40%"},
    "runes_secured_0_10": {"total_power_runes": 2, "total_bounty_runes": 3, "total_water_runes": 2,
                           "total_wisdom_runes": 0, "rune_breakdown": {"Haste": 1, "Arcane": 1.9}},
    "runes_secured_10_30": {"total_power_runes": 4},
    "buyback_readiness": {"total_deaths": 4, "death_logs": []},
    "assists_0_10": 3, "networth_0_10": 5200, "tower_damage_0_10": 200, "kills_10_30": 7, "assists_10_30": 9,
    "last_hits_10_30": 190, "networth_10_30": 16000, "hero_damage_10_30": 12000, "kills_30_plus": 4,
    "deaths_30_plus": 2, "assists_30_plus": 6, "last_hits_30_plus": 150, "networth_30_plus": 28000,
    "tower_damage_30_plus": 3000})";

} // namespace

TEST(MidPhaseStats, EveryPhaseReadsAndWritesTheSameKeys)
{
    const MidPhaseStats stats = readMid(kMidFullPhase);
    EXPECT_EQ(stats.lastHitsAt10, 61);
    EXPECT_EQ(stats.gpmDiffVsOpponent, 12.0);
    EXPECT_EQ(stats.buildingDamage, 5200);
    EXPECT_EQ(stats.roshanParticipation, 1);
    ASSERT_TRUE(stats.runesSecured010);
    // The count of 1.9 for "Arcane" is cut to 1. QMap sorts by key, so the order of the runes in
    // the text does not matter.
    EXPECT_EQ(stats.runesSecured010->runeBreakdown, (QMap<QString, qint64>{{"Arcane", 1}, {"Haste", 1}}));
    ASSERT_TRUE(stats.runesSecured1030);
    EXPECT_EQ(stats.runesSecured1030->totalPowerRunes, 4);
    // The second rune block gives only its power runes, so the breakdown defaults to an empty map.
    EXPECT_TRUE(stats.runesSecured1030->runeBreakdown.isEmpty());
    EXPECT_EQ(stats.levelAt10->xpProgressToNextLevel, "40%");

    // The text of the first phase is the reference that the other phases must match exactly.
    const QString first = midWritten(stats, MatchPhase::Minutes0To10);
    for (const MatchPhase phase : kMatchPhases) {
        EXPECT_EQ(midWritten(stats, phase), first);
        EXPECT_EQ(readMid(stats.toJson(phase).toJson()), stats) << first.toStdString();
    }
    // The source has a plain 12, but the field is a double and is written with a decimal point.
    EXPECT_TRUE(first.contains(R"("gpm_diff_vs_opponent":12.0)")) << first.toStdString();
    // The rebuilt object must stand at its own place between its neighbours, not at the end where
    // separately stored fields might be added.
    EXPECT_TRUE(first.contains(R"("teamfight_damage":14000,"objective_damage":{"building_damage":5200,)"
                               R"("roshan_participation":1},"kill_participation":71.5)"))
        << first.toStdString();
    EXPECT_EQ(stats.toJson(MatchPhase::Minutes30Plus).size(), 34);
}

TEST(MidPhaseStats, ObjectiveDamageIsWrittenWithTheFieldsThatAreSet)
{
    // The two optional fields stand for one nested object, so each row gives the text, both fields
    // and what is written.
    struct Case {
        QByteArray text;
        std::optional<qint64> buildingDamage;
        std::optional<qint64> roshanParticipation;
        QString written;
    };
    // The object is written when at least one of its fields is set. An empty or null object
    // therefore vanishes on writing, and a null member is left out while the other stays. The
    // participation of 2.6 is cut to 2.
    const Case cases[] = {
        {R"({"kills_at_10": 1})", std::nullopt, std::nullopt, R"({"kills_at_10":1})"},
        {R"({"objective_damage": null})", std::nullopt, std::nullopt, "{}"},
        {R"({"objective_damage": {}})", std::nullopt, std::nullopt, "{}"},
        {R"({"objective_damage": {"roshan_participation": 2.6}})", std::nullopt, 2,
         R"({"objective_damage":{"roshan_participation":2}})"},
        {R"({"objective_damage": {"building_damage": 9, "roshan_participation": null}})", 9, std::nullopt,
         R"({"objective_damage":{"building_damage":9}})"},
    };
    for (const Case &c : cases) {
        const MidPhaseStats stats = readMid(c.text);
        EXPECT_EQ(stats.buildingDamage, c.buildingDamage) << c.text.constData();
        EXPECT_EQ(stats.roshanParticipation, c.roshanParticipation) << c.text.constData();
        EXPECT_EQ(midWritten(stats), c.written);
    }
}

TEST(MidPhaseStats, NestedValuesTakeTheirDefaults)
{
    // The extra key only resembles "level_at_10" and must not be taken for it. An object holding
    // "Empty" reads as the empty buyback block.
    const MidPhaseStats stats = readMid(R"({"level_at_10": {"level_gained": 9}, "runes_secured_0_10": {},
        "level_at_10_extra": 1, "buyback_readiness": {"Empty": 1}})");
    ASSERT_TRUE(stats.levelAt10);
    EXPECT_EQ(stats.levelAt10->currentXp, 0);
    EXPECT_EQ(stats.levelAt10->xpProgressToNextLevel, "");
    // An empty rune object is present with zeros, unlike an empty "objective_damage", which leaves
    // nothing to write.
    EXPECT_EQ(stats.runesSecured010, RunesSecured());
    EXPECT_EQ(stats.buybackReadiness, BuybackReadiness::empty());
    EXPECT_EQ(midWritten(stats),
              R"({"level_at_10":{"level_gained":9,"current_xp":0,"xp_progress_to_next_level":""},)"
              R"("runes_secured_0_10":{"total_power_runes":0,"total_bounty_runes":0,"total_water_runes":0,)"
              R"("total_wisdom_runes":0,"rune_breakdown":{}},)"
              R"("buyback_readiness":{"total_deaths":0,"buyback_status":{"had_buyback":0,"used_buyback":0},)"
              R"("death_logs":[]}})");
    // Null means the same as a missing key for these blocks, so no zeros appear.
    EXPECT_EQ(readMid(R"({"level_at_10": null, "runes_secured_10_30": null})"), MidPhaseStats());
}

TEST(MidPhaseStats, WrongTypesFailTheWholeRead)
{
    // Null is accepted for a whole block but not for a single rune count. The text "none" for the
    // buyback block throws here, while carry stats read it as an empty block.
    const QByteArray failing[] = {
        R"({"lane_result": 2})",
        R"({"deaths_at_10": "1"})",
        R"({"gpm_diff_vs_opponent": "12"})",
        R"({"level_at_10": [9]})",
        R"({"level_at_10": {"xp_progress_to_next_level": 40}})",
        R"({"objective_damage": 5})",
        R"({"objective_damage": {"building_damage": "5"}})",
        R"({"runes_secured_0_10": "2"})",
        R"({"runes_secured_10_30": {"rune_breakdown": []}})",
        R"({"runes_secured_10_30": {"rune_breakdown": {"Haste": null}}})",
        R"({"runes_secured_10_30": {"rune_breakdown": {"Haste": "1"}}})",
        R"({"buyback_readiness": "none"})",
    };
    for (const QByteArray &text : failing)
        EXPECT_THROW(readMid(text), JsonTypeError) << text.constData();
}
