/*
 * Supplies the field readers that the profile models share, and so fixes in one place which bad
 * input is forgiven. Numbers pass through asInt and asDouble and fall back to zero; texts, objects
 * and text lists go through the strict readers; lists of objects are checked here element by
 * element.
 */
#include "data/models/player_stats/stats_read_rules.h"

#include "core/utils/json_errors.h"
#include "core/utils/json_readers.h"
#include "data/models/strict_json.h"

#include <QJsonArray>

namespace kestrevan::stats_json {

qint64 readInt(const QJsonObject &json, const QString &key)
{
    return asInt(json.value(key)).value_or(0);
}

double readReal(const QJsonObject &json, const QString &key)
{
    return asDouble(json.value(key)).value_or(0.0);
}

QString readText(const QJsonObject &json, const QString &key)
{
    return strict::optionalString(json, key).value_or(QString());
}

std::optional<QJsonObject> readObject(const QJsonObject &json, const QString &key)
{
    return strict::optionalObject(json, key);
}

QList<QJsonObject> readObjectList(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    // Absent and null are accepted as an empty list before the kind check, which would otherwise
    // throw for both.
    if (value.isUndefined() || value.isNull())
        return {};
    const QString expected = QStringLiteral("a list of objects");
    if (!value.isArray())
        throw JsonTypeError(strict::typeErrorMessage(key, expected));
    QList<QJsonObject> objects;
    for (const QJsonValue item : value.toArray()) {
        // One bad element, even a null, rejects the list: an object followed by null throws
        // instead of giving one object.
        if (!item.isObject())
            throw JsonTypeError(strict::typeErrorMessage(key, expected));
        objects.append(item.toObject());
    }
    return objects;
}

QStringList readTextList(const QJsonObject &json, const QString &key)
{
    return strict::optionalStringList(json, key).value_or(QStringList());
}

} // namespace kestrevan::stats_json
