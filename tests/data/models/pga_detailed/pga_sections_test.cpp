/*
 * Checks the section classes from text to value and back: readSection parses a JSON text, toJson
 * writes the value with its keys in order, and readWritten parses that output again. The earlier
 * tests look at reading: wrong types that throw JsonTypeError, tolerant members that settle for a
 * default, and numbers whose form or order has to survive. The last two feed full samples through
 * expectWrittenInOrderAndReadBack, which compares keys, round trip and the empty section. The
 * tests share no state, since each parses its own texts.
 */
#include "core/utils/json_errors.h"
#include "data/models/pga_detailed/ai_phase_analysis.h"
#include "data/models/pga_detailed/detection_vision.h"
#include "data/models/pga_detailed/general_match_info.h"
#include "data/models/pga_detailed/graph_info.h"
#include "data/models/pga_detailed/hero_specific_info.h"
#include "data/models/pga_detailed/key_item.h"
#include "data/models/pga_detailed/session_screen.h"
#include "data/models/pga_detailed/summary.h"
#include "data/models/pga_detailed/universal_metrics.h"
#include "pga_section_json.h"

#include <functional>

#include <gtest/gtest.h>

using namespace kestrevan;
using kestrevan::test::readSection;
using kestrevan::test::readWritten;

namespace {

using Gap = std::optional<qint64>;

// Writes `value`, checks the written keys, and reads the text back to an equal value; the same for
// the section read from an empty object (whose written keys may be fewer: `emptyKeys`).
template <typename T>
void expectWrittenInOrderAndReadBack(const QByteArray &sample, const QStringList &keys,
                                     std::optional<QStringList> emptyKeys = std::nullopt)
{
    const T value = readSection<T>(sample);
    // The lists are compared in order, so a key in the wrong place fails as a missing one does.
    // The sample may use another order: KeyItem's starts with "count" and ends with "id", and is
    // written the other way round.
    EXPECT_EQ(value.toJson().keys(), keys) << sample.constData();
    // Whole values are compared with ==, so a member that toJson leaves out shows up here once the
    // sample gives it a value other than its default.
    EXPECT_EQ(readWritten(value), value) << value.toJson().toJson().constData();

    const T empty = readSection<T>(QByteArray("{}"));
    // Without `emptyKeys` an empty section must write the same keys as a full one: defaults are
    // written out, not dropped.
    EXPECT_EQ(empty.toJson().keys(), emptyKeys.value_or(keys)) << sample.constData();
    EXPECT_EQ(readWritten(empty), empty);
    // One differing member is enough to pass, so a new member has to be added to the sample by
    // hand to be covered by the round trip.
    EXPECT_NE(value, empty) << "the sample should set every member";
}

} // namespace

