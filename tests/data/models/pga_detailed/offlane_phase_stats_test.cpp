/*
 * Checks OfflanePhaseStats, where two keys are bound to the phase: "teamfight_participation" and
 * "cc_duration_dealt" fill separate fields for the second and third phase and are ignored in the
 * first. The other keys exercised here are read and written in each phase. The tests send text
 * through the read helper, look at the fields, write them with the phase in question and read the
 * result back. A read and its matching write must use one phase, or the two bound keys are lost or
 * land in the wrong field.
 */
#include "core/utils/json_errors.h"
#include "data/models/pga_detailed/offlane_phase_stats.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

constexpr MatchPhase kOfflaneFirst = MatchPhase::Minutes0To10;
constexpr MatchPhase kOfflaneSecond = MatchPhase::Minutes10To30;
constexpr MatchPhase kOfflaneThird = MatchPhase::Minutes30Plus;

OfflanePhaseStats readOfflane(const QByteArray &text, MatchPhase phase = kOfflaneFirst)
{
    // An unparsable literal would arrive as an empty object and read as default stats, so a test
    // that expects defaults would not notice it.
    return OfflanePhaseStats::fromJson(QJsonDocument::fromJson(text).object(), phase);
}

QString offlaneWritten(const OfflanePhaseStats &stats, MatchPhase phase)
{
    return QString::fromUtf8(stats.toJson(phase).toJson());
}

OfflanePhaseStats readOfflaneBack(const OfflanePhaseStats &stats, MatchPhase phase)
{
    // The phase goes in twice because the written key does not say which phase it came from: 40
    // from the second phase, read as the third, would fill teamfightParticipation30Plus.
    return readOfflane(stats.toJson(phase).toJson(), phase);
}

// Has the 32 keys of a later phase, including both bound ones. The "had_buyback" in the death log
// is text on purpose, to show the loose reading of flags.
const QByteArray kOfflaneFullPhase = R"({
    "lane_result": "Lost", "last_hits_at_10": 31.8, "deaths_at_10": 2, "denies_at_10": 4,
    "enemy_carry_cs_at_10": 52, "enemy_carry_nw_at_10": 4100, "hero_damage_0_10": 2600, "kills_at_10": 1,
    "deaths_10_30": 4, "damage_taken_10_30": 18000, "hero_damage_10_30": 11000, "tower_damage_10_30": 900,
    "damage_taken_30_plus": 9000, "teamfight_participation": 58, "kill_participation": 61.5,
    "level_at_10": {"level_gained": 9, "current_xp": 4300, "xp_progress_to_next_level": "15%"},
    "cc_duration_dealt": {"stun": 12.5, "slow": 30, "total": 42.5},
    "buyback_readiness": {"total_deaths": 6, "buyback_status": {"had_buyback": 2, "used_buyback": 1},
                          "death_logs": [{"death_time": 2300, "had_buyback": "yes", "used_buyback": 1,
                                          "buyback_time": "38:20"}]},
    "assists_0_10": 3, "networth_0_10": 3900, "tower_damage_0_10": 0, "kills_10_30": 5, "assists_10_30": 11,
    "last_hits_10_30": 120, "networth_10_30": 11000, "kills_30_plus": 2, "deaths_30_plus": 2,
    "assists_30_plus": 7, "last_hits_30_plus": 90, "networth_30_plus": 19000, "tower_damage_30_plus": 1500,
    "hero_damage_30_plus": 14000})";

} // namespace

TEST(OfflanePhaseStats, PhaseBoundKeysFillTheFieldsOfTheirPhase)
{
    struct Case {
        MatchPhase phase;
        std::optional<double> teamfight1030;
        std::optional<double> teamfight30Plus;
        std::optional<CcDurationDealt> cc1030;
        std::optional<CcDurationDealt> cc30Plus;
        QString written;
    };
    // Only "stun" is given in the text, so the other members are zero. The total is taken as read
    // and not summed from the parts, otherwise it would be 2.
    const CcDurationDealt stunOnly{2.0, 0.0, 0.0};
    // The source names "kill_participation" last, but the writer puts it before
    // "cc_duration_dealt", so the order comes from the class and not from the input.
    const QString withBoth =
        R"({"teamfight_participation":40.0,"kill_participation":55.0,)"
        R"("cc_duration_dealt":{"stun":2.0,"slow":0.0,"total":0.0}})";
    const Case cases[] = {
        {kOfflaneFirst, std::nullopt, std::nullopt, std::nullopt, std::nullopt, R"({"kill_participation":55.0})"},
        {kOfflaneSecond, 40.0, std::nullopt, stunOnly, std::nullopt, withBoth},
        {kOfflaneThird, std::nullopt, 40.0, std::nullopt, stunOnly, withBoth},
    };
    const QByteArray text = R"({"teamfight_participation": 40, "cc_duration_dealt": {"stun": 2},
                                "kill_participation": 55})";
    // The same text is read three times. The 40 and the stun block are absent in the first phase,
    // then sit in the 10-30 fields, then in the 30-plus fields.
    for (const Case &c : cases) {
        SCOPED_TRACE(phaseStatsKey(c.phase).toStdString());
        const OfflanePhaseStats stats = readOfflane(text, c.phase);
        EXPECT_EQ(stats.teamfightParticipation1030, c.teamfight1030);
        EXPECT_EQ(stats.teamfightParticipation30Plus, c.teamfight30Plus);
        EXPECT_EQ(stats.ccDurationDealt1030, c.cc1030);
        EXPECT_EQ(stats.ccDurationDealt30Plus, c.cc30Plus);
        EXPECT_EQ(stats.killParticipation, 55.0) << "read in every phase";
        EXPECT_EQ(offlaneWritten(stats, c.phase), c.written);
        // Holds for the first phase too, because the skipped keys were never stored and so are not
        // missed on the way back.
        EXPECT_EQ(readOfflaneBack(stats, c.phase), stats);
    }
    // The first phase ignores both keys whatever their type.
    for (const QByteArray &odd : {QByteArray(R"({"teamfight_participation": "x", "cc_duration_dealt": 3})"),
                                  QByteArray(R"({"teamfight_participation": [], "cc_duration_dealt": "none"})")}) {
        // Both texts would fail in a later phase. Equality with default stats shows that the keys
        // are neither checked nor stored.
        const OfflanePhaseStats first = readOfflane(odd, kOfflaneFirst);
        EXPECT_EQ(first, OfflanePhaseStats()) << odd.constData();
        EXPECT_EQ(offlaneWritten(first, kOfflaneFirst), "{}");
    }
    // Each phase writes only its own fields.
    OfflanePhaseStats both;
    // No single read gives this mix. The 10-30 duration stays null, so the second phase must write
    // its participation alone and not borrow the duration of the third.
    both.teamfightParticipation1030 = 1;
    both.teamfightParticipation30Plus = 2;
    both.ccDurationDealt30Plus = CcDurationDealt{0.5, 1, 1.5};
    EXPECT_EQ(offlaneWritten(both, kOfflaneFirst), "{}");
    EXPECT_EQ(offlaneWritten(both, kOfflaneSecond), R"({"teamfight_participation":1.0})");
    EXPECT_EQ(offlaneWritten(both, kOfflaneThird),
              R"({"teamfight_participation":2.0,"cc_duration_dealt":{"stun":0.5,"slow":1.0,"total":1.5}})");
}

