/*
 * Checks the whole analysis record: parsePGADetailsForCompute turns one JSON document into a
 * PGADetailsModel, and toJson writes it back. The position under "hero_specific_info" decides
 * which class holds the phase statistics and which holds the role metrics, so the tests look at
 * the dynamic types behind the base pointers. Other tests cover defaults, status flags, filtered
 * maps and the split between input that throws and input that falls back. Corpus documents then
 * make the full round trip. Unlike the phase stats, the record writes its top-level keys even when
 * they hold defaults.
 */
#include "data/models/pga_detailed/pga_details_model.h"

#include "data/models/pga_detailed/carry_phase_stats.h"
#include "data/models/pga_detailed/core_role_metrics.h"
#include "data/models/pga_detailed/hard_support_phase_stats.h"
#include "data/models/pga_detailed/mid_phase_stats.h"
#include "data/models/pga_detailed/offlane_phase_stats.h"
#include "data/models/pga_detailed/soft_support_phase_stats.h"
#include "data/models/pga_detailed/support_role_metrics.h"

#include "core/utils/json_errors.h"
#include "console_capture.h"
#include "pga_corpus.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <typeindex>

namespace kestrevan {
namespace {

PGADetailsModel readRecord(const QByteArray &text)
{
    return parsePGADetailsForCompute(text);
}

TEST(PgaDetailsModelTest, EmptyObjectIsAFinishedAnalysisWithEveryDefault)
{
    const PGADetailsModel record = readRecord("{}");
    // A missing section gives its default and no error, so an empty object equals a record built
    // without any input.
    EXPECT_EQ(record, PGADetailsModel{});
    EXPECT_EQ(record.status, "");
    EXPECT_FALSE(record.isPendingOrFailed());
    EXPECT_TRUE(record.keyItemsTiming.isEmpty());
    // JsonNumber separates whole numbers from reals, so the default must be the integer 0.
    EXPECT_EQ(record.totalHeroHealingDone, JsonNumber::integer(0));
    EXPECT_EQ(record.aiPhaseAnalysis, AiPhaseAnalysisModel::empty());
    EXPECT_TRUE(record.phaseWiseStats.phase010.isEmpty);
    // The sixteen keys are compared as a list, which fixes their order along with their presence.
    EXPECT_EQ(record.toJson().keys(),
              (QStringList{"status", "failure_display", "failure_reason", "detection_vision", "general_match_info",
                           "graph_info", "hero_specific_info", "key_items_timing", "level_progress", "phase_wise_stats",
                           "role_wise_metrics", "session_screen", "summary", "total_hero_healing_done",
                           "universal_metrics", "ai_phase_analysis"}));
}

TEST(PgaDetailsModelTest, Status)
{
    struct Row {
        QByteArray json;
        const char *status;
        bool pending, failed;
    };
    // The status is put in lower case but not trimmed: "PENDING" counts as pending, " pending"
    // with its leading space does not. A number becomes its text and null becomes empty text.
    const Row rows[] = {
        {R"({"status": "PENDING"})", "pending", true, false},
        {R"({"status": " pending"})", " pending", false, false},
        {R"({"status": "Failed"})", "failed", false, true},
        {R"({"status": 3})", "3", false, false},
        {R"({"status": null})", "", false, false},
    };
    for (const Row &row : rows) {
        const PGADetailsModel record = readRecord(row.json);
        EXPECT_EQ(record.status, row.status) << row.json.constData();
        EXPECT_EQ(record.isPending(), row.pending) << row.json.constData();
        EXPECT_EQ(record.isFailed(), row.failed) << row.json.constData();
        EXPECT_EQ(record.isPendingOrFailed(), row.pending || row.failed);
    }
    // Other scalars are turned into text here too, so false arrives as the word "false".
    EXPECT_EQ(readRecord(R"({"failure_display": 12, "failure_reason": false})").failureReason, "false");
}

TEST(PgaDetailsModelTest, FilteredMapsKeepDocumentOrder)
{
    // Keys that start with an underscore and the key "metadata" are filtered out of both maps. Of
    // four item entries two remain, and of six level entries four.
    const PGADetailsModel record = readRecord(
        R"({"key_items_timing": {"metadata": {"x": 1}, "_total": 3, "z_blink": {"id": 1, "time": 900}, "a_bkb": {"id": 116}},)"
        R"( "level_progress": {"_meta": 1, "12": 412, "6": null, "3": "x", "4": 2.0, "metadata": "m"}})");
    ASSERT_EQ(record.keyItemsTiming.size(), 2);
    // "z_blink" comes before "a_bkb" as in the document. A sorted container would swap them.
    EXPECT_EQ(record.keyItemsTiming.at(0).first, "z_blink");
    EXPECT_EQ(record.keyItemsTiming.at(0).second.time, 900);
    EXPECT_EQ(record.keyItemsTiming.at(1).first, "a_bkb");
    // Values are kept as text, so null becomes "null" and 2.0 keeps its decimal.
    const QList<std::pair<QString, QString>> levels = {{"12", "412"}, {"6", "null"}, {"3", "x"}, {"4", "2.0"}};
    EXPECT_EQ(record.levelProgress, levels);
    const QByteArray written = record.toJson().toJson();
    EXPECT_TRUE(written.contains(R"("level_progress":{"12":"412","6":"null","3":"x","4":"2.0"})")) << written.constData();
    // The values are now strings in the JSON, and reading "412" gives the same text as reading 412
    // did, so the second record is equal.
    EXPECT_EQ(readRecord(written), record);

    // A map of the wrong shape as a whole is tolerated and reads as empty.
    EXPECT_TRUE(readRecord(R"({"key_items_timing": [1], "level_progress": "x"})").levelProgress.isEmpty());
    // Inside a proper map, an item entry that is not an object fails. The filter runs before that
    // check, so the same bad value passes under a skipped key.
    EXPECT_THROW(readRecord(R"({"key_items_timing": {"blink": 3}})"), JsonTypeError);
    EXPECT_NO_THROW(readRecord(R"({"key_items_timing": {"_blink": 3, "metadata": 4}})"));
}

TEST(PgaDetailsModelTest, WrongShapesFailTheWholeRead)
{
    // These sections have no fallback: one wrong type rejects the record instead of leaving a part
    // of it at defaults.
    const QByteArray failing[] = {
        R"({"summary": []})",          R"({"graph_info": 3})",
        R"({"hero_specific_info": "x"})", R"({"phase_wise_stats": "x"})",
        R"({"role_wise_metrics": []})", R"({"total_hero_healing_done": "1200"})",
        R"({"session_screen": true})", R"({"universal_metrics": {"metadata": []}})",
    };
    for (const QByteArray &json : failing)
        EXPECT_THROW(readRecord(json), JsonTypeError) << json.constData();
    // A different exception from the one above: "[]" is valid JSON but not an object and "{" is
    // cut short, so neither gives a record to check types in.
    EXPECT_THROW(readRecord("[]"), JsonFormatError);
    EXPECT_THROW(readRecord("{"), JsonFormatError);
    // A broken take is dropped instead.
    for (const QByteArray &ai : {QByteArray(R"("text")"), QByteArray("[]"), QByteArray("null")})
        EXPECT_EQ(readRecord(R"({"ai_phase_analysis": )" + ai + "}").aiPhaseAnalysis, AiPhaseAnalysisModel::empty());
    // The fraction survives here, whereas whole-number phase fields would cut it to 12.
    EXPECT_EQ(readRecord(R"({"total_hero_healing_done": 12.5})").totalHeroHealingDone, JsonNumber::real(12.5));
}

// Both role readers choose through one alias table, so a position always gives a matching pair.
TEST(PgaDetailsModelTest, PositionChoosesBothRoleClasses)
{
    // std::type_index can be copied and compared, which lets a table row hold a type. The last
    // member says whether the read must print the fallback line.
    struct Row {
        const char *position;
        std::type_index phase;
        std::type_index metrics;
        bool line;
    };
    const std::type_index carry = typeid(CarryPhaseStats), core = typeid(CoreRoleMetrics);
    const std::type_index soft = typeid(SoftSupportPhaseStats), softMetrics = typeid(SoftSupportRoleMetrics);
    const std::type_index hard = typeid(HardSupportPhaseStats), hardMetrics = typeid(HardSupportRoleMetrics);
    // Case and spaces do not matter, so "SAFE SUPPORT" and "soft support" are recognised. "off"
    // alone is the offlane core, but "Offlane Support" is a soft support. A bare "support" does
    // not say which one, so it falls back to carry and core metrics.
    const Row rows[] = {
        {"SafeLane", carry, core, false},
        {"soft_support", soft, softMetrics, false},
        {"soft support", soft, softMetrics, false},
        {"4", soft, softMetrics, false},
        {"pos 4", soft, softMetrics, false},
        {" 5 ", hard, hardMetrics, false},
        {"SAFE SUPPORT", hard, hardMetrics, false},
        {"Offlane Support", soft, softMetrics, false},
        {"POS5", hard, hardMetrics, false},
        {"off", typeid(OfflanePhaseStats), core, false},
        {"Mid Core", typeid(MidPhaseStats), core, false},
        {"", carry, core, true},
        {"support", carry, core, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.position);
        // The phase needs an object in the text so that there are stats to inspect. The role
        // metrics have no section in the text and must still be created from the position.
        const QByteArray json = R"({"hero_specific_info": {"position": ")" + QByteArray(row.position)
            + R"("}, "phase_wise_stats": {"0-10_min": {"metadata": {}}}})";
        // Has to exist before the read, because the fallback line is printed while the record is
        // parsed.
        test::ConsoleCapture console;
        const PGADetailsModel record = readRecord(json);
        // typeid on the dereferenced pointer gives the class actually created, not the base type
        // the pointer is declared with.
        EXPECT_EQ(std::type_index(typeid(*record.phaseWiseStats.phase010.stats)), row.phase);
        EXPECT_EQ(std::type_index(typeid(*record.roleWiseMetrics.metrics)), row.metrics);
        // The printed line quotes the position in lower case without spaces, so the expected text
        // is built the same way.
        const QString normalized = QString::fromLatin1(row.position).toLower().remove(u' ');
        const QStringList expected = row.line
            ? QStringList{"[PGA] DEBUG RoleWiseMetrics: Role '" + normalized + "' did not match any. Defaulting to CoreRoleMetrics."}
            : QStringList{};
        // The full list is compared, so the line must appear exactly once although two readers
        // depend on the position.
        EXPECT_EQ(console.lines(), expected);
    }
    // No position at all: carry, quietly.
    for (const QByteArray &json : {QByteArray(R"({"phase_wise_stats": {"0-10_min": {"metadata": {}}}})"),
                                  QByteArray(R"({"hero_specific_info": {"position": null}, "phase_wise_stats": {"0-10_min": {"metadata": {}}}})")}) {
        // A missing or null position chooses the same classes as an unknown one, but prints
        // nothing.
        test::ConsoleCapture console;
        const PGADetailsModel record = readRecord(json);
        EXPECT_TRUE(dynamic_cast<const CarryPhaseStats *>(record.phaseWiseStats.phase010.stats.get()));
        EXPECT_TRUE(dynamic_cast<const CoreRoleMetrics *>(record.roleWiseMetrics.metrics.get()));
        EXPECT_TRUE(console.lines().isEmpty());
    }
}

