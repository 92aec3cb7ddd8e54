/*
 * Checks how carry statistics for one match phase travel from JSON into CarryPhaseStats and back
 * to text. The helpers wrap fromJson and toJson, and the tests send literals through them and
 * compare single fields, the exact written text, or the object read back. The phase decides one
 * key here: "gpm_diff" goes to a different field in the first and second phase and is skipped in
 * the third. Null fields are left out on writing, so a round trip must read with the phase it was
 * written for. A wrong type throws JsonTypeError, except in some nested blocks that fall back to
 * null or empty.
 */
#include "core/utils/json_errors.h"
#include "data/models/pga_detailed/carry_phase_stats.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

constexpr MatchPhase kCarryFirst = MatchPhase::Minutes0To10;
constexpr MatchPhase kCarrySecond = MatchPhase::Minutes10To30;
constexpr MatchPhase kCarryThird = MatchPhase::Minutes30Plus;

// A call without a phase reads as the first phase, so it still looks at "gpm_diff" and checks its
// type.
CarryPhaseStats readCarry(const QByteArray &text, MatchPhase phase = kCarryFirst)
{
    // Text that does not parse becomes an empty object here instead of an error, so a typing
    // mistake in a literal shows up as stats with nothing set.
    return CarryPhaseStats::fromJson(QJsonDocument::fromJson(text).object(), phase);
}

QString carryWritten(const CarryPhaseStats &stats, MatchPhase phase)
{
    return QString::fromUtf8(stats.toJson(phase).toJson());
}

// What the cache gives back for a phase.
CarryPhaseStats readCarryBack(const CarryPhaseStats &stats, MatchPhase phase)
{
    // Both steps need the same phase. A gpmDiff1030 of 12.5 is written as plain "gpm_diff", and
    // reading that for the first phase would put it into gpmDiff010.
    return readCarry(stats.toJson(phase).toJson(), phase);
}

const QByteArray kCarryFullPhase = R"({
    "lane_result": "Won", "networth_diff": 1200, "gold_diff": -300, "deaths_10": 1, "denies_10": 9,
    "networth_10": 4800, "lh_10": 48.7, "building_damage_10_30": 2100, "deaths_10_30": 3, "gpm_diff": 41.5,
    "team_kills_participation": 62, "teamfight_impact": 0.8, "hero_damage_dealt": 15400,
    "farming_velocity": {"hero": {"gold": [0, 410, 920], "networth": [600, 1100, 1900]},
                         "opponent": {"gold": [0, 380], "networth": [600, 1000]}},
    "death_situation": {"deaths_in_teamfights": 2, "deaths_not_in_teamfights": 1},
    "objective_focus": {"kills": 4, "roshan_killed": 1, "tower_damaged": 3200},
    "post_aegis_objective": {"team_got_aegis": true, "team_stats": {"total_hero_damage": 9000},
                             "opponent_stats": {"total_tower_damage": 0}},
    "buyback_readiness": {"total_deaths": 3, "buyback_status": {"had_buyback": 1, "used_buyback": 0},
                          "death_logs": [{"death_time": 1900, "had_buyback": true}]},
    "kills_0_10": 2, "assists_0_10": 1, "hero_damage_0_10": 2300, "tower_damage_0_10": 150,
    "kills_10_30": 6, "assists_10_30": 8, "last_hits_10_30": 210, "networth_10_30": 14500,
    "hero_damage_10_30": 9800, "kills_30_plus": 3, "deaths_30_plus": 1, "assists_30_plus": 5,
    "last_hits_30_plus": 180, "networth_30_plus": 26000, "tower_damage_30_plus": 4100})";

} // namespace

