/*
 * Pins how phase statistics and their label metadata are read from JSON and written back: which
 * values are converted, which count as absent and which throw JsonTypeError. The free reader
 * functions run through readMemberV, which turns a throw into a text. The block types go through
 * readSection, and several are read again from their own output with readWritten. The field table
 * is exercised by TableStats, a role class made up here whose rows read and write for a given
 * match phase. Written text is compared whole, so key order and the form of numbers count.
 */
#include "core/utils/json_errors.h"
#include "data/models/pga_detailed/buyback_readiness.h"
#include "data/models/pga_detailed/level_at_ten.h"
#include "data/models/pga_detailed/phase_stat_table.h"
#include "data/models/pga_detailed/phase_stats.h"
#include "data/models/pga_detailed/phase_value_readers.h"
#include "data/models/pga_detailed/stat_meta_data.h"
#include "pga_section_json.h"

#include <functional>

#include <gtest/gtest.h>

using namespace kestrevan;
using kestrevan::test::readSection;
using kestrevan::test::readWritten;
using kestrevan::test::sectionJson;

namespace {

// Stands for a thrown JsonTypeError, so that a refusal can sit in the same expected column as a
// normal result.
const QString kReaderRefused = QStringLiteral("fail");

// The reader's result for the member "v" of {"v": <literal>} (no literal: {}), or "fail".
QString readMemberV(const QByteArray &literal, const std::function<QString(const QJsonObject &)> &reader)
{
    // A null QByteArray means the member is missing, which is another case than the literal
    // "null": QByteArray() gives {}, while "null" gives {"v": null}.
    const QByteArray text = literal.isNull() ? QByteArray("{}") : "{\"v\": " + literal + "}";
    try {
        // A literal must be valid JSON. On a parse error fromJson returns a null document whose
        // object() is empty, so a typo in a case would be read as a missing member.
        return reader(QJsonDocument::fromJson(text).object());
    } catch (const JsonTypeError &) {
        // Other exceptions are not caught, so they fail the test instead of passing for a refusal.
        return kReaderRefused;
    }
}

QString phaseJsonText(const OrderedJsonObject &json)
{
    return QString::fromUtf8(json.toJson());
}

// QJsonObject keeps its keys sorted, so text from this overload says nothing about the order in
// the source. Compact leaves out the whitespace that the expected literals do not have.
QString phaseJsonText(const QJsonObject &json)
{
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

// QString::number writes a double with six significant digits and no trailing zeros: 12.0 becomes
// "12". Expected values in the table must fit that form.
template <typename T> QString optionalNumberText(const std::optional<T> &value)
{
    return value ? QString::number(*value) : QStringLiteral("none");
}

} // namespace

TEST(PhaseValueReaders, EachReaderAgainstItsValues)
{
    // These adapters give readers with different result types one signature from object to text,
    // so a single table can hold them all.
    const auto toInt = [](const QJsonObject &j) { return optionalNumberText(pga::_toInt(j, "v")); };
    const auto toDouble = [](const QJsonObject &j) { return optionalNumberText(pga::_toDouble(j, "v")); };
    const auto toIntList = [](const QJsonObject &j) {
        QStringList items;
        for (const qint64 item : pga::_toIntList(j, "v"))
            items.append(QString::number(item));
        // An empty list joins to "", which keeps it apart from a refused read.
        return items.join(',');
    };
    const auto asMap = [](const QJsonObject &j) { return phaseJsonText(pga::_asMap(j.value("v"))); };
    const auto asStringMap = [](const QJsonObject &j) { return phaseJsonText(pga::_asStringMap(j.value("v"))); };

    struct Case {
        const char *reader;
        std::function<QString(const QJsonObject &)> read;
        QByteArray literal;
        QString expected;
    };
    // Integers are cut toward zero, so -3.5 gives -3 and not -4. For the number readers null and a
    // missing member mean none, while text, booleans and lists are refused. _toIntList forgives a
    // wrong container with an empty list but not a wrong element: null, "2" and 1e30, which no
    // qint64 can hold, are refused. _asMap takes a member named Empty as the mark of an empty map,
    // even when its value is null and other members are there; _asStringMap keeps it as data.
    const Case cases[] = {
        {"_toInt", toInt, "12.9", "12"},
        {"_toInt", toInt, "-3.5", "-3"},
        {"_toInt", toInt, "7", "7"},
        {"_toInt", toInt, "null", "none"},
        {"_toInt", toInt, QByteArray(), "none"},
        {"_toInt", toInt, "\"12\"", kReaderRefused},
        {"_toInt", toInt, "true", kReaderRefused},
        {"_toInt", toInt, "[1]", kReaderRefused},
        {"_toDouble", toDouble, "12", "12"},
        {"_toDouble", toDouble, "-0.25", "-0.25"},
        {"_toDouble", toDouble, "null", "none"},
        {"_toDouble", toDouble, "\"1.5\"", kReaderRefused},
        {"_toIntList", toIntList, "[1, 2.7, -3.5]", "1,2,-3"},
        {"_toIntList", toIntList, "[]", ""},
        {"_toIntList", toIntList, "[1, null]", kReaderRefused},
        {"_toIntList", toIntList, "[1, \"2\"]", kReaderRefused},
        {"_toIntList", toIntList, "[1e30]", kReaderRefused},
        {"_toIntList", toIntList, "{\"a\": [1]}", ""},
        {"_toIntList", toIntList, "\"1,2\"", ""},
        {"_toIntList", toIntList, "null", ""},
        {"_asMap", asMap, "{\"a\": 1}", "{\"a\":1}"},
        {"_asMap", asMap, "{\"a\": 1, \"Empty\": null}", "{}"},
        {"_asMap", asMap, "[1]", "{}"},
        {"_asMap", asMap, "\"x\"", "{}"},
        {"_asStringMap", asStringMap, "{\"Empty\": 1}", "{\"Empty\":1}"},
        {"_asStringMap", asStringMap, "3", "{}"},
        {"_asStringMap", asStringMap, "null", "{}"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readMemberV(c.literal, c.read), c.expected) << c.reader << " of " << c.literal.constData();
}

TEST(StatMetaData, OfTwoKeysThatDifferInCaseTheLaterInTheTextWins)
{
    // Both orders are needed. QJsonObject sorts "GPM" before "gpm", so a walk over the parsed
    // object would pass the first text by luck but give "first" for the second; the result has to
    // follow the source text.
    for (const QByteArray &text : {QByteArray(R"({"GPM": {"display_name": "first"}, "gpm": {"display_name": "second"}})"),
                                   QByteArray(R"({"gpm": {"display_name": "first"}, "GPM": {"display_name": "second"}})")}) {
        const auto metadata = readSection<StatMetaData>(text);
        EXPECT_EQ(metadata.details.keys(), QStringList{"gpm"}) << text.constData();
        // value() returns a null pointer for an unknown key, so the test must stop here before the
        // next line dereferences it.
        ASSERT_TRUE(metadata.details.value(u"gpm")) << text.constData();
        EXPECT_EQ(metadata.details.value(u"gpm")->displayName, "second") << text.constData();
    }
}

TEST(StatMetaData, DetailsKeepTheTextOrderAndSkipWhatIsNotAnObject)
{
    // Sorted keys would put Mid before Zeta, so zeta, mid shows that the text order is kept. alpha
    // and beta hold a number and a string and are skipped without an error; _description is taken
    // out as the section's own text.
    const auto metadata = readSection<StatMetaData>(
        R"({"Zeta": {}, "_description": "Phase labels", "alpha": 3, "Mid": {"tool_tip": "m"}, "beta": "b"})");
    EXPECT_EQ(metadata.description, "Phase labels");
    EXPECT_EQ(metadata.details.keys(), (QStringList{"zeta", "mid"}));
    EXPECT_EQ(metadata.details.value(u"Mid"), nullptr) << "stored keys are lower-case";
    // The description is written first although it came second in the source, and a detail read
    // from {} is written with both of its keys as empty texts.
    EXPECT_EQ(phaseJsonText(metadata.toJson()),
              R"({"_description":"Phase labels","zeta":{"display_name":"","tool_tip":""},)"
              R"("mid":{"display_name":"","tool_tip":"m"}})");
    // An absent description stays unset and does not become an empty text.
    EXPECT_EQ(readSection<StatMetaData>("{}").description, std::nullopt);
}

TEST(StatMetaData, TheTipFallsBackToTheDescriptionAndIsWrittenAsToolTip)
{
    struct Case {
        QByteArray detail;
        QString tip;
    };
    // A null tool_tip counts as absent, so the second case gives "desc". With neither key the tip
    // is an empty text.
    const Case cases[] = {
        {R"({"tool_tip": "tip", "_description": "desc"})", "tip"},
        {R"({"tool_tip": null, "_description": "desc"})", "desc"},
        {R"({"_description": "desc"})", "desc"},
        {R"({"display_name": "Name"})", ""},
    };
    for (const Case &c : cases) {
        const auto detail = readSection<MetaDetail>(c.detail);
        EXPECT_EQ(detail.toolTip, c.tip) << c.detail.constData();
        // The source key of the tip is not kept. A tip taken from _description, such as "desc", is
        // written under tool_tip, and reading that text must choose the same tip again for the
        // detail to compare equal.
        const OrderedJsonObject written = detail.toJson();
        EXPECT_EQ(written.keys(), (QStringList{"display_name", "tool_tip"})) << c.detail.constData();
        EXPECT_EQ(readWritten(detail), detail) << c.detail.constData();
    }
}

TEST(StatMetaData, ChildrenNestToAnyDepthAndReadBack)
{
    // Object members of a detail become its children at each level, under lower-cased names.
    // "count" is a number and so is no child, and Leaf is an empty object, which makes it a child
    // without children of its own.
    const QByteArray text = R"({"_description": "d", "GPM_Score": {"display_name": "GPM", "_description": "g",
        "Sub": {"display_name": "Sub", "Deeper": {"tool_tip": "deep", "Leaf": {}}}, "count": 2}})";
    const auto metadata = readSection<StatMetaData>(text);
    const MetaDetail *gpm = metadata.details.value(u"gpm_score");
    ASSERT_TRUE(gpm);
    EXPECT_EQ(gpm->toolTip, "g");
    ASSERT_TRUE(gpm->children);
    const MetaDetail *deeper = gpm->children->value(u"sub")->children->value(u"deeper");
    ASSERT_TRUE(deeper);
    EXPECT_EQ(deeper->toolTip, "deep");
    ASSERT_TRUE(deeper->children);
    // A detail without children leaves the optional unset instead of holding an empty map.
    EXPECT_EQ(deeper->children->value(u"leaf")->children, std::nullopt) << "no child: no map";
    EXPECT_EQ(readWritten(metadata), metadata) << metadata.toJson().toJson().constData();
}

