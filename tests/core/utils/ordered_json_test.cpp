#include "core/utils/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace kestrevan;

TEST(OrderedJson, WritesMembersInInsertionOrder)
{
    OrderedJsonObject inner;
    inner.insert("z", 1).insert("a", QJsonArray{1, "two", QJsonValue::Null});
    OrderedJsonArray list;
    list.append(OrderedJsonObject().insert("y", true).insert("b", false)).append(2.5);
    OrderedJsonObject root;
    root.insert("version", "1.0").insert("inner", inner).insert("list", list).insert("quote", "a\"b\n");
    root.insert("version", "2.0"); // replaced in place

    EXPECT_EQ(root.toJson(),
              R"({"version":"2.0","inner":{"z":1,"a":[1,"two",null]},"list":[{"y":true,"b":false},2.5],"quote":"a\"b\n"})");
    EXPECT_EQ(root.keys(), QStringList({"version", "inner", "list", "quote"}));

    // The indented form parses back to the same data.
    const QJsonDocument reparsed = QJsonDocument::fromJson(root.toJson(QJsonDocument::Indented));
    EXPECT_EQ(reparsed.object(), root.toJsonObject());
    EXPECT_TRUE(root.toJson(QJsonDocument::Indented).startsWith("{\n    \"version\": \"2.0\",\n"));
}

TEST(OrderedJson, ReadsTopLevelKeysInDocumentOrder)
{
    const QByteArray json = R"( { "10": {"name": "x", "nested": {"2": [1, "}", {"q": "\""}]}},
                                  "2": null, "b\u00e9": "s,t", "1": -1.5e3, "2": true } )";
    EXPECT_EQ(jsonObjectKeysInOrder(json), QStringList({"10", "2", "b\u00e9", "1"}));
    EXPECT_TRUE(jsonObjectKeysInOrder("[1, 2]").isEmpty());
    EXPECT_TRUE(jsonObjectKeysInOrder("{\"a\": ").isEmpty());
    EXPECT_TRUE(jsonObjectKeysInOrder("{}").isEmpty());
}