TEST(PgaSections, WrongTypesFailTheWholeParse)
{
    // The lambdas drop the value they read, because only the exception matters; `what` names the
    // row when it fails.
    struct Case {
        const char *what;
        std::function<void()> parse;
    };
    // A bad value deep inside must fail the outermost read. The text under "Dire" throws out of
    // GeneralMatchInfo, and the 1 after a good {} in "key_stats" fails the whole Summary. 1e20 is
    // a proper number but is beyond the largest 64-bit integer, about 9.22e18, so it is refused
    // like a wrong type.
    const Case cases[] = {
        {"text match_id", [] { readSection<GeneralMatchInfo>(R"({"match_id": "1"})"); }},
        {"list team_wise_score", [] { readSection<GeneralMatchInfo>(R"({"team_wise_score": []})"); }},
        {"text team score", [] { readSection<GeneralMatchInfo>(R"({"team_wise_score": {"Dire": "1"}})"); }},
        {"non-object key stat", [] { readSection<Summary>(R"({"key_stats": [{}, 1]})"); }},
        {"object key_stats", [] { readSection<Summary>(R"({"key_stats": {}})"); }},
        {"number stat text", [] { readSection<Summary>(R"({"key_stats": [{"stat": 1}]})"); }},
        {"text item id", [] { readSection<KeyItem>(R"({"id": "12"})"); }},
        {"text vision count", [] { readSection<DetectionVision>(R"({"smoke_usage": "2"})"); }},
        {"text benchmark", [] { readSection<SessionScreen>(R"({"kills": {"raw": "3"}})"); }},
        {"list session stat", [] { readSection<SessionScreen>(R"({"kills": []})"); }},
        {"text session metadata", [] { readSection<SessionScreen>(R"({"metadata": "x"})"); }},
        {"list metrics metadata", [] { readSection<UniversalMetrics>(R"({"metadata": []})"); }},
        {"text strategic score",
         [] { readSection<UniversalMetrics>(R"({"strategic_decision_making": "1"})"); }},
        {"number hero", [] { readSection<HeroSpecificInfo>(R"({"hero": 5})"); }},
        {"real beyond 64 bits", [] { readSection<HeroSpecificInfo>(R"({"match_id": 1e20})"); }},
        {"text in a player series", [] { readSection<GraphInfo>(R"({"raw": {"gold": [1, "2"]}})"); }},
        {"text in a flat series", [] { readSection<GraphInfo>(R"({"xp": ["2"]})"); }},
        {"number raw", [] { readSection<GraphInfo>(R"({"raw": 3})"); }},
        {"list benchmarks", [] { readSection<GraphInfo>(R"({"benchmarks": []})"); }},
        {"player metadata entry", [] { readSection<GraphInfo>(R"({"metadata": {"raw": {"xp": 1}}})"); }},
        {"text score in a phase",
         [] { readSection<AiPhaseAnalysisModel>(R"({"10_30_min": {"score": "7"}})"); }},
        {"text attempt count", [] { readSection<AiPhaseAnalysisModel>(R"({"attempt_count": "1"})"); }},
        {"bool schema version", [] { readSection<AiPhaseAnalysisModel>(R"({"schema_version": true})"); }},
    };
    // Fails both when nothing is thrown and when the exception has another type, then goes on to
    // the next row.
    for (const Case &c : cases)
        EXPECT_THROW(c.parse(), JsonTypeError) << c.what;
}

TEST(PgaSections, TolerantReadsOfMatchAndSummary)
{
    for (const char *win : {R"("yes")", "1", "true"})
        EXPECT_TRUE(readSection<GeneralMatchInfo>(QByteArray("{\"radiant_win\": ") + win + "}").radiantWin)
            << win;
    // An unknown word and an object both count as false here; neither throws, unlike the strict
    // members in the test above.
    for (const char *notWin : {R"("maybe")", "{}", "0", "null"})
        EXPECT_FALSE(
            readSection<GeneralMatchInfo>(QByteArray("{\"radiant_win\": ") + notWin + "}").radiantWin)
            << notWin;

    // An object in place of a scalar is tolerated here: "id" becomes 0, "img_name" a null string
    // and "count" 1, not the 2 inside the object. The time 61.9 is cut to 61. A text "id" still
    // throws, as the test above shows.
    const KeyItem item =
        readSection<KeyItem>(R"({"count": {"n": 2}, "id": {}, "img_name": {}, "time": 61.9})");
    EXPECT_EQ(item, (KeyItem{0, QString(), 61, 1}));

    struct RawCase {
        const char *raw;
        double expected;
    };
    // Only "raw" is this lenient. A text is trimmed and parsed, so " -3 " gives -3, and what holds
    // no number gives 0. A number for "stat" in the same object throws.
    for (const RawCase &c : {RawCase{R"("12.5")", 12.5}, RawCase{R"(" -3 ")", -3}, RawCase{R"("abc")", 0},
                             RawCase{"true", 0}, RawCase{"[1]", 0}, RawCase{"null", 0}, RawCase{"4", 4}}) {
        const Summary summary =
            readSection<Summary>(QByteArray(R"({"key_stats": [{"raw": )") + c.raw + "}]}");
        // Stops the test before keyStats[0] is read from an empty list.
        ASSERT_EQ(summary.keyStats.size(), 1);
        EXPECT_EQ(summary.keyStats[0].raw, c.expected) << c.raw;
    }
}