TEST(StatMetaData, TextsOfAnotherTypeFailTheRead)
{
    // A member that is not an object is skipped, but inside a detail the texts are strict. The
    // third case fails although a usable _description stands beside the boolean: the fallback is
    // for an absent or null tool tip, not for one of the wrong type. The last case shows that an
    // error in a child fails the whole read.
    const QByteArray failing[] = {
        R"({"_description": 3})",
        R"({"x": {"display_name": 1}})",
        R"({"x": {"tool_tip": true, "_description": "fine"}})",
        R"({"x": {"_description": []}})",
        R"({"x": {"y": {"tool_tip": {}}}})",
    };
    for (const QByteArray &text : failing)
        EXPECT_THROW(readSection<StatMetaData>(text), JsonTypeError) << text.constData();
    // The description is not the chosen tip when there is a tool tip.
    EXPECT_EQ(readSection<MetaDetail>(R"({"tool_tip": "t", "_description": 5})").toolTip, "t");
}

TEST(BuybackReadiness, TheEmptyMarkerReadsAsTheEmptyBlock)
{
    // The marker wins over the other members: total_deaths is 4 in the text, yet the block equals
    // one read from {}.
    const auto marked = readSection<BuybackReadiness>(R"({"Empty": "x", "total_deaths": 4})");
    EXPECT_EQ(marked, readSection<BuybackReadiness>("{}"));
    EXPECT_EQ(marked, BuybackReadiness::empty());
    // Comparing addresses checks that both calls hand out the same object and not a fresh one each
    // time.
    EXPECT_EQ(&BuybackReadiness::empty(), &BuybackReadiness::empty());
    // The empty block is written in full with zeros and an empty list, without the Empty marker.
    EXPECT_EQ(phaseJsonText(BuybackReadiness::empty().toJson()),
              R"({"total_deaths":0,"buyback_status":{"had_buyback":0,"used_buyback":0},"death_logs":[]})");
}