TEST(PgaDetailsModelTest, CorpusDocumentsReadBackEqual)
{
    for (const QString &name : test::pga_corpus::validNames()) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray text = test::pga_corpus::document(name);
        // Stops at a document that could not be loaded, before its text is parsed.
        ASSERT_FALSE(text.isEmpty());
        const PGADetailsModel record = readRecord(text);
        const QByteArray written = record.toJson().toJson();
        // The record is compared with its own second reading, not with the source text, which may
        // hold filtered keys or fractions that the first read drops.
        EXPECT_EQ(readRecord(written), record);
        // Comparing the bytes as well shows that writing is stable: a second pass changes neither
        // order nor number format.
        EXPECT_EQ(readRecord(written).toJson().toJson(), written);
    }
    // The expected JsonTypeError means this document parses as an object and fails on a value
    // inside it. Broken syntax would give JsonFormatError.
    EXPECT_THROW(readRecord(test::pga_corpus::document(QString::fromLatin1(test::pga_corpus::kMalformed))), JsonTypeError);
}

TEST(PgaDetailsModelTest, CorpusDocumentsHoldWhatTheirNamesSay)
{
    // Loads a corpus document by name and parses it, so the lines below depend on both the stored
    // file and the reader.
    const auto read = [](const char *name) { return readRecord(test::pga_corpus::document(QString::fromLatin1(name))); };
    const PGADetailsModel carry = read("carry");
    for (const MatchPhase phase : kMatchPhases)
        EXPECT_TRUE(dynamic_cast<const CarryPhaseStats *>(carry.phaseWiseStats.phase(phase).stats.get()));
    EXPECT_EQ(carry.keyItemsTiming.size(), 3);
    // The cast to a reference throws std::bad_cast if the metrics are of another class, so it
    // checks the type along with the value.
    EXPECT_EQ(dynamic_cast<const CoreRoleMetrics &>(*carry.roleWiseMetrics.metrics).earlyGameImpactScore, 0.0);
    const PGADetailsModel mid = read("mid");
    EXPECT_TRUE(dynamic_cast<const MidPhaseStats *>(mid.phaseWiseStats.phase30Plus.stats.get()));
    // The record is a temporary that lives until the end of the full expression, so the pointer
    // may be tested here but not kept.
    EXPECT_TRUE(dynamic_cast<const OfflanePhaseStats *>(read("offlane").phaseWiseStats.phase1030.stats.get()));
    const PGADetailsModel soft = read("soft_support");
    EXPECT_TRUE(dynamic_cast<const SoftSupportPhaseStats *>(soft.phaseWiseStats.phase1030.stats.get()));
    // This document has no data for the last phase, and the reader marks that phase as empty while
    // the phase before it has its stats.
    EXPECT_TRUE(soft.phaseWiseStats.phase30Plus.isEmpty);
    const PGADetailsModel hard = read("hard_support");
    EXPECT_TRUE(dynamic_cast<const HardSupportPhaseStats *>(hard.phaseWiseStats.phase010.stats.get()));
    EXPECT_TRUE(dynamic_cast<const HardSupportRoleMetrics *>(hard.roleWiseMetrics.metrics.get()));
    EXPECT_TRUE(hard.phaseWiseStats.phase30Plus.isEmpty);
    EXPECT_TRUE(read("pending").isPending());
    EXPECT_TRUE(read("failed").isFailed());
    EXPECT_EQ(read("empty"), PGADetailsModel{});
}

} // namespace
} // namespace kestrevan