TEST(PgaSections, NumbersKeepTheirForm)
{
    // A BenchmarkStat keeps the form of each number: 3 is written as 3, while 3.0 below stays 3.0.
    // A missing "benchmark" is written as the integer 0, not 0.0.
    const BenchmarkStat stat = readSection<BenchmarkStat>(R"({"raw": 3, "benchmark": 2.5})");
    EXPECT_EQ(stat.toJson().toJson(), R"({"benchmark":2.5,"raw":3})");
    EXPECT_EQ(readSection<BenchmarkStat>(R"({"raw": 3.0})").toJson().toJson(),
              R"({"benchmark":0,"raw":3.0})");

    // Here the member's type decides the form. The score is a real, so 71 is written as 71.0, and
    // the rank is a text, so the number 3 is written as "3".
    const HeroSpecificInfo hero =
        readSection<HeroSpecificInfo>(R"({"kestrevan_score": 71, "comparison_rank": 3})");
    EXPECT_EQ(hero.kestrevanScore, 71.0);
    EXPECT_EQ(hero.comparisonRank, "3");
    const QByteArray written = hero.toJson().toJson();
    EXPECT_TRUE(written.contains(R"("comparison_rank":"3")")) << written.constData();
    EXPECT_TRUE(written.contains(R"("kestrevan_score":71.0)")) << written.constData();
    // The text takes over the number as it was sent, so 2.0 becomes "2.0" and not "2".
    EXPECT_EQ(readSection<HeroSpecificInfo>(R"({"comparison_rank": 2.0})").comparisonRank, "2.0");

    // The same key has another type in this class: "comparison_rank" stays a number and is written
    // without quotes.
    const GeneralMatchInfo match =
        readSection<GeneralMatchInfo>(R"({"comparison_rank": 3, "combined_score": 7})");
    // The closing comma ends the number, so 3.0 or 30 would not match.
    EXPECT_TRUE(match.toJson().toJson().contains(R"("combined_score":7.0,"comparison_rank":3,)"));
}

TEST(PgaSections, SteamIdIsOneExactValue)
{
    struct Case {
        const char *literal;
        qint64 expected;
    };
    // The id is above 2^53 and odd, so no double can hold it and a detour through one would change
    // the last digits. With ".0" it counts as a real and gives 0, although its value is whole.
    const Case cases[] = {
        {R"("76561198012345679")", 76561198012345679},
        {"76561198012345679", 76561198012345679},
        {"76561198012345679.0", 0},
        {"7.5", 0},
        {R"("abc")", 0},
    };
    for (const Case &c : cases) {
        const HeroSpecificInfo hero =
            readSection<HeroSpecificInfo>(QByteArray("{\"steam_id\": ") + c.literal + "}");
        EXPECT_EQ(hero.steamId, c.expected) << c.literal;
        // A refused id is written as 0 and must read back as 0 too.
        EXPECT_EQ(readWritten(hero).steamId, c.expected) << c.literal;
    }
    // An id sent as text is written as a bare integer, so both sent forms end in the same output.
    EXPECT_TRUE(readSection<HeroSpecificInfo>(R"({"steam_id": "76561198012345679"})")
                    .toJson()
                    .toJson()
                    .contains(R"("steam_id":76561198012345679,)"));
}

TEST(PgaSections, MetricMapsKeepNumbersInTheSentOrder)
{
    using Map = UniversalMetrics::MetricMap;
    // "b" is dropped because it is a text, and "metadata" because of its name, although its value
    // 2 is a number.
    const UniversalMetrics forward = readSection<UniversalMetrics>(
        R"({"combat_effectiveness": {"a": 1, "b": "x", "metadata": 2, "c": 0.5}})");
    EXPECT_EQ(forward.combatEffectiveness, (Map{{"a", 1.0}, {"c", 0.5}}));
    // "c" is sent before "a", but a QJsonObject sorts its keys, so the sent order has to come from
    // the order index. Null and object entries are skipped, and a list in place of a whole map
    // gives an empty map without throwing.
    const UniversalMetrics backward = readSection<UniversalMetrics>(
        R"({"economic_efficiency": {"c": 0.5, "n": null, "o": {"x": 1}, "a": 1}, "combat_effectiveness": [1]})");
    EXPECT_EQ(backward.economicEfficiency, (Map{{"c", 0.5}, {"a", 1.0}}));
    EXPECT_TRUE(backward.combatEffectiveness.isEmpty());
    // An empty map is still written, as {}, and the 1 sent for "a" comes out as 1.0.
    EXPECT_TRUE(backward.toJson().toJson().startsWith(
        R"({"combat_effectiveness":{},"economic_efficiency":{"c":0.5,"a":1.0},)"));
}

