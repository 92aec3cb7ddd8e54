#pragma once

#include "core/utils/ordered_json.h"
#include "data/models/pga_detailed/pga_read_modes.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// The value forms the role metrics classes share.
namespace kestrevan::pga::role_metrics {

// T read from the member when it is an object; absent otherwise (a list or a number too).
template <typename T> std::optional<T> nested(const QJsonObject &json, const QString &key)
{
    if (const std::optional<QJsonObject> object = objectOrNothing(json.value(key)))
        return T::fromJson(*object);
    return std::nullopt;
}

// A real score, or null: the Scorecard skips a null row.
inline void insertRealOrNull(OrderedJsonObject &json, const QString &key, const std::optional<double> &value)
{
    if (value)
        json.insert(key, JsonDecimal::shortest(*value));
    else
        json.insert(key, QJsonValue(QJsonValue::Null));
}

inline void insertRealIfSet(OrderedJsonObject &json, const QString &key, const std::optional<double> &value)
{
    if (value)
        json.insert(key, JsonDecimal::shortest(*value));
}

template <typename T> void insertIfSet(OrderedJsonObject &json, const QString &key, const std::optional<T> &value)
{
    if (value)
        json.insert(key, value->toJson());
}

} // namespace kestrevan::pga::role_metrics
