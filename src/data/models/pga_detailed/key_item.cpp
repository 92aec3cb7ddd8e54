/*
 * Converts one purchase timing between JSON and its struct. Reading first drops the object-valued
 * members, so the typed readers find those keys absent; writing puts out all four keys in a fixed
 * order.
 */
#include "data/models/pga_detailed/key_item.h"

#include "data/models/pga_detailed/pga_read_modes.h"

namespace kestrevan {

namespace {

// The object without its object-valued members, which count as missing.
QJsonObject withoutObjectMembers(QJsonObject json)
{
    // erase() returns the iterator after the removed member, so only the other branch advances it.
    // {"id": {}, "time": 5} keeps just "time".
    for (auto it = json.begin(); it != json.end();) {
        if (it.value().isObject())
            it = json.erase(it);
        else
            ++it;
    }
    return json;
}

} // namespace

KeyItem KeyItem::fromJson(const QJsonObject &source)
{
    const QJsonObject json = withoutObjectMembers(source);
    KeyItem item;
    item.id = pga::readInt(json, QStringLiteral("id"));
    item.imgName = pga::readText(json, QStringLiteral("img_name"));
    item.time = pga::readInt(json, QStringLiteral("time"));
    // The fallback of 1 matches the member's own default.
    item.count = pga::readInt(json, QStringLiteral("count"), 1);
    return item;
}

OrderedJsonObject KeyItem::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("img_name"), imgName);
    json.insert(QStringLiteral("time"), time);
    json.insert(QStringLiteral("count"), count);
    return json;
}

} // namespace kestrevan