TEST(PgaSections, GraphSeries)
{
    // A null in a player series is left out, so the values after it move up: 250 becomes the
    // second element. The benchmark series below keep a gap in its place.
    EXPECT_EQ(readSection<GraphInfo>(R"({"gold": [100, null, 250]})").gold, (QList<qint64>{100, 250}));
    // A series under "raw" wins over the flat one of the same name: the result is 1, not 9.
    EXPECT_EQ(readSection<GraphInfo>(R"({"raw": {"gold": [1]}, "gold": [9]})").gold, (QList<qint64>{1}));
    // A null "raw" counts as absent, so the flat series is used. Reals are cut towards zero: 1.9
    // gives 1 and -2.9 gives -2.
    EXPECT_EQ(readSection<GraphInfo>(R"({"raw": null, "xp": [1.9, -2.9]})").xp, (QList<qint64>{1, -2}));
    // A text in place of the whole flat series gives an empty one, while a text inside a series
    // throws, as "text in a flat series" above expects.
    EXPECT_TRUE(readSection<GraphInfo>(R"({"net_worth": "x"})").netWorth.isEmpty());

    // Benchmarks are more lenient than the player series: "200" is parsed and 3.9 is cut to 3,
    // while "x", null and true each become a gap. All six positions remain.
    const GraphInfo graph =
        readSection<GraphInfo>(R"({"benchmarks": {"gold": [100, "200", "x", null, 3.9, true]}})");
    EXPECT_EQ(graph.benchmarkGold, (QList<Gap>{100, 200, Gap(), Gap(), 3, Gap()}));
    // Gaps are written as null, which keeps the positions when the text is read again.
    EXPECT_TRUE(graph.toJson().toJson().contains(R"("benchmarks":{"gold":[100,200,null,null,3,null],)"));

    const GraphInfo empty = readSection<GraphInfo>(QByteArray("{}"));
    EXPECT_TRUE(empty.gold.isEmpty() && empty.netWorth.isEmpty() && empty.xp.isEmpty());
    EXPECT_TRUE(empty.benchmarkGold.isEmpty() && empty.benchmarkNetWorth.isEmpty() &&
                empty.benchmarkXp.isEmpty());
    EXPECT_EQ(empty.metadata, GraphMetadata());
}

TEST(PgaSections, GraphMetadataSources)
{
    // Unusable entries are passed over here: a "raw" of 5 leaves the flat keys in use, and a
    // "gold" of 1 under "benchmarks" gives no value. An entry of 1 under "raw" throws instead, as
    // "player metadata entry" above expects.
    const GraphMetadata flat = readSection<GraphMetadata>(
        R"({"gold": {"display_name": "G"}, "raw": 5, "benchmarks": {"xp": {"tool_tip": "t"}, "gold": 1}})");
    EXPECT_EQ(flat.gold.displayName, "G"); // a "raw" that is not an object is ignored
    // A missing "display_name" reads as a null string; the entry itself is still present.
    EXPECT_EQ(flat.benchmarkXp, (MetricMetadata{QString(), "t"}));
    EXPECT_FALSE(flat.benchmarkGold.has_value());
    EXPECT_FALSE(flat.benchmarkNetWorth.has_value());

    const GraphMetadata nested = readSection<GraphMetadata>(
        R"({"gold": {"display_name": "flat"}, "raw": {"gold": {"display_name": "raw"}}})");
    // When "raw" is an object, its entry wins over the flat one.
    EXPECT_EQ(nested.gold.displayName, "raw");
}

