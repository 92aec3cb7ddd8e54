/*
 * Reads the values that phase statistics are made of, either strictly, where a wrong type throws,
 * or by falling back to an empty object.
 */
#include "data/models/pga_detailed/phase_value_readers.h"

#include "core/utils/json_errors.h"
#include "core/utils/json_readers.h"
#include "data/models/pga_detailed/pga_read_modes.h"
#include "data/models/strict_json.h"

#include <QJsonArray>

namespace kestrevan::pga {

std::optional<qint64> _toInt(const QJsonObject &json, const QString &key)
{
    return strict::optionalTruncatedInt(json, key);
}

std::optional<double> _toDouble(const QJsonObject &json, const QString &key)
{
    return strict::optionalNumber(json, key);
}

QList<qint64> _toIntList(const QJsonObject &json, const QString &key)
{
    QList<qint64> list;
    const QJsonValue value = json.value(key);
    if (!value.isArray())
        return list;
    const QJsonArray array = value.toArray();
    list.reserve(array.size());
    // One bad element fails the whole list: [1, 2.7] gives 1 and 2, while [1, "2"] throws, since
    // isDouble turns the text away before asInt sees it.
    for (const QJsonValue item : array) {
        // asInt also refuses a real beyond the 64-bit range.
        const std::optional<qint64> number = item.isDouble() ? asInt(item) : std::nullopt;
        if (!number)
            throw JsonTypeError(strict::typeErrorMessage(key, QStringLiteral("a list of numbers")));
        list.append(*number);
    }
    return list;
}

QJsonObject _asMap(const QJsonValue &value)
{
    const QJsonObject object = _asStringMap(value);
    // The key's presence decides, not its value: {"Empty": false, "a": 1} also gives an empty
    // object.
    return object.contains(QLatin1StringView("Empty")) ? QJsonObject() : object;
}

QJsonObject _asStringMap(const QJsonValue &value)
{
    return objectOrNothing(value).value_or(QJsonObject());
}

} // namespace kestrevan::pga