TEST(BuybackReadiness, ReadsAndWritesEveryKey)
{
    // The keys stand in another order than the written form, and the fractions are there to be
    // cut: 612.9 becomes 612 and 2.5 becomes 2.
    const auto block = readSection<BuybackReadiness>(R"({"death_logs": [
            {"death_time": 612.9, "had_buyback": "YES", "used_buyback": 0, "buyback_time": "12:30"},
            {"death_time": 1800}],
        "buyback_status": {"used_buyback": 1, "had_buyback": 2.5}, "total_deaths": 3})");
    EXPECT_EQ(block.totalDeaths, 3);
    EXPECT_EQ(block.hadBuyback, 2);
    EXPECT_EQ(block.usedBuyback, 1);
    // The checks below index the list, so a wrong size has to end the test here.
    ASSERT_EQ(block.deathLogs.size(), 2);
    EXPECT_EQ(block.deathLogs[0].deathTime, 612);
    EXPECT_TRUE(block.deathLogs[0].hadBuyback);
    EXPECT_EQ(block.deathLogs[0].buybackTime, "12:30");
    EXPECT_EQ(block.deathLogs[1].buybackTime, std::nullopt);
    // Output order is fixed whatever the source order was. The second log had only a death time,
    // yet its flags are written as false and its unset buyback time as null, so each log has the
    // same four keys.
    EXPECT_EQ(phaseJsonText(block.toJson()),
              R"({"total_deaths":3,"buyback_status":{"had_buyback":2,"used_buyback":1},"death_logs":[)"
              R"({"death_time":612,"had_buyback":true,"used_buyback":false,"buyback_time":"12:30"},)"
              R"({"death_time":1800,"had_buyback":false,"used_buyback":false,"buyback_time":null}]})");
    EXPECT_EQ(readWritten(block), block);
}

