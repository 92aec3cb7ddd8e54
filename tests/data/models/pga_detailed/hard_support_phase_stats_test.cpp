/*
 * Checks how one phase object is sorted into the per-phase field sets of HardSupportPhaseStats and
 * written back. Most keys have the same name in each phase, so the phase given to fromJson decides
 * which set they fill, and the phase given to toJson decides which set is written. The lane result
 * belongs to no phase and is always carried. Last hits have a key of their own per phase,
 * teamfight participation is skipped in the first phase, and buyback is read in the third alone.
 * Keys outside the phase being read are not even type-checked.
 */
#include "core/utils/json_errors.h"
#include "data/models/pga_detailed/hard_support_phase_stats.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

constexpr MatchPhase kHardSupportFirst = MatchPhase::Minutes0To10;
constexpr MatchPhase kHardSupportSecond = MatchPhase::Minutes10To30;
constexpr MatchPhase kHardSupportThird = MatchPhase::Minutes30Plus;

// The phase has no default, since nearly every key depends on it.
HardSupportPhaseStats readHardSupport(const QByteArray &text, MatchPhase phase)
{
    return HardSupportPhaseStats::fromJson(QJsonDocument::fromJson(text).object(), phase);
}

QString hardSupportWritten(const HardSupportPhaseStats &stats, MatchPhase phase)
{
    return QString::fromUtf8(stats.toJson(phase).toJson());
}

// Every key of every phase in one object.
const QByteArray kHardSupportAllKeys = R"({
    "lane_result": "won", "KDA_info": {"kills": 1, "deaths": 2, "assists": 9},
    "wards_information": {"obs_planted": 6, "sen_planted": 4, "dewarded": 2}, "camps_stacked": 3,
    "damage_and_healing": {"hero_damage": 2100, "hero_healing": 650.9}, "shrine_of_wisdom_time": [410, 830],
    "teamfight_participation": 75, "last_hits_0_10": 8.9, "last_hits_10_30": 22, "last_hits_30_plus": 14,
    "buyback_readiness": {"total_deaths": 7, "buyback_status": {"had_buyback": 1, "used_buyback": 1},
                          "death_logs": [{"death_time": 2500, "used_buyback": true, "buyback_time": null}]}})";

// These are the values the blocks in kHardSupportAllKeys must read as. The members run in the
// order the writer uses: kills, deaths, assists for the first one.
const KdaInfo kHardSupportKda{1, 2, 9};
const WardsInformation kHardSupportWards{6, 4, 2};
// The healing of 650.9 in the text is cut to 650.
const DamageAndHealing kHardSupportDamage{2100, 650};

} // namespace

