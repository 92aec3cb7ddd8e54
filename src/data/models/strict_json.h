#pragma once

#include "core/utils/json_errors.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrevan::strict {

// Readers for models that must not guess: a member that is absent or null is "absent"; a present
// member of the wrong type throws JsonTypeError naming the key.

std::optional<QString> optionalString(const QJsonObject &json, const QString &key);
// A number, truncated toward zero.
std::optional<qint64> optionalTruncatedInt(const QJsonObject &json, const QString &key);
std::optional<double> optionalNumber(const QJsonObject &json, const QString &key);
std::optional<QJsonObject> optionalObject(const QJsonObject &json, const QString &key);
std::optional<QJsonArray> optionalArray(const QJsonObject &json, const QString &key);
// A list whose every item is a text.
std::optional<QStringList> optionalStringList(const QJsonObject &json, const QString &key);

// The text form of any value: a text as it is, null or absent as empty, a number held exactly as
// an integer in decimal digits (ids stay exact), other numbers in their shortest form, booleans
// as "true"/"false", lists and objects as compact JSON.
QString textForm(const QJsonValue &value);
// The same, except that a real keeps a fraction part ("3.0", not "3"). Qt holds a whole real such
// as 3.0 as an integer, so `writtenAsReal` (from the text's JsonOrderIndex) says what it was.
QString anyValueText(const QJsonValue &value, bool writtenAsReal = false);

// The message of the type error for `key`.
QString typeErrorMessage(const QString &key, const QString &expected);

} // namespace kestrevan::strict