TEST(OrderedJson, DecimalsAlwaysKeepAFractionPart)
{
    struct Case {
        JsonDecimal decimal;
        QByteArray text;
    };
    const Case cases[] = {
        {JsonDecimal::fixed(12, 1), "12.0"},
        {JsonDecimal::fixed(2.25, 1), "2.3"}, // halves away from zero
        {JsonDecimal::fixed(-2.25, 1), "-2.3"},
        {JsonDecimal::fixed(-0.04, 1), "0.0"}, // never "-0.0"
        {JsonDecimal::fixed(0.5, 3), "0.500"},
        {JsonDecimal::fixed(1234567.891, 0), "1234568.0"},
        {JsonDecimal::shortest(12), "12.0"},
        {JsonDecimal::shortest(0.125), "0.125"},
        {JsonDecimal::shortest(2400.75), "2400.75"},
        {JsonDecimal::shortest(0.1 + 0.2), "0.30000000000000004"},
        {JsonDecimal::shortest(1e-7), "0.0000001"},
        {JsonDecimal::shortest(1e22), "1e+22"},
        {JsonDecimal::shortest(std::nan("")), "null"},
        {JsonDecimal::fixed(std::numeric_limits<double>::infinity(), 1), "null"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.decimal.text().toStdString(), c.text.toStdString());

    OrderedJsonArray list;
    list.append(JsonDecimal::fixed(0.25, 1)).append(3);
    OrderedJsonObject root;
    root.insert("rss_mb", JsonDecimal::fixed(212.0, 1)).insert("list", list);
    EXPECT_EQ(root.toJson(), R"({"rss_mb":212.0,"list":[0.3,3]})");
    // Read back as plain JSON the decimals are doubles.
    EXPECT_EQ(root.value("rss_mb"), QJsonValue(212.0));
    EXPECT_EQ(root.value("list"), QJsonValue(QJsonArray{0.3, 3}));
    EXPECT_EQ(root.value("missing"), QJsonValue(QJsonValue::Undefined));
    EXPECT_EQ(root.toJsonObject().value("rss_mb").toDouble(), 212.0);
}

TEST(OrderedJson, PrettyFormIndentsByTwoWithoutAFinalNewline)
{
    OrderedJsonObject inner;
    inner.insert("b", QJsonObject{{"y", 1}, {"x", QJsonArray{}}}).insert("a", OrderedJsonArray());
    OrderedJsonArray items;
    items.append(OrderedJsonObject().insert("n", JsonDecimal::fixed(1, 1))).append(QJsonValue::Null);
    OrderedJsonObject root;
    root.insert("inner", inner).insert("items", items).insert("empty", OrderedJsonObject()).insert("s", "t");

    EXPECT_EQ(root.toPrettyJson().toStdString(), "{\n"
                                                 "  \"inner\": {\n"
                                                 "    \"b\": {\n"
                                                 "      \"x\": [],\n"
                                                 "      \"y\": 1\n"
                                                 "    },\n"
                                                 "    \"a\": []\n"
                                                 "  },\n"
                                                 "  \"items\": [\n"
                                                 "    {\n"
                                                 "      \"n\": 1.0\n"
                                                 "    },\n"
                                                 "    null\n"
                                                 "  ],\n"
                                                 "  \"empty\": {},\n"
                                                 "  \"s\": \"t\"\n"
                                                 "}");
    EXPECT_EQ(OrderedJsonObject().toPrettyJson(), "{}");
}

TEST(OrderedJson, ScalarsAreWrittenAsQtWritesThem)
{
    const QJsonValue values[] = {
        QJsonValue(QStringLiteral("a/b <&>' ~")),
        QJsonValue(QStringLiteral("tab\tquote\"back\\slash")),
        QJsonValue(QStringLiteral("caf\u00e9 \u2192 \u007f")),
        QJsonValue(QString()),
        QJsonValue(qint64(1000000000000000)),
        QJsonValue(qint64(9007199254740993)),
        QJsonValue(-42),
        QJsonValue(1e15),
        QJsonValue(1234567.0),
        QJsonValue(0.1),
        QJsonValue(-0.0),
        QJsonValue(true),
        QJsonValue(QJsonValue::Null),
    };
    for (const QJsonValue &value : values) {
        const QByteArray ours = OrderedJsonObject().insert("k", value).toJson();
        const QByteArray qts = QJsonDocument(QJsonObject{{"k", value}}).toJson(QJsonDocument::Compact);
        EXPECT_EQ(ours.toStdString(), qts.toStdString());
    }
}

TEST(OrderedJson, ObjectsAndListsAreLaidOutAsQtLaysThemOut)
{
    // Keys in sorted order, so Qt's writer and ours agree on the order as well. (Empty containers
    // are the one known difference: ours stay "{}" and "[]" when indented.)
    OrderedJsonObject object;
    object.insert("a", QJsonArray{1, QJsonObject{{"k", "v"}}, QJsonArray{true}})
        .insert("b", OrderedJsonArray().append(OrderedJsonObject().insert("c", 2)).append(QJsonArray{3}))
        .insert("d", OrderedJsonObject().insert("e", QJsonValue::Null));
    const QJsonObject plain = object.toJsonObject();
    OrderedJsonArray list;
    list.append(object).append(QJsonValue("x"));

    for (const auto format : {QJsonDocument::Indented, QJsonDocument::Compact}) {
        EXPECT_EQ(object.toJson(format).toStdString(), QJsonDocument(plain).toJson(format).toStdString());
        EXPECT_EQ(list.toJson(format).toStdString(),
                  QJsonDocument(QJsonArray{plain, "x"}).toJson(format).toStdString());
    }
    EXPECT_EQ(OrderedJsonArray().toJson(), "[]");
    EXPECT_EQ(OrderedJsonArray().append(QJsonObject{}).append(QJsonArray{}).toJson(), "[{},[]]");
}
