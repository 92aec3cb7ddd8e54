/*
 * Keeps a JSON number as either a 64-bit integer or a real from reading to writing, converting
 * between the two only when a caller asks for the other form.
 */
#include "data/models/pga_detailed/json_number.h"

#include "core/utils/json_readers.h"
#include "core/utils/ordered_json.h"

#include <QVariant>

namespace kestrevan {

JsonNumber JsonNumber::fromJson(const QJsonValue &value, bool writtenAsReal)
{
    if (!value.isDouble())
        return {};
    // An integer literal that fits in 64 bits is held as one; taken from there, never via a double.
    if (!writtenAsReal && value.toVariant().typeId() == QMetaType::LongLong)
        return integer(value.toInteger());
    return real(value.toDouble());
}

qint64 JsonNumber::toInteger() const
{
    if (isInteger())
        return std::get<qint64>(m_value);
    return asInt(QJsonValue(std::get<double>(m_value))).value_or(0);
}

double JsonNumber::toDouble() const
{
    // Beyond 2^53 this rounds to the nearest double, so use toInteger() where large integers must
    // stay exact.
    if (isInteger())
        return double(std::get<qint64>(m_value));
    return std::get<double>(m_value);
}

void JsonNumber::writeTo(OrderedJsonObject &json, const QString &key) const
{
    if (isInteger())
        json.insert(key, QJsonValue(std::get<qint64>(m_value)));
    else
        json.insert(key, JsonDecimal::shortest(std::get<double>(m_value)));
}

} // namespace kestrevan
