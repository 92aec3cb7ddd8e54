#include "core/utils/ordered_json.h"
#include "core/utils/raw_json_value.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

TEST(RawJsonValue, WritesBackWhatWasSentAndSharesItsPayload)
{
    const QByteArray text =
        R"({"id": 76561198012345678, "real": 3.0, "obj": {"z": 1, "a": [2.50, {"y": 1, "b": 2}]}, "none": null})";
    const QJsonObject json = QJsonDocument::fromJson(text).object();
    const JsonOrderIndex order = JsonOrderIndex::fromJson(text);

    const RawJsonValue id = RawJsonValue::member(json, "id", order);
    EXPECT_EQ(id.toJson(), "76561198012345678") << "never through a double";
    EXPECT_EQ(RawJsonValue::member(json, "real", order).toJson(), "3.0");
    const RawJsonValue object = RawJsonValue::member(json, "obj", order);
    EXPECT_EQ(object.toJson(), R"({"z":1,"a":[2.5,{"y":1,"b":2}]})");
    EXPECT_EQ(object.order().keys(), QStringList({"z", "a"}));
    EXPECT_TRUE(RawJsonValue::member(json, "none", order).isNone());
    EXPECT_TRUE(RawJsonValue::member(json, "missing", order).isNone());
    EXPECT_EQ(RawJsonValue().toJson(), "null");

    const RawJsonValue copy = object;
    EXPECT_TRUE(copy.isSharedWith(object));
    EXPECT_EQ(copy, object);
    EXPECT_NE(RawJsonValue::of(QJsonValue(3)), RawJsonValue::member(json, "real", order)) << "3 is not 3.0";
    EXPECT_NE(RawJsonValue(), RawJsonValue::of(QJsonValue(0)));

    OrderedJsonObject out;
    object.writeTo(out, "obj");
    RawJsonValue().writeTo(out, "none");
    EXPECT_EQ(out.toJson(), R"({"obj":{"z":1,"a":[2.5,{"y":1,"b":2}]},"none":null})");
}

} // namespace
