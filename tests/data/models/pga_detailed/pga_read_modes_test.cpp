/*
 * Checks how the readers in namespace pga treat each kind of JSON value, and how JsonNumber and
 * the match phase keys behave. A literal is wrapped in an object under "v", parsed into a
 * QJsonObject and a JsonOrderIndex, and passed to a reader. The main table turns results into
 * text, so that readers with different return types share one loop and a JsonTypeError is just
 * another expected cell. The later tests call the readers directly, for fallbacks, the error
 * message and Steam ids.
 */
#include "data/models/pga_detailed/pga_read_modes.h"

#include "core/utils/json_errors.h"
#include "core/utils/ordered_json.h"
#include "data/models/pga_detailed/match_phase.h"

#include <QJsonDocument>
#include <QLocale>

#include <functional>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

// The member "v" of {"v": <literal>}, decoded, with its order index; no literal: an empty object.
struct ModeInput {
    QJsonObject json;
    JsonOrderIndex order;
};

// Both members must come from the same text: the index is what lets a reader tell 3.0 from 3.
ModeInput modeInput(const QByteArray &literal)
{
    // A null QByteArray stands for a missing key and the literal "null" for a key holding null, so
    // isNull() must be asked here, not isEmpty().
    const QByteArray text = literal.isNull() ? QByteArray("{}") : "{\"v\": " + literal + "}";
    return {QJsonDocument::fromJson(text).object(), JsonOrderIndex::fromJson(text)};
}

// No sample literal reads as this text, so a refusal cannot be mistaken for a value.
const QString kRefused = QStringLiteral("fail");

// A mode's result as text, or "fail" when it refused the value.
using ReadMode = std::function<QString(const ModeInput &)>;

// Only JsonTypeError counts as a refusal; any other exception passes through and fails the test.
QString runMode(const ReadMode &mode, const ModeInput &m)
{
    try {
        return mode(m);
    } catch (const JsonTypeError &) {
        return kRefused;
    }
}