TEST(PgaSections, AiPhaseTakes)
{
    // A phase that is not an object counts as absent, while an empty object is a phase that is
    // present with default members. Telling the two apart is why the phases are optional.
    const AiPhaseAnalysisModel analysis =
        readSection<AiPhaseAnalysisModel>(R"({"0_10_min": "later", "10_30_min": {}, "is_fallback": "1"})");
    EXPECT_FALSE(analysis.phase010.has_value());
    EXPECT_FALSE(analysis.phase30Plus.has_value());
    // Read through phase() here and as a member on the next line, so the accessor must lead to the
    // same phase; the assertion guards that dereference.
    ASSERT_TRUE(analysis.phase(MatchPhase::Minutes10To30).has_value());
    EXPECT_EQ(*analysis.phase1030, AiPhase());
    EXPECT_TRUE(analysis.isFallback);
    EXPECT_FALSE(readSection<AiPhaseAnalysisModel>(R"({"is_fallback": "no"})").isFallback);
    EXPECT_EQ(readSection<AiPhaseAnalysisModel>(QByteArray("{}")), AiPhaseAnalysisModel::empty());

    // Null and the empty text are dropped from a list, but " " stays, since entries are not
    // trimmed. Numbers become text in the form sent, 3 as "3" and 2.0 as "2.0", and an object
    // becomes compact JSON with sorted keys.
    const AiPhase phase = readSection<AiPhase>(
        R"({"did_well": ["a", null, "", 3, " ", 2.0, {"y": 1, "x": 2}], "areas_for_improvement": "one",
            "key_stat": [1], "concern": {"value": 4.0}, "score": 7, "score_logic": false})");
    EXPECT_EQ(phase.didWell, QStringList({"a", "3", " ", "2.0", R"({"x":2,"y":1})"}));
    // A single text in place of a list is not taken as a list of one.
    EXPECT_TRUE(phase.areasForImprovement.isEmpty());
    EXPECT_FALSE(phase.keyStat.has_value());
    // The concern is present because it is an object, although it holds only a value; its other
    // two texts stay null.
    EXPECT_EQ(phase.concern, (AiConcern{QString(), "4.0", QString()}));
    EXPECT_EQ(phase.score, 7.0);
    EXPECT_EQ(phase.scoreLogic, "false");
    const QByteArray written = phase.toJson().toJson();
    // An absent optional part is left out of the output altogether, not written as null.
    EXPECT_FALSE(written.contains("key_stat")) << written.constData();
    EXPECT_TRUE(written.contains(R"("score":7.0,)")) << written.constData();

    // A number sent as the time becomes a text and is written in quotes, so reading it again gives
    // the same value.
    const AiPhaseAnalysisModel stamped = readSection<AiPhaseAnalysisModel>(R"({"generated_at": 1718000000})");
    EXPECT_EQ(stamped.generatedAt, "1718000000");
    EXPECT_TRUE(stamped.toJson().toJson().contains(R"("generated_at":"1718000000")"));
}