TEST(HardSupportPhaseStats, OnePhaseObjectFillsOnlyTheSetOfThePhaseRead)
{
    const HardSupportPhaseStats first = readHardSupport(kHardSupportAllKeys, kHardSupportFirst);
    // The expected object starts with nothing set and gets only the fields of one phase. Comparing
    // whole objects then also catches a value that landed in the set of another phase.
    HardSupportPhaseStats expectedFirst;
    expectedFirst.laneResult = "won";
    expectedFirst.kdaInfo010 = kHardSupportKda;
    expectedFirst.wardsInformation010 = kHardSupportWards;
    expectedFirst.campsStacked010 = 3;
    expectedFirst.damageAndHealing010 = kHardSupportDamage;
    expectedFirst.shrineOfWisdomTime010 = QJsonArray{410, 830};
    // Comes from "last_hits_0_10" with 8.9 cut to 8. The 22 and 14 in the same text belong to
    // other phases and must leave no trace.
    expectedFirst.lastHits010 = 8;
    EXPECT_EQ(first, expectedFirst) << "no teamfight participation, no later last hits, no buyback";

    const HardSupportPhaseStats second = readHardSupport(kHardSupportAllKeys, kHardSupportSecond);
    HardSupportPhaseStats expectedSecond;
    expectedSecond.laneResult = "won";
    expectedSecond.kdaInfo1030 = kHardSupportKda;
    expectedSecond.wardsInformation1030 = kHardSupportWards;
    expectedSecond.campsStacked1030 = 3;
    expectedSecond.damageAndHealing1030 = kHardSupportDamage;
    // The first field here without a counterpart in the first phase, although the text holds the
    // key in both reads.
    expectedSecond.teamfightParticipation1030 = 75;
    expectedSecond.shrineOfWisdomTime1030 = QJsonArray{410, 830};
    expectedSecond.lastHits1030 = 22;
    EXPECT_EQ(second, expectedSecond) << "buyback is read in the third phase only";

    const HardSupportPhaseStats third = readHardSupport(kHardSupportAllKeys, kHardSupportThird);
    ASSERT_TRUE(third.buybackReadiness);
    // Checked by itself because the expected object below copies this block from the result, so
    // the comparison of the two objects says nothing about its content.
    EXPECT_EQ(third.buybackReadiness->totalDeaths, 7);
    HardSupportPhaseStats expectedThird;
    expectedThird.laneResult = "won";
    expectedThird.kdaInfo30Plus = kHardSupportKda;
    expectedThird.wardsInformation30Plus = kHardSupportWards;
    expectedThird.campsStacked30Plus = 3;
    expectedThird.damageAndHealing30Plus = kHardSupportDamage;
    expectedThird.teamfightParticipation30Plus = 75;
    expectedThird.shrineOfWisdomTime30Plus = QJsonArray{410, 830};
    expectedThird.lastHits30Plus = 14;
    expectedThird.buybackReadiness = third.buybackReadiness;
    EXPECT_EQ(third, expectedThird);

    // Start of the text for the first and second phase. The order is the writer's own, and counts
    // appear without a decimal point while the participation, a double, is written as 75.0.
    const QString sharedKeys = R"({"lane_result":"won","KDA_info":{"kills":1,"deaths":2,"assists":9},)"
                               R"("wards_information":{"obs_planted":6,"sen_planted":4,"dewarded":2},)"
                               R"("camps_stacked":3,"damage_and_healing":{"hero_damage":2100,"hero_healing":650},)";
    EXPECT_EQ(hardSupportWritten(first, kHardSupportFirst),
              sharedKeys + R"("shrine_of_wisdom_time":[410,830],"last_hits_0_10":8})");
    EXPECT_EQ(hardSupportWritten(second, kHardSupportSecond),
              sharedKeys + R"("teamfight_participation":75.0,"shrine_of_wisdom_time":[410,830],"last_hits_10_30":22})");
    // The log entry in the source has no "had_buyback", so the writer adds it as false, and the
    // null "buyback_time" is written as null instead of being left out.
    EXPECT_TRUE(hardSupportWritten(third, kHardSupportThird)
                    .endsWith(R"("last_hits_30_plus":14,"buyback_readiness":{"total_deaths":7,)"
                              R"("buyback_status":{"had_buyback":1,"used_buyback":1},"death_logs":[{"death_time":2500,)"
                              R"("had_buyback":false,"used_buyback":true,"buyback_time":null}]}})"));
    // Written for another phase, a phase's set gives only the lane result.
    EXPECT_EQ(hardSupportWritten(third, kHardSupportFirst), R"({"lane_result":"won"})");
    // The buyback block is tied to the third phase on writing as well as on reading, although its
    // field name carries no phase.
    EXPECT_EQ(hardSupportWritten(third, kHardSupportSecond), R"({"lane_result":"won"})") << "buyback included";
    EXPECT_EQ(hardSupportWritten(first, kHardSupportSecond), R"({"lane_result":"won"})");

    for (const MatchPhase phase : kMatchPhases) {
        SCOPED_TRACE(phaseStatsKey(phase).toStdString());
        const HardSupportPhaseStats stats = readHardSupport(kHardSupportAllKeys, phase);
        // Read and write use the same phase. With two different ones only the lane result would
        // survive.
        const HardSupportPhaseStats back = readHardSupport(stats.toJson(phase).toJson(), phase);
        EXPECT_EQ(back, stats);
        EXPECT_TRUE(back.equals(stats));
    }
}