TEST(BuybackReadiness, DeathLogFlagsAreReadTolerantly)
{
    struct Case {
        QByteArray literal;
        bool expected;
    };
    // true, 1 and "yes" in either case tried here set the flag; "maybe" and null give false
    // without failing. The counters in buyback_status share the name had_buyback but refuse a
    // boolean.
    const Case cases[] = {
        {"true", true}, {"1", true}, {"\"yes\"", true}, {"\"YES\"", true},
        {"false", false}, {"0", false}, {"\"no\"", false}, {"\"maybe\"", false}, {"null", false},
    };
    for (const Case &c : cases) {
        // Both flags take the same literal, so each case covers the two members at once.
        const auto log = readSection<DeathLog>("{\"had_buyback\": " + c.literal + ", \"used_buyback\": " + c.literal + "}");
        EXPECT_EQ(log.hadBuyback, c.expected) << c.literal.constData();
        EXPECT_EQ(log.usedBuyback, c.expected) << c.literal.constData();
    }
}

TEST(BuybackReadiness, WrongTypesFailTheRead)
{
    // A null list is allowed, as the last check of this test shows, but a null element in it is
    // refused. Even an empty object does not pass for the list of logs.
    const QByteArray failing[] = {
        R"({"total_deaths": "3"})",
        R"({"buyback_status": "none"})",
        R"({"buyback_status": {"had_buyback": true}})",
        R"({"death_logs": {}})",
        R"({"death_logs": [3]})",
        R"({"death_logs": [null]})",
        R"({"death_logs": [{"death_time": "1"}]})",
        R"({"death_logs": [{"buyback_time": 5}]})",
    };
    for (const QByteArray &text : failing)
        EXPECT_THROW(readSection<BuybackReadiness>(text), JsonTypeError) << text.constData();
    EXPECT_EQ(readSection<BuybackReadiness>(R"({"buyback_status": null, "death_logs": null})"), BuybackReadiness());
}

TEST(LevelAtTen, MissingKeysTakeTheirDefaultsAndAllAreWritten)
{
    // Only one key is given, so the other two show their defaults, 0 and the empty text; 7.8 is
    // cut to 7.
    const auto level = readSection<LevelAtTen>(R"({"level_gained": 7.8})");
    EXPECT_EQ(level.levelGained, 7);
    EXPECT_EQ(level.currentXp, 0);
    EXPECT_EQ(level.xpProgressToNextLevel, "");
    EXPECT_EQ(phaseJsonText(level.toJson()), R"({"level_gained":7,"current_xp":0,"xp_progress_to_next_level":""})");

    const auto full = readSection<LevelAtTen>(R"({"level_gained": 8, "current_xp": 4400, "xp_progress_to_next_level": "60%"})");
    EXPECT_EQ(readWritten(full), full);
    // A number is not turned into text, and on the next line text is not turned into a number.
    EXPECT_THROW(readSection<LevelAtTen>(R"({"xp_progress_to_next_level": 60})"), JsonTypeError);
    EXPECT_THROW(readSection<LevelAtTen>(R"({"current_xp": "4400"})"), JsonTypeError);
}

