/*
 * Turns one member of a JSON object, or one bare JSON value, into a C++ value. The strict readers
 * leave the type check to the strict:: helpers, which give an empty optional for a missing or null
 * member, so all that is left here is to supply the fallback. The tolerant ones test the value's
 * type themselves and settle on a default. Steam ids chain two steps: any value to text, then text
 * to integer.
 */
#include "data/models/pga_detailed/pga_read_modes.h"

#include "core/utils/json_readers.h"
#include "data/models/strict_json.h"

namespace kestrevan::pga {

namespace {

bool missingOrNull(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

} // namespace

qint64 readInt(const QJsonObject &json, const QString &key, qint64 fallback)
{
    return strict::optionalTruncatedInt(json, key).value_or(fallback);
}

double readReal(const QJsonObject &json, const QString &key, double fallback)
{
    return strict::optionalNumber(json, key).value_or(fallback);
}

JsonNumber readNumber(const QJsonObject &json, const QString &key, const JsonOrderIndex &order,
                      const JsonNumber &fallback)
{
    // Called for its type check only: the double it yields cannot tell 3 from 3.0, so the value is
    // read again below together with the order index's integer-or-real mark.
    if (!strict::optionalNumber(json, key))
        return fallback;
    return JsonNumber::fromJson(json.value(key), order.isReal(key));
}

QString readText(const QJsonObject &json, const QString &key, const QString &fallback)
{
    return strict::optionalString(json, key).value_or(fallback);
}

QJsonObject readObject(const QJsonObject &json, const QString &key)
{
    return strict::optionalObject(json, key).value_or(QJsonObject());
}

QJsonArray readArray(const QJsonObject &json, const QString &key)
{
    return strict::optionalArray(json, key).value_or(QJsonArray());
}

bool readBool(const QJsonObject &json, const QString &key, bool fallback)
{
    return asBool(json.value(key)).value_or(fallback);
}

double lenientReal(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString())
        return parseRealLiteral(value.toString()).value_or(0.0);
    return 0.0;
}

QString readAnyText(const QJsonObject &json, const QString &key, const JsonOrderIndex &order,
                    const QString &fallback)
{
    const QJsonValue value = json.value(key);
    if (missingOrNull(value))
        return fallback;
    return strict::anyValueText(value, order.isReal(key));
}

std::optional<QJsonObject> objectOrNothing(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

std::optional<qint64> parseDecimalInteger(QStringView text)
{
    // Decimal only: the shared integer parser also reads "0x" hexadecimal.
    if (text.contains(u'x') || text.contains(u'X'))
        return std::nullopt;
    return parseIntegerLiteral(text);
}

qint64 readSteamId(const QJsonObject &json, const QString &key, const JsonOrderIndex &order)
{
    // Relies on the text form keeping a real's fraction part: 5.0 arrives as "5.0", which spells
    // no integer, so the result is 0.
    return parseDecimalInteger(readAnyText(json, key, order)).value_or(0);
}

} // namespace kestrevan::pga