TEST(HardSupportPhaseStats, SmallBlocksAreWrittenWhole)
{
    // A block that is present is filled up with zeros, so one "deaths" key comes back as three.
    // The shrine list is a plain array without a null state, so an empty list and a missing key
    // end up the same.
    const HardSupportPhaseStats kda =
        readHardSupport(R"({"KDA_info": {"deaths": 4}, "shrine_of_wisdom_time": []})", kHardSupportSecond);
    EXPECT_EQ(kda.kdaInfo1030, (KdaInfo{0, 4, 0}));
    EXPECT_TRUE(kda.shrineOfWisdomTime1030.isEmpty());
    EXPECT_EQ(hardSupportWritten(kda, kHardSupportSecond), R"({"KDA_info":{"kills":0,"deaths":4,"assists":0}})")
        << "an empty shrine list is not written";

    // An empty object counts as present and gives a block of zeros. A null shrine list is accepted
    // and reads as an empty one.
    const HardSupportPhaseStats empties =
        readHardSupport(R"({"wards_information": {}, "damage_and_healing": {}, "shrine_of_wisdom_time": null})",
                        kHardSupportFirst);
    EXPECT_EQ(hardSupportWritten(empties, kHardSupportFirst),
              R"({"wards_information":{"obs_planted":0,"sen_planted":0,"dewarded":0},)"
              R"("damage_and_healing":{"hero_damage":0,"hero_healing":0}})");
}

TEST(HardSupportPhaseStats, OnlyThePhaseReadIsTypeChecked)
{
    // Pairs a text with the one phase that looks at its key.
    struct Case {
        QByteArray text;
        MatchPhase failsIn;
    };
    // Each fails in its own phase and is ignored in the others.
    const Case cases[] = {
        {R"({"last_hits_10_30": "22"})", kHardSupportSecond},
        {R"({"last_hits_0_10": []})", kHardSupportFirst},
        {R"({"last_hits_30_plus": {}})", kHardSupportThird},
        {R"({"buyback_readiness": 1})", kHardSupportThird},
        {R"({"buyback_readiness": {"total_deaths": "x"}})", kHardSupportThird},
    };
    // Five texts in three phases make fifteen reads: five must throw, and the other ten must equal
    // default stats, so an ignored key leaves nothing behind.
    for (const Case &c : cases) {
        for (const MatchPhase phase : kMatchPhases) {
            if (phase == c.failsIn)
                EXPECT_THROW(readHardSupport(c.text, phase), JsonTypeError) << c.text.constData();
            else
                EXPECT_EQ(readHardSupport(c.text, phase), HardSupportPhaseStats()) << c.text.constData();
        }
    }
    // The shared keys are checked in every phase but the first skips the participation.
    const QByteArray everyPhase[] = {
        R"({"KDA_info": 3})",
        R"({"KDA_info": {"kills": "1"}})",
        R"({"wards_information": []})",
        R"({"camps_stacked": "3"})",
        R"({"damage_and_healing": {"hero_healing": true}})",
        R"({"shrine_of_wisdom_time": {"first": 410}})",
        R"({"lane_result": 3})",
    };
    // The empty array for "wards_information" fails, whereas an empty object would give zeros. The
    // same split holds for the shrine list, where an object fails and null does not.
    for (const QByteArray &text : everyPhase) {
        for (const MatchPhase phase : kMatchPhases)
            EXPECT_THROW(readHardSupport(text, phase), JsonTypeError) << text.constData();
    }
    // The same bad text passes in the first phase and throws in the third, so the check follows
    // the phase and not the key alone.
    EXPECT_NO_THROW(readHardSupport(R"({"teamfight_participation": "75"})", kHardSupportFirst));
    EXPECT_THROW(readHardSupport(R"({"teamfight_participation": "75"})", kHardSupportThird), JsonTypeError);
}