namespace {

// A role class with one row of each kind, to show how the table drives reading and writing.
struct Nest {
    qint64 n = 0;
    // A missing n gives 0, so any object makes a valid Nest, even an empty one; an n of the wrong
    // type still throws from _toInt.
    static Nest fromJson(const QJsonObject &json) { return {pga::_toInt(json, "n").value_or(0)}; }
    // n is written even when it is 0, which is why a nest read from {} comes back as {"n":0}.
    OrderedJsonObject toJson() const { return OrderedJsonObject().insert("n", QJsonValue(n)); }
    friend bool operator==(const Nest &, const Nest &) = default;
};

// The scalar and nest members are optional so that an absent key stays apart from a zero. A member
// added here joins the defaulted comparison by itself, but it is read and written only once it
// also has a row in kTableFields.
struct TableStats final : PhaseStats {
    std::optional<QString> laneResult;
    std::optional<qint64> count;
    std::optional<double> share010;
    std::optional<double> share30Plus;
    std::optional<qint64> inner;
    std::optional<qint64> other;
    std::optional<Nest> strictNest;
    std::optional<Nest> looseNest;
    std::optional<Nest> anyNest;
    // These two are not optional: an empty map or array itself stands for absent and is left out
    // of the output.
    QJsonObject raw;
    QJsonArray times;

    // Reading may go without a phase, which leaves the phase-bound rows unread; writing needs one.
    static TableStats fromJson(const QJsonObject &json, std::optional<MatchPhase> phase);
    OrderedJsonObject toJson(MatchPhase phase) const override;
    bool equals(const PhaseStats &other) const override { return sameStats(*this, other); }
    friend bool operator==(const TableStats &, const TableStats &) = default;
};

// Row order is the order of the written keys. Two rows may share a key: the "share" rows are told
// apart by their phase, and the "group" rows name inner keys that are gathered into one object.
constexpr pga::StatField<TableStats> kTableFields[] = {
    pga::text<&TableStats::laneResult>("lane_result"),
    pga::integer<&TableStats::count>("count"),
    pga::real<&TableStats::share010>("share", MatchPhase::Minutes0To10),
    pga::real<&TableStats::share30Plus>("share", MatchPhase::Minutes30Plus),
    pga::integerIn<&TableStats::inner>("group", "inner"),
    pga::integerIn<&TableStats::other>("group", "other"),
    pga::object<&TableStats::strictNest>("strict"),
    pga::objectOrNull<&TableStats::looseNest>("loose"),
    pga::anyAsObject<&TableStats::anyNest>("any"),
    pga::map<&TableStats::raw>("raw"),
    pga::array<&TableStats::times>("times"),
};

TableStats TableStats::fromJson(const QJsonObject &json, std::optional<MatchPhase> phase)
{
    return pga::readStatFields<TableStats>(kTableFields, json, phase);
}

OrderedJsonObject TableStats::toJson(MatchPhase phase) const
{
    return pga::writeStatFields(*this, kTableFields, phase);
}

TableStats readTable(const QByteArray &text, std::optional<MatchPhase> phase)
{
    return TableStats::fromJson(QJsonDocument::fromJson(text).object(), phase);
}

} // namespace

TEST(PhaseStatTable, APhaseBoundRowIsReadAndWrittenOnlyInItsPhase)
{
    const QByteArray text = R"({"share": 12, "count": 4.5})";
    struct Case {
        std::optional<MatchPhase> phase;
        std::optional<double> share010;
        std::optional<double> share30Plus;
        QString written;
    };
    // The one key "share" lands in a different member by phase: share010 in the first, share30Plus
    // in the last, and neither in the middle phase or without a phase. Integer rows cut 4.5 to 4,
    // while real rows write 12 as 12.0.
    const Case cases[] = {
        {MatchPhase::Minutes0To10, 12.0, std::nullopt, R"({"count":4,"share":12.0})"},
        {MatchPhase::Minutes10To30, std::nullopt, std::nullopt, R"({"count":4})"},
        {MatchPhase::Minutes30Plus, std::nullopt, 12.0, R"({"count":4,"share":12.0})"},
        {std::nullopt, std::nullopt, std::nullopt, R"({"count":4})"},
    };
    for (const Case &c : cases) {
        const TableStats stats = readTable(text, c.phase);
        EXPECT_EQ(stats.count, 4);
        EXPECT_EQ(stats.share010, c.share010);
        EXPECT_EQ(stats.share30Plus, c.share30Plus);
        // toJson needs a phase, so the case without one uses the middle phase, to which no row is
        // bound.
        EXPECT_EQ(phaseJsonText(stats.toJson(c.phase.value_or(MatchPhase::Minutes10To30))), c.written);
    }
    // A bound key of another phase is not looked at, whatever its type.
    EXPECT_NO_THROW(readTable(R"({"share": "x"})", MatchPhase::Minutes10To30));
    EXPECT_THROW(readTable(R"({"share": "x"})", MatchPhase::Minutes0To10), JsonTypeError);
}