QString shortestText(double value)
{
    // The shortest form uses the fewest digits that read back to the same double: -2.7 stays
    // "-2.7", and 1e20 becomes "1e+20".
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString compactText(const QJsonObject &object)
{
    // QJsonObject holds its keys sorted, so {"b": 1, "a": 2} comes out as {"a":2,"b":1}.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

TEST(PgaReadModes, EachModeAgainstEveryKindOfValue)
{
    // The index of a lambda is its column in Case::expected, so both must change together.
    const ReadMode modes[] = {
        [](const ModeInput &m) { return QString::number(pga::readInt(m.json, "v")); },
        [](const ModeInput &m) { return shortestText(pga::readReal(m.json, "v")); },
        [](const ModeInput &m) {
            // The prefix shows the form beside the value: 3 gives "int 3" and 3.0 gives "real 3".
            const JsonNumber n = pga::readNumber(m.json, "v", m.order);
            return (n.isInteger() ? "int " + QString::number(n.toInteger())
                                  : "real " + shortestText(n.toDouble()));
        },
        [](const ModeInput &m) { return pga::readText(m.json, "v"); },
        [](const ModeInput &m) { return compactText(pga::readObject(m.json, "v")); },
        [](const ModeInput &m) { return QString(pga::readBool(m.json, "v") ? "true" : "false"); },
        [](const ModeInput &m) { return shortestText(pga::lenientReal(m.json.value("v"))); },
        [](const ModeInput &m) { return pga::readAnyText(m.json, "v", m.order); },
        [](const ModeInput &m) {
            const auto object = pga::objectOrNothing(m.json.value("v"));
            return object ? compactText(*object) : QStringLiteral("none");
        },
    };
    struct Case {
        QByteArray literal; // null: the key is missing
        // strict integer, real, number, text, object; tolerant boolean; lenient real; any-value
        // text; object or nothing
        QStringList expected;
    };
    const QString F = kRefused;
    // -2.7 is cut towards zero to -2, while 1e20 exceeds 64 bits and is refused as an integer.
    // 12345678901234567 lies above 2^53, so reading it as a double gives ...568 and only the
    // integer and text paths keep ...567.
    const Case cases[] = {
        {QByteArray(), {"0", "0", "int 0", "", "{}", "false", "0", "", "none"}},
        {"null", {"0", "0", "int 0", "", "{}", "false", "0", "", "none"}},
        {"3", {"3", "3", "int 3", F, F, "true", "3", "3", "none"}},
        {"0", {"0", "0", "int 0", F, F, "false", "0", "0", "none"}},
        {"3.0", {"3", "3", "real 3", F, F, "true", "3", "3.0", "none"}},
        {"-2.7", {"-2", "-2.7", "real -2.7", F, F, "true", "-2.7", "-2.7", "none"}},
        {"1e20", {F, "1e+20", "real 1e+20", F, F, "true", "1e+20", "100000000000000000000.0", "none"}},
        {"12345678901234567",
         {"12345678901234567", "12345678901234568", "int 12345678901234567", F, F, "true",
          "12345678901234568", "12345678901234567", "none"}},
        {"\"12.5\"", {F, F, F, "12.5", F, "false", "12.5", "12.5", "none"}},
        {"\" yes \"", {F, F, F, " yes ", F, "true", "0", " yes ", "none"}},
        {"\"\"", {F, F, F, "", F, "false", "0", "", "none"}},
        {"true", {F, F, F, F, F, "true", "0", "true", "none"}},
        {"false", {F, F, F, F, F, "false", "0", "false", "none"}},
        {"[1, \"a\"]", {F, F, F, F, F, "false", "0", "[1,\"a\"]", "none"}},
        {"{\"b\": 1, \"a\": 2}",
         {F, F, F, F, "{\"a\":2,\"b\":1}", "false", "0", "{\"a\":2,\"b\":1}", "{\"a\":2,\"b\":1}"}},
    };
    for (const Case &c : cases) {
        const ModeInput m = modeInput(c.literal);
        // This guards the indexing below: a row with too few texts would be read past its end.
        ASSERT_EQ(c.expected.size(), qsizetype(std::size(modes)));
        for (size_t i = 0; i < std::size(modes); ++i)
            EXPECT_EQ(runMode(modes[i], m), c.expected[qsizetype(i)])
                << (c.literal.isNull() ? "missing" : c.literal.constData()) << ", mode " << i;
    }
}

TEST(PgaReadModes, TheFallbackStandsForMissingAndNull)
{
    const ModeInput missing = modeInput(QByteArray());
    EXPECT_EQ(pga::readInt(missing.json, "v", 1), 1);
    EXPECT_EQ(pga::readReal(modeInput("null").json, "v", 2.5), 2.5);
    EXPECT_EQ(pga::readText(missing.json, "v", "x"), "x");
    // For a boolean the fallback also covers a text that is not recognised, so "maybe" gives the
    // true passed here.
    EXPECT_TRUE(pga::readBool(modeInput("\"maybe\"").json, "v", true));
    EXPECT_EQ(pga::readNumber(missing.json, "v", missing.order, JsonNumber::real(1.5)),
              JsonNumber::real(1.5));
    EXPECT_EQ(pga::readAnyText(modeInput("null").json, "v", {}, "d"), "d");
}

TEST(PgaReadModes, AFailedReadNamesItsKey)
{
    try {
        pga::readInt(QJsonObject{{"match_id", "12"}}, "match_id");
        // Reached only if readInt returns; the catch is the passing path.
        FAIL() << "a text was read as an integer";
    } catch (const JsonTypeError &error) {
        EXPECT_TRUE(error.message().contains("\"match_id\"")) << error.message().toStdString();
    }
}

TEST(PgaReadModes, SteamIdIsAnExactDecimalInteger)
{
    struct Case {
        QByteArray literal;
        qint64 expected;
    };
    // 76561198012345678 is above 2^53, and the nearest double is ...680, so the digits must be
    // read as an integer. Text is trimmed first, and whatever is not a decimal 64-bit integer
    // gives 0 without throwing, even 7.0.
    const Case cases[] = {
        {"\"76561198012345678\"", 76561198012345678},
        {"76561198012345678", 76561198012345678},
        {"\" -42 \"", -42},
        {"1.5", 0},
        {"7.0", 0},
        {"\"abc\"", 0},
        {"\"0x1F\"", 0},
        {"99999999999999999999", 0},
        {"true", 0},
        {"null", 0},
        {QByteArray(), 0},
    };
    for (const Case &c : cases) {
        const ModeInput m = modeInput(c.literal);
        EXPECT_EQ(pga::readSteamId(m.json, "v", m.order), c.expected) << c.literal.constData();
    }
}

TEST(JsonNumber, KeepsTheFormItWasSentIn)
{
    const QByteArray text = R"({"i": 3, "r": 2.5, "w": 3.0, "big": 12345678901234567, "s": "3"})";
    const QJsonObject json = QJsonDocument::fromJson(text).object();
    const JsonOrderIndex order = JsonOrderIndex::fromJson(text);

    OrderedJsonObject written;
    // The index answers for each key, so "w" is written as 3.0 again; the text "3" becomes 0 and
    // does not throw.
    for (const QString &key : QStringList{"i", "r", "w", "big", "s"})
        JsonNumber::fromJson(json.value(key), order.isReal(key)).writeTo(written, key);
    EXPECT_EQ(written.toJson(), R"({"i":3,"r":2.5,"w":3.0,"big":12345678901234567,"s":0})");

    EXPECT_EQ(JsonNumber::fromJson(json.value("w"), order.isReal(u"w")), JsonNumber::real(3));
    // Equality compares the form as well as the value.
    EXPECT_NE(JsonNumber::integer(3), JsonNumber::real(3));
    EXPECT_EQ(JsonNumber::real(-2.9).toInteger(), -2);
    // A double outside the 64-bit range gives 0, while -2.9 above is merely cut to -2.
    EXPECT_EQ(JsonNumber::real(1e30).toInteger(), 0);
    EXPECT_EQ(JsonNumber::integer(7).toDouble(), 7.0);
    // Without an index, Qt's own kinds decide.
    EXPECT_TRUE(JsonNumber::fromJson(QJsonValue(2.5)).toDouble() == 2.5 &&
                !JsonNumber::fromJson(2.5).isInteger());
    EXPECT_TRUE(JsonNumber::fromJson(QJsonValue(qint64(4))).isInteger());
}

TEST(MatchPhase, EachPhaseHasThreeSpellings)
{
    struct Case {
        MatchPhase phase;
        QString ai, stats, suffix;
    };
    const Case cases[] = {
        {MatchPhase::Minutes0To10, "0_10_min", "0-10_min", "_0_10"},
        {MatchPhase::Minutes10To30, "10_30_min", "10-30_min", "_10_30"},
        {MatchPhase::Minutes30Plus, "30_plus_min", "30+_min", "_30_plus"},
    };
    // The rows are compared with kMatchPhases by index, so they must stand in its order and match
    // its size.
    ASSERT_EQ(std::size(cases), kMatchPhases.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        EXPECT_EQ(kMatchPhases[i], c.phase);
        EXPECT_EQ(aiPhaseKey(c.phase), c.ai);
        EXPECT_EQ(phaseStatsKey(c.phase), c.stats);
        EXPECT_EQ(phaseKeySuffix(c.phase), c.suffix);
        EXPECT_EQ(phaseFromAiKey(c.ai), c.phase);
        EXPECT_EQ(phaseFromStatsKey(c.stats), c.phase);
        // The two spellings must not be interchangeable: "0-10_min" is no AI key and "0_10_min" no
        // stats key.
        EXPECT_EQ(phaseFromAiKey(c.stats), std::nullopt);
        EXPECT_EQ(phaseFromStatsKey(c.ai), std::nullopt);
    }
    EXPECT_EQ(phaseFromAiKey(u"0_10_MIN"), std::nullopt);
}
