#pragma once

#include "core/utils/json_order_index.h"
#include "data/models/pga_detailed/json_number.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace kestrevan::pga {

// The read modes of the analysis sections. Each reads one key of a section object; the order
// index is that object's JsonOrderIndex (empty when the object did not come from a text).
//
// Strict modes: a missing key or null gives the fallback; any other JSON type than the mode's
// throws JsonTypeError naming the key, which fails the whole analysis.

// A number truncated toward zero; a real outside the 64-bit range fails.
qint64 readInt(const QJsonObject &json, const QString &key, qint64 fallback = 0);
double readReal(const QJsonObject &json, const QString &key, double fallback = 0.0);
// A number in the form it was received, integer or real (default: the integer 0).
JsonNumber readNumber(const QJsonObject &json, const QString &key, const JsonOrderIndex &order,
                      const JsonNumber &fallback = {});
QString readText(const QJsonObject &json, const QString &key, const QString &fallback = QString());
// An empty object when missing or null.
QJsonObject readObject(const QJsonObject &json, const QString &key);
// An empty array when missing or null.
QJsonArray readArray(const QJsonObject &json, const QString &key);

// Tolerant modes: they never fail.

// asBool of the value; the fallback when that gives nothing.
bool readBool(const QJsonObject &json, const QString &key, bool fallback = false);
// A number as a double, a text as the real it spells; anything else (null too), or a text that
// spells no real, gives 0.0.
double lenientReal(const QJsonValue &value);
// Any value as text: a string as it is, an integer in digits, a real with a fraction part ("3.0"),
// a boolean as "true"/"false", an object or array as compact JSON. Missing or null: the fallback.
QString readAnyText(const QJsonObject &json, const QString &key, const JsonOrderIndex &order,
                    const QString &fallback = QString());
// The value when it is an object; nothing otherwise.
std::optional<QJsonObject> objectOrNothing(const QJsonValue &value);
// A signed decimal integer with white space around it; nothing when the text spells none or it
// does not fit in 64 bits.
std::optional<qint64> parseDecimalInteger(QStringView text);
// A Steam id: the value's any-value text read as a signed decimal 64-bit integer, so a 17-digit
// id is exact whether sent as text or as a number. 0 when missing, null, a real, or not such text.
qint64 readSteamId(const QJsonObject &json, const QString &key, const JsonOrderIndex &order);

} // namespace kestrevan::pga
