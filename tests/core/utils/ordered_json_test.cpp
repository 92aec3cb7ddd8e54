#include "core/utils/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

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
