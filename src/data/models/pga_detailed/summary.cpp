/*
 * Reads and writes the summary of an analysis: two texts and a list of key statistics. The list is
 * checked by hand, element by element, before each object goes to KeyStat. Within a KeyStat the
 * numbers go through the lenient reader and the texts through the shared text reader. Writing
 * produces each key in a fixed order, whatever was missing on input.
 */
#include "data/models/pga_detailed/summary.h"

#include "core/utils/json_errors.h"
#include "data/models/pga_detailed/pga_read_modes.h"
#include "data/models/strict_json.h"

#include <QJsonArray>

namespace kestrevan {

KeyStat KeyStat::fromJson(const QJsonObject &json)
{
    KeyStat stat;
    // The lenient reader is given the bare value, not the object and key; for a missing key that
    // value is undefined.
    stat.benchmark = pga::lenientReal(json.value(QStringLiteral("benchmark")));
    stat.deltaPercent = pga::lenientReal(json.value(QStringLiteral("delta_percent")));
    stat.raw = pga::lenientReal(json.value(QStringLiteral("raw")));
    stat.stat = pga::readText(json, QStringLiteral("stat"));
    stat.type = pga::readText(json, QStringLiteral("type"));
    return stat;
}

OrderedJsonObject KeyStat::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("benchmark"), JsonDecimal::shortest(benchmark));
    json.insert(QStringLiteral("delta_percent"), JsonDecimal::shortest(deltaPercent));
    json.insert(QStringLiteral("raw"), JsonDecimal::shortest(raw));
    json.insert(QStringLiteral("stat"), stat);
    json.insert(QStringLiteral("type"), type);
    return json;
}

Summary Summary::fromJson(const QJsonObject &json)
{
    Summary summary;
    summary.definingStatement = pga::readText(json, QStringLiteral("defining_statement"));
    summary.text = pga::readText(json, QStringLiteral("text"));
    const QString key = QStringLiteral("key_stats");
    const QJsonValue stats = json.value(key);
    // A missing or null list leaves keyStats empty; another type that is not an array is an error.
    if (!stats.isUndefined() && !stats.isNull()) {
        if (!stats.isArray())
            throw JsonTypeError(strict::typeErrorMessage(key, QStringLiteral("a list of objects")));
        for (const QJsonValue item : stats.toArray()) {
            // A single element that is not an object, null included, rejects the whole summary:
            // for a list of one valid object and the number 5, the exception discards the entry
            // already added.
            if (!item.isObject())
                throw JsonTypeError(strict::typeErrorMessage(key, QStringLiteral("a list of objects")));
            summary.keyStats.append(KeyStat::fromJson(item.toObject()));
        }
    }
    return summary;
}

OrderedJsonObject Summary::toJson() const
{
    // With no statistics this stays an empty array, so a "key_stats" received as null is written
    // back as an empty list.
    OrderedJsonArray stats;
    for (const KeyStat &stat : keyStats)
        stats.append(stat.toJson());
    OrderedJsonObject json;
    json.insert(QStringLiteral("defining_statement"), definingStatement);
    json.insert(QStringLiteral("text"), text);
    json.insert(QStringLiteral("key_stats"), stats);
    return json;
}

} // namespace kestrevan