TEST(CarryPhaseStats, GpmDiffBelongsToTheFirstTwoPhases)
{
    struct Case {
        MatchPhase phase;
        std::optional<double> gpmDiff010;
        std::optional<double> gpmDiff1030;
        QString written;
    };
    // One text is read under three phases. The value 12.5 moves from gpmDiff010 to gpmDiff1030 and
    // then vanishes, and in the third phase it is missing from the written text too.
    const Case cases[] = {
        {kCarryFirst, 12.5, std::nullopt, R"({"gpm_diff":12.5,"kills_10_30":2})"},
        {kCarrySecond, std::nullopt, 12.5, R"({"gpm_diff":12.5,"kills_10_30":2})"},
        {kCarryThird, std::nullopt, std::nullopt, R"({"kills_10_30":2})"},
    };
    for (const Case &c : cases) {
        const CarryPhaseStats stats = readCarry(R"({"gpm_diff": 12.5, "kills_10_30": 2})", c.phase);
        EXPECT_EQ(stats.gpmDiff010, c.gpmDiff010) << phaseStatsKey(c.phase).toStdString();
        EXPECT_EQ(stats.gpmDiff1030, c.gpmDiff1030) << phaseStatsKey(c.phase).toStdString();
        EXPECT_EQ(stats.kills1030, 2) << "other keys are read in every phase";
        EXPECT_EQ(carryWritten(stats, c.phase), c.written);
    }
    // Each phase writes only its own field.
    CarryPhaseStats both;
    // One read fills at most one of these two fields, so both are set by hand. That shows the
    // writer picks by phase and never falls back to the other field.
    both.gpmDiff010 = 1;
    both.gpmDiff1030 = 2;
    EXPECT_EQ(carryWritten(both, kCarryFirst), R"({"gpm_diff":1.0})");
    EXPECT_EQ(carryWritten(both, kCarrySecond), R"({"gpm_diff":2.0})");
    EXPECT_EQ(carryWritten(both, kCarryThird), "{}");
}

TEST(CarryPhaseStats, AFullPhaseReadsAndWritesBackEqual)
{
    for (const MatchPhase phase : kMatchPhases) {
        const CarryPhaseStats stats = readCarry(kCarryFullPhase, phase);
        // Whole-number fields drop the fraction: 48.7 becomes 48, not 49.
        EXPECT_EQ(stats.lh10, 48);
        EXPECT_EQ(stats.laneResult, "Won");
        EXPECT_EQ(stats.teamKillsParticipation, 62.0);
        // ASSERT ends the test here if the block is null, because the lines below dereference the
        // optional.
        ASSERT_TRUE(stats.farmingVelocity);
        EXPECT_EQ(stats.farmingVelocity->heroNetworth, (QList<qint64>{600, 1100, 1900}));
        EXPECT_EQ(stats.farmingVelocity->opponentGold, (QList<qint64>{0, 380}));
        EXPECT_EQ(stats.deathSituation, (DeathSituation{2, 1}));
        EXPECT_EQ(stats.objectiveFocus.value("tower_damaged").toInteger(), 3200);
        ASSERT_TRUE(stats.buybackReadiness);
        EXPECT_EQ(stats.buybackReadiness->deathLogs.size(), 1);
        EXPECT_EQ(stats.towerDamage30Plus, 4100);

        const CarryPhaseStats back = readCarryBack(stats, phase);
        // The first read already cut 48.7 to 48, so the comparison is between two objects that
        // both hold 48, not with the original text.
        EXPECT_EQ(back, stats) << carryWritten(stats, phase).toStdString();
        EXPECT_TRUE(back.equals(stats));
    }
    // The written object keeps the order in which keys were added. Sorted keys would put
    // "assists_0_10" first.
    EXPECT_EQ(readCarry(kCarryFullPhase, kCarryFirst).toJson(kCarryFirst).keys().first(), "lane_result");
    EXPECT_EQ(readCarry(kCarryFullPhase, kCarryFirst).toJson(kCarryFirst).size(), 33) << "every key, one gpm_diff";
}