TEST(PhaseStatTable, AnObjectMemberIsWrittenOnlyWithTheFieldsThatAreSet)
{
    EXPECT_EQ(phaseJsonText(readTable(R"({"group": {"other": 2}})", std::nullopt).toJson(MatchPhase::Minutes0To10)),
              R"({"group":{"other":2}})");
    // Inner keys follow the rows as well: "other" comes first in the text but "inner" is written
    // first, and count moves ahead of the group.
    EXPECT_EQ(phaseJsonText(readTable(R"({"group": {"other": 2, "inner": 1}, "count": 3})", std::nullopt)
                          .toJson(MatchPhase::Minutes0To10)),
              R"({"count":3,"group":{"inner":1,"other":2}})");
    // With no inner field set the whole group is left out, so an empty object and null leave no
    // trace in the output.
    EXPECT_EQ(phaseJsonText(readTable(R"({"group": {}})", std::nullopt).toJson(MatchPhase::Minutes0To10)), "{}");
    EXPECT_EQ(phaseJsonText(readTable(R"({"group": null})", std::nullopt).toJson(MatchPhase::Minutes0To10)), "{}");
    EXPECT_THROW(readTable(R"({"group": [1]})", std::nullopt), JsonTypeError);
    EXPECT_THROW(readTable(R"({"group": {"inner": "1"}})", std::nullopt), JsonTypeError);
}

TEST(PhaseStatTable, EachKindReadsAndWritesItsOwnWay)
{
    struct Case {
        QByteArray text;
        QString written; // "fail": the read fails
    };
    // The three nest kinds differ on a wrong type: "strict" throws, "loose" stays unset, and "any"
    // builds a Nest as if from an empty object, staying unset only for null. The raw map comes
    // back with a before b because QJsonObject sorts its keys. The times array keeps mixed
    // elements and nulls as they are, but an object in its place is refused.
    const Case cases[] = {
        {R"({"lane_result": "won"})", R"({"lane_result":"won"})"},
        {R"({"lane_result": 1})", kReaderRefused},
        {R"({"strict": {"n": 2}})", R"({"strict":{"n":2}})"},
        {R"({"strict": "x"})", kReaderRefused},
        {R"({"loose": {}})", R"({"loose":{"n":0}})"},
        {R"({"loose": [1]})", "{}"},
        {R"({"any": "x"})", R"({"any":{"n":0}})"},
        {R"({"any": null})", "{}"},
        {R"({"raw": {"b": 1, "a": {"c": 2.5}}})", R"({"raw":{"a":{"c":2.5},"b":1}})"},
        {R"({"raw": {"Empty": true}})", "{}"},
        {R"({"raw": 3})", "{}"},
        {R"({"times": [61, "x", null]})", R"({"times":[61,"x",null]})"},
        {R"({"times": []})", "{}"},
        {R"({"times": {}})", kReaderRefused},
    };
    for (const Case &c : cases) {
        // Either surprise is caught: a read that should have failed does not match "fail" in the
        // text comparison, and a read that should have passed is reported in the handler.
        try {
            const TableStats stats = readTable(c.text, MatchPhase::Minutes0To10);
            EXPECT_EQ(phaseJsonText(stats.toJson(MatchPhase::Minutes0To10)), c.written) << c.text.constData();
            // The written text is read again, so a value must survive its own output even where
            // that differs from the source, as with "loose" set to {}.
            const TableStats back = readTable(stats.toJson(MatchPhase::Minutes0To10).toJson(), MatchPhase::Minutes0To10);
            EXPECT_TRUE(back.equals(stats)) << c.text.constData();
        } catch (const JsonTypeError &) {
            EXPECT_EQ(kReaderRefused, c.written) << c.text.constData();
        }
    }
}