TEST(OfflanePhaseStats, AFullPhaseReadsAndWritesBackEqual)
{
    for (const MatchPhase phase : kMatchPhases) {
        SCOPED_TRACE(phaseStatsKey(phase).toStdString());
        const OfflanePhaseStats stats = readOfflane(kOfflaneFullPhase, phase);
        EXPECT_EQ(stats.laneResult, "Lost");
        // 31.8 is cut to 31.
        EXPECT_EQ(stats.lastHitsAt10, 31);
        EXPECT_EQ(stats.heroDamage30Plus, 14000);
        ASSERT_TRUE(stats.levelAt10) << "level_at_10 is read in every phase, the third too";
        EXPECT_EQ(*stats.levelAt10, (LevelAtTen{9, 4300, "15%"}));
        ASSERT_TRUE(stats.buybackReadiness);
        // Ends the test when the list has another size, as first() on an empty list is not
        // allowed.
        ASSERT_EQ(stats.buybackReadiness->deathLogs.size(), 1);
        // The log holds the text "yes" here, which counts as true. Flags in a death log are thus
        // read more loosely than the numbers of the phase, where text throws.
        EXPECT_TRUE(stats.buybackReadiness->deathLogs.first().hadBuyback);

        const QString written = offlaneWritten(stats, phase);
        EXPECT_TRUE(written.contains(R"("level_at_10":{"level_gained":9,"current_xp":4300,)"
                                     R"("xp_progress_to_next_level":"15%"})"))
            << written.toStdString();
        const OfflanePhaseStats back = readOfflaneBack(stats, phase);
        EXPECT_EQ(back, stats) << written.toStdString();
        EXPECT_TRUE(back.equals(stats));
    }
    const OfflanePhaseStats third = readOfflane(kOfflaneFullPhase, kOfflaneThird);
    EXPECT_EQ(third.ccDurationDealt30Plus, (CcDurationDealt{12.5, 30.0, 42.5}));
    EXPECT_EQ(third.toJson(kOfflaneThird).keys().first(), "lane_result");
    // A zero is a value and is written: "tower_damage_0_10" is 0 and still counts among the 32.
    // Only null fields are left out.
    EXPECT_EQ(third.toJson(kOfflaneThird).size(), 32) << "every key, once";
    // Writing the third-phase stats for the first phase drops the two bound keys, 32 minus 2.
    EXPECT_EQ(third.toJson(kOfflaneFirst).size(), 30) << "no phase-bound key for the first phase";
}

TEST(OfflanePhaseStats, WrongTypesFailTheWholeRead)
{
    // The phase stands beside the text because the bound keys fail only where they are read.
    struct Case {
        QByteArray text;
        MatchPhase phase;
    };
    // The bad "level_at_10" is tried in the third phase, since that block is read there as well.
    const Case failing[] = {
        {R"({"lane_result": 1})", kOfflaneFirst},
        {R"({"deaths_at_10": "2"})", kOfflaneFirst},
        {R"({"kill_participation": true})", kOfflaneFirst},
        {R"({"level_at_10": 10})", kOfflaneThird},
        {R"({"level_at_10": {"current_xp": "9"}})", kOfflaneFirst},
        {R"({"buyback_readiness": "none"})", kOfflaneFirst},
        {R"({"cc_duration_dealt": 3})", kOfflaneSecond},
        {R"({"cc_duration_dealt": {"stun": "2"}})", kOfflaneThird},
        {R"({"teamfight_participation": "40"})", kOfflaneThird},
    };
    for (const Case &c : failing)
        EXPECT_THROW(readOfflane(c.text, c.phase), JsonTypeError) << c.text.constData();
    // Null is not a wrong type: both blocks stay unset, even though the second phase does read the
    // duration.
    EXPECT_EQ(readOfflane(R"({"level_at_10": null, "cc_duration_dealt": null})", kOfflaneSecond),
              OfflanePhaseStats());
}