TEST(PgaSections, EveryClassWritesItsKeysInOrderAndReadsThemBack)
{
    expectWrittenInOrderAndReadBack<GeneralMatchInfo>(
        R"({"benchmark_interval": "30d", "combined_score": 6.5, "comparison_rank": 7, "dire_score": 20,
            "duration_display": "41:02", "duration_seconds": 2462, "game_mode": "All Pick", "lobby_type": "Ranked",
            "match_id": 8012345678, "radiant_score": 31, "radiant_win": true,
            "team_wise_score": {"Radiant": 61.5, "Dire": 40}})",
        {"benchmark_interval", "combined_score", "comparison_rank", "dire_score", "duration_display",
         "duration_seconds", "game_mode", "lobby_type", "match_id", "radiant_score", "radiant_win",
         "team_wise_score"});
    expectWrittenInOrderAndReadBack<TeamWiseScore>(R"({"Radiant": 1.5, "Dire": 2})", {"Dire", "Radiant"});
    // Keys are not always written alphabetically: "text" comes before "key_stats" here. The "raw"
    // sent as text is written as a number, and must still read back equal.
    expectWrittenInOrderAndReadBack<Summary>(
        R"({"text": "t", "defining_statement": "d",
            "key_stats": [{"raw": "12.5", "stat": "gpm", "type": "up", "benchmark": 10, "delta_percent": 25}]})",
        {"defining_statement", "text", "key_stats"});
    expectWrittenInOrderAndReadBack<KeyStat>(R"({"stat": "s", "type": "t", "raw": 1, "benchmark": 2.5,
                                                 "delta_percent": -3})",
                                             {"benchmark", "delta_percent", "raw", "stat", "type"});
    expectWrittenInOrderAndReadBack<KeyItem>(R"({"count": 2, "time": 610, "img_name": "bkb", "id": 116})",
                                             {"id", "img_name", "time", "count"});
    expectWrittenInOrderAndReadBack<DetectionVision>(
        R"({"total_sen_placed": 6, "total_obs_placed": 5, "smoke_usage": 4, "obs_dewarded": 3, "gem_purchased": 2,
            "dust_purchased": 1})",
        {"dust_purchased", "gem_purchased", "obs_dewarded", "smoke_usage", "total_obs_placed",
         "total_sen_placed"});
    // Covers both ways a number can change on a round trip: 3.0 losing its real form, and
    // 12345678901234567 being rounded to ...568 by a double.
    expectWrittenInOrderAndReadBack<BenchmarkStat>(R"({"raw": 3.0, "benchmark": 12345678901234567})",
                                                   {"benchmark", "raw"});
    // The expected order comes from the class itself, so this checks that toJson agrees with
    // statKeys() and puts "metadata" last.
    const QStringList sessionKeys = SessionScreen::statKeys() + QStringList{"metadata"};
    expectWrittenInOrderAndReadBack<SessionScreen>(
        R"({"xpm": {"raw": 612, "benchmark": 580.5}, "kills": {"raw": 9}, "assists": {"benchmark": 11},
            "death_participation": {"raw": 0.2}, "deaths": {"raw": 4}, "denies": {"raw": 7},
            "kill_participation": {"raw": 0.61}, "last_hits": {"raw": 212}, "net_worth": {"raw": 23000},
            "observer_wards_placed": {"raw": 2}, "sentry_wards_placed": {"raw": 3},
            "metadata": {"kills": {"display_name": "Kills", "tool_tip": "t"}}})",
        sessionKeys);
    // "z" is sent before "a", so the map has to be written in sent order to be read back as the
    // same sequence.
    expectWrittenInOrderAndReadBack<UniversalMetrics>(
        R"({"metadata": {"_description": "d"}, "strategic_decision_making": 4,
            "economic_efficiency": {"gpm_efficiency": 0.9, "lh": 3}, "combat_effectiveness": {"z": 1, "a": 2.5}})",
        {"combat_effectiveness", "economic_efficiency", "strategic_decision_making", "metadata"});
    expectWrittenInOrderAndReadBack<MetricMetadata>(R"({"tool_tip": "t", "display_name": "n"})",
                                                    {"display_name", "tool_tip"});
    // The sample gives "gold" and "xp" only under "raw", yet the flat keys are written too,
    // "net_worth" included.
    expectWrittenInOrderAndReadBack<GraphMetadata>(
        R"({"_description": "d", "raw": {"gold": {"display_name": "Gold"}, "xp": {"tool_tip": "x"}},
            "benchmarks": {"net_worth": {"display_name": "NW"}}})",
        {"_description", "gold", "net_worth", "xp", "benchmarks", "raw"});
    // The samples for the benchmarks hold a null and a number sent as text, so gaps and converted
    // values go through the round trip as well.
    expectWrittenInOrderAndReadBack<GraphInfo>(
        R"({"metadata": {"_description": "d"}, "benchmarks": {"xp": [1, null, 3], "gold": [5], "net_worth": ["7"]},
            "raw": {"gold": [1, 2], "net_worth": [3], "xp": [4, 5, 6]}})",
        {"gold", "net_worth", "xp", "raw", "benchmarks", "metadata"});
    expectWrittenInOrderAndReadBack<AiKeyStat>(R"({"value": 12, "name": "last_hits", "interpretation": "i"})",
                                               {"interpretation", "name", "value"});
    expectWrittenInOrderAndReadBack<AiConcern>(R"({"note": "n", "value": 1.5, "name": "deaths"})",
                                               {"name", "value", "note"});
    // "key_stat" and "concern" are optional and disappear from an empty phase, which is why this
    // call passes its own list for the empty case.
    expectWrittenInOrderAndReadBack<AiPhase>(
        R"({"score_logic": "l", "score_justification": "j", "score": 6.5, "concern": {"name": "c"},
            "key_stat": {"name": "k"}, "did_well": ["w"], "areas_for_improvement": ["i"]})",
        {"areas_for_improvement", "did_well", "key_stat", "concern", "score", "score_justification",
         "score_logic"},
        QStringList{"areas_for_improvement", "did_well", "score", "score_justification", "score_logic"});
    // These keys are written even for an empty analysis, so the list serves as the whole of the
    // empty case and as the tail of the full one.
    const QStringList bookkeeping{"score_logic",       "attempt_count", "fallback",        "generated_at",
                                  "generation_status", "is_fallback",   "last_attempt_at", "model",
                                  "schema_version"};
    // The sample has no "10_30_min", so that key must be missing from the output, while the two
    // phases that were sent stand before the other keys.
    expectWrittenInOrderAndReadBack<AiPhaseAnalysisModel>(
        R"({"schema_version": 2, "model": "m", "last_attempt_at": "t2", "is_fallback": true, "generation_status": "ok",
            "generated_at": "t1", "fallback": "yes", "attempt_count": 3, "score_logic": "s",
            "30_plus_min": {"score": 3}, "0_10_min": {"score": 8.5}})",
        QStringList{"0_10_min", "30_plus_min"} + bookkeeping, bookkeeping);
}