TEST(CarryPhaseStats, LooseNestedValues)
{
    // A block of the wrong shape is dropped without an error here. The "Empty" key makes the whole
    // aegis block count as empty, even though "team_got_aegis" stands beside it.
    const CarryPhaseStats arrays = readCarry(
        R"({"farming_velocity": [1, 2], "death_situation": "none", "objective_focus": [1],
            "post_aegis_objective": {"Empty": true, "team_got_aegis": true}})");
    EXPECT_EQ(arrays.farmingVelocity, std::nullopt);
    EXPECT_EQ(arrays.deathSituation, std::nullopt);
    EXPECT_TRUE(arrays.objectiveFocus.isEmpty());
    EXPECT_TRUE(arrays.postAegisObjective.isEmpty());
    EXPECT_EQ(carryWritten(arrays, kCarryFirst), "{}");

    // Once "farming_velocity" is an object the block exists, and a missing side or a list that is
    // not an array becomes an empty list. The writer then gives the full shape, with "[]" for each
    // gap.
    const CarryPhaseStats noHero = readCarry(R"({"farming_velocity": {"opponent": {"gold": [5], "networth": "x"}}})");
    ASSERT_TRUE(noHero.farmingVelocity);
    EXPECT_TRUE(noHero.farmingVelocity->heroGold.isEmpty());
    EXPECT_TRUE(noHero.farmingVelocity->heroNetworth.isEmpty());
    EXPECT_EQ(noHero.farmingVelocity->opponentGold, QList<qint64>{5});
    EXPECT_EQ(carryWritten(noHero, kCarryFirst),
              R"({"farming_velocity":{"hero":{"gold":[],"networth":[]},"opponent":{"gold":[5],"networth":[]}}})");

    // Text in place of the buyback block gives the empty block, not null, so it is written out
    // with zeros. An empty "death_situation" object likewise counts as present, while the text
    // "none" above left it null.
    const CarryPhaseStats textBuyback = readCarry(R"({"buyback_readiness": "none", "death_situation": {}})");
    EXPECT_EQ(textBuyback.buybackReadiness, BuybackReadiness::empty());
    EXPECT_EQ(textBuyback.deathSituation, DeathSituation{});
    EXPECT_EQ(carryWritten(textBuyback, kCarryFirst),
              R"({"death_situation":{"deaths_in_teamfights":0,"deaths_not_in_teamfights":0},)"
              R"("buyback_readiness":{"total_deaths":0,"buyback_status":{"had_buyback":0,"used_buyback":0},)"
              R"("death_logs":[]}})");
    EXPECT_EQ(readCarryBack(textBuyback, kCarryFirst), textBuyback);
    // Only a JSON null, or a missing key, leaves the buyback block unset.
    EXPECT_EQ(readCarry(R"({"buyback_readiness": null})").buybackReadiness, std::nullopt);
}

TEST(CarryPhaseStats, OnlyUnknownKeysLeaveEveryFieldNullAndWriteNothing)
{
    // Keys this class does not know are not type-checked, so the text value in "last_hits_at_10"
    // does no harm.
    const CarryPhaseStats stats = readCarry(R"({"kda": 3, "last_hits_at_10": "x", "metadata": {}})", kCarrySecond);
    EXPECT_EQ(stats, CarryPhaseStats());
    EXPECT_EQ(carryWritten(stats, kCarrySecond), "{}");
}

TEST(CarryPhaseStats, WrongTypesFailTheWholeRead)
{
    // Tolerance ends inside a block: "farming_velocity" may be an array as a whole, but its "hero"
    // may not, and a null inside a gold list fails although a list that is plain text reads as
    // empty.
    const QByteArray failing[] = {
        R"({"deaths_10": "2"})",
        R"({"lane_result": 1})",
        R"({"gpm_diff": "12"})",
        R"({"teamfight_impact": true})",
        R"({"hero_damage_dealt": {"total": 1}})",
        R"({"hero_damage_dealt": {"Empty": true}})",
        R"({"farming_velocity": {"hero": []}})",
        R"({"farming_velocity": {"opponent": {"gold": [1, null]}}})",
        R"({"death_situation": {"deaths_in_teamfights": "1"}})",
        R"({"buyback_readiness": {"total_deaths": "3"}})",
    };
    for (const QByteArray &text : failing)
        EXPECT_THROW(readCarry(text), JsonTypeError) << text.constData();
    // The third phase does not look at "gpm_diff".
    EXPECT_NO_THROW(readCarry(R"({"gpm_diff": "12"})", kCarryThird));
}
