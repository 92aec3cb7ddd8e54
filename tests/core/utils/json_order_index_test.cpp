#include "core/utils/json_order_index.h"

#include "core/utils/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

const QByteArray kNestedDocument = R"({
    "zeta": {"b": 1, "a": {"y": [1, {"k2": 0, "k1": 2.50}], "x": null}},
    "list": [[{"d": 1, "c": 2}], 3.0, 7, "s"],
    "dup": {"old": 1},
    "alpha": "}\"]",
    "dup": {"n2": 1, "n1": 2}
})";

} // namespace

TEST(JsonOrderIndex, GivesMemberOrderOfEveryNestedObject)
{
    const JsonOrderIndex root = JsonOrderIndex::fromJson(kNestedDocument);
    ASSERT_TRUE(root.isObject());
    EXPECT_EQ(root.keys(), QStringList({"zeta", "list", "dup", "alpha"}));

    const JsonOrderIndex zeta = root.member(u"zeta");
    EXPECT_EQ(zeta.keys(), QStringList({"b", "a"}));
    EXPECT_EQ(zeta.member(u"a").keys(), QStringList({"y", "x"}));
    const JsonOrderIndex y = zeta.member(u"a").member(u"y");
    EXPECT_TRUE(y.isArray());
    EXPECT_TRUE(y.keys().isEmpty());
    EXPECT_EQ(y.at(1).keys(), QStringList({"k2", "k1"}));
    EXPECT_TRUE(y.at(0).isEmpty()); // a scalar has no index of its own

    const JsonOrderIndex list = root.member(u"list");
    EXPECT_EQ(list.at(0).at(0).keys(), QStringList({"d", "c"}));
    EXPECT_TRUE(list.at(9).isEmpty());
    EXPECT_TRUE(root.member(u"missing").isEmpty());
    EXPECT_TRUE(root.member(u"alpha").isEmpty());

    // A repeated name keeps its first place but describes its last value, as Qt decodes it.
    EXPECT_EQ(root.member(u"dup").keys(), QStringList({"n2", "n1"}));
    EXPECT_EQ(QJsonDocument::fromJson(kNestedDocument).object().value("dup").toObject().keys(),
              QStringList({"n1", "n2"}));
}

TEST(JsonOrderIndex, RemembersNumbersWrittenAsReals)
{
    const JsonOrderIndex root = JsonOrderIndex::fromJson(kNestedDocument);
    const JsonOrderIndex list = root.member(u"list");
    EXPECT_TRUE(list.isReal(1));  // 3.0
    EXPECT_FALSE(list.isReal(2)); // 7
    EXPECT_FALSE(list.isReal(3)); // "s"
    EXPECT_TRUE(root.member(u"zeta").member(u"a").member(u"y").at(1).isReal(u"k1"));
    EXPECT_FALSE(root.member(u"zeta").isReal(u"b"));

    const JsonOrderIndex numbers =
        JsonOrderIndex::fromJson(R"({"e": 1e2, "E": -2E-1, "i": -12, "t": true, "s": "1.5"})");
    EXPECT_TRUE(numbers.isReal(u"e"));
    EXPECT_TRUE(numbers.isReal(u"E"));
    EXPECT_FALSE(numbers.isReal(u"i"));
    EXPECT_FALSE(numbers.isReal(u"t"));
    EXPECT_FALSE(numbers.isReal(u"s"));
    EXPECT_FALSE(numbers.isReal(u"absent"));
}

TEST(JsonOrderIndex, DecodesEscapedNames)
{
    const JsonOrderIndex index =
        JsonOrderIndex::fromJson(R"({"b\u00e9": 1, "q\"\\\/": 2, "\ud83d\ude00\n": 3, "plain": 4, "é": 5})");
    EXPECT_EQ(index.keys(),
              QStringList({u"b\u00e9"_qs, u"q\"\\/"_qs, u"\U0001F600\n"_qs, "plain", u"\u00e9"_qs}));
}