TEST(PgaSections, HeroRecordWritesAllKeysInItsOrder)
{
    // Every key with a value of its own kind that is not the default, in the written order.
    const char *const keys[] = {"GPM",
                                "GPM_efficiency",
                                "KDA",
                                "XPM",
                                "XPM_efficiency",
                                "actual_position",
                                "assists_at_10",
                                "bps_score",
                                "bps_score_0_10",
                                "bps_score_10_30",
                                "bps_score_30_plus",
                                "comparison_rank",
                                "damage_output_efficiency_score",
                                "das_score",
                                "das_score_0_10",
                                "das_score_10_30",
                                "das_score_30_plus",
                                "death_participation",
                                "deaths_at_10",
                                "denies_at_10",
                                "dn_efficiency",
                                "end_time",
                                "facet_id",
                                "facet_name",
                                "game_score_contribution",
                                "gold_difference_at_10",
                                "gold_efficiency",
                                "hero",
                                "hero_damage",
                                "hero_healing",
                                "hero_id",
                                "kill_participation",
                                "kills_at_10",
                                "lane_result",
                                "last_hits_at_10",
                                "lh_efficiency",
                                "match_id",
                                "kestrevan_score",
                                "kestrevan_score_0_10",
                                "kestrevan_score_10_30",
                                "kestrevan_score_30_plus",
                                "net_worth",
                                "net_worth_difference_at_10",
                                "objective_score",
                                "player_assists",
                                "player_deaths",
                                "player_kills",
                                "player_team",
                                "position",
                                "result",
                                "start_time",
                                "steam_id",
                                "team_score_contribution",
                                "teamfight_participation",
                                "total_camps_stacked",
                                "total_dh",
                                "total_lh",
                                "total_obs_placed",
                                "total_sen_placed",
                                "total_xp",
                                "tower_damage",
                                "watchers_captured",
                                "xp_efficiency"};
    // The checks below count on this size: n runs from 1 to 63, so the last key gets 63.5.
    ASSERT_EQ(std::size(keys), 63u);
    const HeroSpecificInfo empty = readSection<HeroSpecificInfo>(QByteArray("{}"));
    // The written defaults show what kind of value each key takes, so the sample below needs no
    // hand-written table of types.
    const QJsonObject defaults = empty.toJson().toJsonObject();

    QStringList expected;
    QByteArray sample = "{";
    int n = 1;
    for (const char *key : keys) {
        expected.append(key);
        const QJsonValue kind = defaults.value(key);
        QByteArray literal;
        // This key is held as text but sent as a number, to cover the conversion to "5", so it
        // must be picked out before the default decides. For the others, a text default gives "v"
        // and n, and a default of 0.0 gives n and a half, as 2.5 for "GPM_efficiency". The 0.0 is
        // looked up in the written text because a QJsonObject does not show 0.0 apart from 0. The
        // quotes and colon make the whole key match, so "bps_score" is not found in
        // "bps_score_0_10".
        if (QLatin1StringView(key) == "comparison_rank")
            literal = "5";
        else if (kind.isString())
            literal = "\"v" + QByteArray::number(n) + "\"";
        else if (empty.toJson().toJson().contains("\"" + QByteArray(key) + "\":0.0"))
            literal = QByteArray::number(n) + ".5";
        else
            literal = QByteArray::number(n);
        // The comma goes before each entry but the first, so the text starts {"GPM": 1,
        // "GPM_efficiency": 2.5 and needs only the closing brace.
        sample += (n > 1 ? ", \"" : "\"") + QByteArray(key) + "\": " + literal;
        ++n;
    }
    sample += "}";
    // No list is given for the empty case, so an empty record must write all 63 keys as well.
    expectWrittenInOrderAndReadBack<HeroSpecificInfo>(sample, expected);

    const HeroSpecificInfo hero = readSection<HeroSpecificInfo>(sample);
    // Spot checks tie keys to members, which the round trip alone cannot do: if two keys were
    // swapped in both reading and writing, it would still pass.
    EXPECT_EQ(hero.gpm, 1);
    EXPECT_EQ(hero.gpmEfficiency, 2.5);
    EXPECT_EQ(hero.comparisonRank, "5");
    EXPECT_EQ(hero.xpEfficiency, 63.5);
    const QJsonObject written = hero.toJson().toJsonObject();
    // Compares key by key, so a key that is written but not read stands out by name: it would
    // still hold its default.
    for (const char *key : keys)
        EXPECT_NE(written.value(key), defaults.value(key)) << key << " was not read";
}
