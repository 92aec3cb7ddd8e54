/*
 * Checks how a section with three match phases is read for a player position, when a phase counts
 * as empty, and what is written back. Tests enter through readPhaseWise, and the position decides
 * which statistics class a phase holds, so its members are reached by dynamic_cast or compared
 * with equals. Several tests feed the written text back in and expect an equal model.
 */
#include "data/models/pga_detailed/phase_wise_stats.h"

#include "data/models/pga_detailed/carry_phase_stats.h"
#include "data/models/pga_detailed/mid_phase_stats.h"

#include "core/utils/json_errors.h"
#include "core/utils/json_order_index.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace kestrevan {
namespace {

// The text is parsed twice because QJsonObject sorts its keys and loses their order in the source.
// The object and the order index must come from the same bytes.
PhaseWiseStatsModel readPhaseWise(const QByteArray &text, const QString &position = QStringLiteral("carry"))
{
    return PhaseWiseStatsModel::fromJson(QJsonDocument::fromJson(text).object(), position,
                                         JsonOrderIndex::fromJson(text));
}

TEST(PhaseWiseStatsTest, AbsentSectionHasThreeEmptyPhases)
{
    const PhaseWiseStatsModel model = readPhaseWise("{}");
    for (const MatchPhase phase : kMatchPhases) {
        EXPECT_TRUE(model.phase(phase).isEmpty);
        EXPECT_FALSE(model.phase(phase).stats);
        EXPECT_FALSE(model.phase(phase).metadata);
    }
    // Empty phases are still written, each with the marker, and the marker is read as empty again,
    // so the round trip below holds.
    EXPECT_EQ(model.toJson().toJson(),
              R"({"0-10_min":{"Empty":"Match ended before this phase"},"10-30_min":{"Empty":"Match ended before this phase"},)"
              R"("30+_min":{"Empty":"Match ended before this phase"}})");
    EXPECT_EQ(readPhaseWise(model.toJson().toJson()), model);
}

TEST(PhaseWiseStatsTest, LatePhaseFallsBackToTheOlderKey)
{
    // The new key may be missing or null; both lead to the older one. The second snippet carries
    // its own trailing comma, so the joined text is valid JSON either way.
    for (const QByteArray &late : {QByteArray(), QByteArray(R"("30+_min": null,)")}) {
        const PhaseWiseStatsModel model = readPhaseWise("{" + late + R"("30_plus_min": {"kills_30_plus": 4}})");
        // An empty phase has no statistics object, and the next line dereferences it, so the test
        // must stop here.
        ASSERT_FALSE(model.phase30Plus.isEmpty) << late.constData();
        EXPECT_EQ(dynamic_cast<const CarryPhaseStats &>(*model.phase30Plus.stats).kills30Plus, 4);
        const QByteArray written = model.toJson().toJson();
        // The older key is accepted on reading only; output uses the new one.
        EXPECT_TRUE(written.endsWith(R"("30+_min":{"kills_30_plus":4}})")) << written.constData();
        EXPECT_EQ(readPhaseWise(written), model);
    }
    // A text under the new key is an empty phase; the older key is not asked.
    EXPECT_TRUE(readPhaseWise(R"({"30+_min": "soon", "30_plus_min": {"kills_30_plus": 4}})").phase30Plus.isEmpty);
}

TEST(PhaseWiseStatsTest, EmptyMarkers)
{
    // A phase is empty when it is not an object or has no members. In an object, "error" or
    // "Empty" outweighs a valid lane_result, and the presence of "Empty" is enough, even with
    // null. The last case has the marker one level down, in hero_damage_dealt, and still empties
    // the whole phase.
    const QByteArray emptyPhases[] = {
        R"("Empty")", "3", "[]", "[{}]", "{}", "true",
        R"({"error": "no replay", "lane_result": "won"})",
        R"({"Empty": null})",
        R"({"Empty": "Match ended before this phase"})",
        R"({"hero_damage_dealt": {"Empty": 0}, "lane_result": "won"})",
    };
    // Each position is tried because the rule for empty phases must not depend on the statistics
    // class chosen.
    for (const QString &position : {QStringLiteral("carry"), QStringLiteral("mid"), QStringLiteral("offlane"),
                                   QStringLiteral("soft_support"), QStringLiteral("hard_support")}) {
        for (const QByteArray &phase : emptyPhases) {
            const PhaseWiseStatsModel model = readPhaseWise(R"({"0-10_min": )" + phase + "}", position);
            EXPECT_EQ(model.phase010, PhaseData::empty()) << phase.constData() << " as " << position.toStdString();
        }
    }
    // Only the metadata: a phase whose statistics are all absent.
    const PhaseWiseStatsModel onlyMetadata = readPhaseWise(
        R"({"10-30_min": {"metadata": {"_description": "Mid game", "Kills_10_30": {"display_name": "Kills"}}}})");
    ASSERT_FALSE(onlyMetadata.phase1030.isEmpty);
    // The statistics object exists but equals a default-built one: metadata alone is enough to
    // make the phase not empty.
    EXPECT_TRUE(onlyMetadata.phase1030.stats->equals(CarryPhaseStats()));
    ASSERT_TRUE(onlyMetadata.phase1030.metadata);
    EXPECT_EQ(onlyMetadata.phase1030.metadata->details.keys(), QStringList{"kills_10_30"});
    EXPECT_EQ(readPhaseWise(onlyMetadata.toJson().toJson()), onlyMetadata);
    // Metadata that is not an object still marks a phase that has statistics.
    EXPECT_EQ(readPhaseWise(R"({"0-10_min": {"metadata": 5}})").phase010.metadata, StatMetaData{});
}

TEST(PhaseWiseStatsTest, StatsWriteBackPhaseByPhase)
{
    // The middle phase has gpm_diff before lane_result and is written the other way round, in the
    // class's own order. -3 becomes -3.0 because the member is a real number, and the error object
    // comes back as the usual marker.
    const QByteArray text = R"({"0-10_min": {"gpm_diff": 12.5, "metadata": {"gpm_diff": {"display_name": "GPM"}}},)"
                            R"( "10-30_min": {"gpm_diff": -3, "lane_result": "won"}, "30+_min": {"error": 1}})";
    const PhaseWiseStatsModel model = readPhaseWise(text);
    EXPECT_EQ(model.toJson().toJson(),
              R"({"0-10_min":{"gpm_diff":12.5,"metadata":{"gpm_diff":{"display_name":"GPM","tool_tip":""}}},)"
              R"("10-30_min":{"lane_result":"won","gpm_diff":-3.0},"30+_min":{"Empty":"Match ended before this phase"}})");
    EXPECT_EQ(readPhaseWise(model.toJson().toJson()), model);
    // Another role's reading of the same phases is another value.
    EXPECT_NE(readPhaseWise(text, QStringLiteral("mid")), model);
    // The cast gives null for any other class, so this proves which one "mid" selects. The
    // temporary model lives until the end of the full expression, which keeps the raw pointer
    // valid for the check.
    EXPECT_TRUE(dynamic_cast<const MidPhaseStats *>(readPhaseWise(text, QStringLiteral("mid")).phase010.stats.get()));
}

TEST(PhaseWiseStatsTest, WrongStatisticTypeFailsTheRead)
{
    // One value of the wrong type throws out of the whole read; the phase is not quietly taken as
    // empty.
    EXPECT_THROW(readPhaseWise(R"({"0-10_min": {"lh_10": "41"}})"), JsonTypeError);
    EXPECT_THROW(readPhaseWise(R"({"0-10_min": {"metadata": {"_description": 1}}})"), JsonTypeError);
}

} // namespace
} // namespace kestrevan
