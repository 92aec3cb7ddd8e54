#include "core/utils/json_readers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>

using namespace kestrevan;

namespace {

// One value decoded from JSON text, so the cases see exactly what the parser hands the models.
QJsonValue decoded(const char *json)
{
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

} // namespace

TEST(JsonReaders, AsIntReadsNumbersAndIntegerTexts)
{
    struct Case {
        const char *json;
        std::optional<qint64> expected;
    };
    const Case cases[] = {
        {"7", 7},
        {"7.9", 7},
        {"-7.9", -7},
        {"\" 12 \"", 12},
        {"\"+12\"", 12},
        {"\"-12\"", -12},
        {"\"0x1F\"", 31},
        {"\"-0x10\"", -16},
        {"\"12.5\"", std::nullopt},
        {"\"3.0\"", std::nullopt},
        {"\"1e3\"", std::nullopt},
        {"\"\"", std::nullopt},
        {"\"0x\"", std::nullopt},
        {"\"12abc\"", std::nullopt},
        {"\"9223372036854775807\"", std::numeric_limits<qint64>::max()},
        {"\"-9223372036854775808\"", std::numeric_limits<qint64>::min()},
        {"\"9223372036854775808\"", std::nullopt},
        {"\"0x8000000000000000\"", std::nullopt},
        {"1e300", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
        {"[1]", std::nullopt},
        {"{\"a\":1}", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(asInt(decoded(c.json)), c.expected) << c.json;
    EXPECT_EQ(asInt(QJsonValue(QJsonValue::Undefined)), std::nullopt);
}

TEST(JsonReaders, LargeIdsStayExactAsNumbersAndAsTexts)
{
    // Above 2^53 a double would round these to a neighbouring id.
    const qint64 steamId = 76561198000000001LL;
    const qint64 matchId = 9007199254740993LL;
    const QJsonObject json = QJsonDocument::fromJson(
                                 R"({"steam_id": 76561198000000001, "match_id": 9007199254740993,
                                     "as_text": "76561198000000001", "max": 9223372036854775807,
                                     "beyond": 9223372036854775808})")
                                 .object();
    EXPECT_EQ(asInt(json["steam_id"]), steamId);
    EXPECT_EQ(asInt(json["match_id"]), matchId);
    EXPECT_EQ(asInt(json["as_text"]), steamId);
    EXPECT_EQ(asInt(json["max"]), std::numeric_limits<qint64>::max());
    EXPECT_EQ(asInt(json["beyond"]), std::nullopt); // past 64 bits the parser only has a double
    EXPECT_EQ(asInt(QJsonValue(steamId)), steamId);
}

TEST(JsonReaders, AsDoubleReadsNumbersAndRealTexts)
{
    struct Case {
        const char *json;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"3", 3.0},
        {"2.5", 2.5},
        {"\"2.5\"", 2.5},
        {"\" 42 \"", 42.0},
        {"\"1e-3\"", 0.001},
        {"\".5\"", 0.5},
        {"\"-4.\"", -4.0},
        {"\"abc\"", std::nullopt},
        {"\"\"", std::nullopt},
        {"\"nan\"", std::nullopt},
        {"\"inf\"", std::nullopt},
        {"\"1e999\"", std::nullopt},
        {"\"0x10\"", std::nullopt},
        {"false", std::nullopt},
        {"null", std::nullopt},
        {"{}", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(asDouble(decoded(c.json)), c.expected) << c.json;
}

TEST(JsonReaders, AsBoolReadsBooleansNumbersAndWords)
{
    struct Case {
        const char *json;
        std::optional<bool> expected;
    };
    const Case cases[] = {
        {"true", true},        {"false", false},       {"0", false},          {"0.0", false},
        {"0.5", true},         {"-2", true},           {"\" YES \"", true},   {"\"True\"", true},
        {"\"1\"", true},       {"\"0\"", false},       {"\"no\"", false},     {"\"FALSE\"", false},
        {"\"maybe\"", std::nullopt}, {"\"\"", std::nullopt}, {"\"2\"", std::nullopt}, {"null", std::nullopt},
        {"[]", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(asBool(decoded(c.json)), c.expected) << c.json;
}
