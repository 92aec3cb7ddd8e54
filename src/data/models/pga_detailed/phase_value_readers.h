#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace kestrevan::pga {

// The value readers of the phase statistics, named as their classes use them. Strict ones throw
// JsonTypeError naming the key, which fails the whole analysis; missing and null give nothing.

// A number's integer part, truncated toward zero (12.9 gives 12, -3.5 gives -3).
std::optional<qint64> _toInt(const QJsonObject &json, const QString &key);
// A number as a real; an integer becomes a real.
std::optional<double> _toDouble(const QJsonObject &json, const QString &key);
// An array's elements' integer parts in order; an element that is not a number (null too) fails.
// Anything but an array, null and absent included, gives an empty list.
QList<qint64> _toIntList(const QJsonObject &json, const QString &key);
// An object without the key "Empty"; anything else gives an empty object. Never fails.
QJsonObject _asMap(const QJsonValue &value);
// An object; anything else gives an empty object. Never fails.
QJsonObject _asStringMap(const QJsonValue &value);

} // namespace kestrevan::pga