TEST(JsonOrderIndex, TextThatIsNotAContainerGivesAnEmptyIndex)
{
    const QByteArray cases[] = {"",          "  ",    "12",    "\"text\"",   "{\"a\": ",
                                "{\"a\" 1}", "[1, 2", "{} {}", "{\"a\":1,}", "{\"a\": [1, ]]}"};
    for (const QByteArray &text : cases) {
        const JsonOrderIndex index = JsonOrderIndex::fromJson(text);
        EXPECT_TRUE(index.isEmpty()) << text.constData();
        EXPECT_TRUE(index.keys().isEmpty()) << text.constData();
        EXPECT_FALSE(index.isReal(u"a")) << text.constData();
    }
    EXPECT_TRUE(JsonOrderIndex::fromJson(" [] ").isArray());
    EXPECT_TRUE(JsonOrderIndex::fromJson(QByteArray(1024, '[') + QByteArray(1024, ']')).isArray());
    EXPECT_TRUE(JsonOrderIndex::fromJson(QByteArray(1025, '[') + QByteArray(1025, ']')).isEmpty());
    EXPECT_TRUE(JsonOrderIndex::fromJson(QByteArray(200000, '[')).isEmpty()); // no deep recursion
}

TEST(JsonOrderIndex, OrderedKeysKeepEveryKeyOfTheDecodedObject)
{
    const JsonOrderIndex index = JsonOrderIndex::fromJson(R"({"c": 1, "a": 2, "gone": 3})");
    const QJsonObject object{{"a", 2}, {"c", 1}, {"z", 0}, {"b", 0}};
    EXPECT_EQ(index.orderedKeys(object), QStringList({"c", "a", "b", "z"}));
    EXPECT_EQ(JsonOrderIndex().orderedKeys(object), QStringList({"a", "b", "c", "z"}));
}

TEST(JsonOrderIndex, ManyMembersWithRepeatedNames)
{
    QByteArray text = "{";
    QStringList expected;
    for (int i = 40; i > 0; --i) {
        text += "\"k" + QByteArray::number(i) + "\": " + QByteArray::number(i) + ",";
        expected.append("k" + QString::number(i));
    }
    text += "\"k3\": {\"inner\": 1}, \"k40\": 2.5}";
    const JsonOrderIndex index = JsonOrderIndex::fromJson(text);
    EXPECT_EQ(index.keys(), expected);
    EXPECT_EQ(index.member(u"k3").keys(), QStringList({"inner"}));
    EXPECT_TRUE(index.isReal(u"k40"));
    EXPECT_FALSE(index.isReal(u"k39"));
}

TEST(JsonOrderIndex, OrderedConversionWritesTheValueAsSent)
{
    const QByteArray sent =
        R"({"z":{"b":[1,{"q":2,"p":[[{"y":1,"x":2}]]}],"a":3.0},"id":12345678901234567,)"
        R"("neg":-98765432109876543,"r":2.5,"e":1e2,"big":1e300,"s":"t\u00e9\"","n":null,"f":false,"m":[]})";
    const QJsonObject decoded = QJsonDocument::fromJson(sent).object();
    const OrderedJsonObject ordered = toOrderedJson(decoded, JsonOrderIndex::fromJson(sent));

    EXPECT_EQ(ordered.toJson(),
              R"({"z":{"b":[1,{"q":2,"p":[[{"y":1,"x":2}]]}],"a":3.0},"id":12345678901234567,)"
              R"("neg":-98765432109876543,"r":2.5,"e":100.0,"big":1e+300,"s":"t)"
              "\xc3\xa9"
              R"(\"","n":null,"f":false,"m":[]})");
    // The 17-digit integers never passed through a double.
    const QJsonObject reread = QJsonDocument::fromJson(ordered.toJson()).object();
    EXPECT_EQ(reread.value("id").toInteger(), 12345678901234567);
    EXPECT_EQ(reread.value("neg").toInteger(), -98765432109876543);
    EXPECT_EQ(reread, decoded);

    const QJsonArray list = QJsonDocument::fromJson(R"([{"b":1,"a":2.0},[3]])").array();
    EXPECT_EQ(toOrderedJson(list, JsonOrderIndex::fromJson(R"([{"b":1,"a":2.0},[3]])")).toJson(),
              R"([{"b":1,"a":2.0},[3]])");
}

TEST(JsonOrderIndex, OrderedConversionWithoutAnIndexKeepsEveryMember)
{
    const QJsonObject decoded = QJsonDocument::fromJson(R"({"b":{"d":1,"c":0.5},"a":[1,2]})").object();
    EXPECT_EQ(toOrderedJson(decoded, JsonOrderIndex()).toJson(), R"({"a":[1,2],"b":{"c":0.5,"d":1}})");

    // Members the index does not know (a value changed after decoding) follow the known ones.
    QJsonObject changed = decoded;
    changed.insert("new", 1);
    changed.remove("a");
    EXPECT_EQ(toOrderedJson(changed, JsonOrderIndex::fromJson(R"({"b":{"d":1,"c":0.5},"a":[1,2]})")).toJson(),
              R"({"b":{"d":1,"c":0.5},"new":1})");
}
