#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <optional>

namespace kestrevan {

// Tolerant readers for server JSON whose types are loose: a number may come as an integer, a
// real or a text; a flag as a boolean, a number or a word. They never fail: a value that cannot
// be read gives nothing, and the model supplies its own default. Undefined and null give nothing.
//
// Large integers (Steam ids, match ids) stay exact: Qt 6 keeps a JSON integer literal that fits
// in 64 bits as a 64-bit integer inside QJsonValue, and asInt takes it from there, never through
// a double. Only a literal beyond the 64-bit range is held as a double; asInt refuses it.
// An id sent as a text goes through the integer-literal parser below, also without a double.

// Integer: integers as they are, reals truncated toward zero (not finite or out of range: none),
// texts parsed by parseIntegerLiteral. Booleans, lists and objects: none.
std::optional<qint64> asInt(const QJsonValue &value);
// Real: numbers as reals; texts parsed as real-number literals (finite only). Booleans: none.
std::optional<double> asDouble(const QJsonValue &value);
// Boolean: booleans as they are; numbers true unless zero; the words true/1/yes and false/0/no,
// trimmed and in any letter case. Anything else: none.
std::optional<bool> asBool(const QJsonValue &value);

// An integer literal with white space around it: an optional sign, then decimal digits or "0x"
// and hexadecimal digits. None when it does not parse or does not fit a signed 64-bit integer.
std::optional<qint64> parseIntegerLiteral(QStringView text);

// JSON's own name of a value's kind: "null", "bool", "number", "string", "array" or "object"
// (an absent value counts as null).
QString jsonTypeName(const QJsonValue &value);
// A real-number literal with white space around it ("42", "-2.5", ".5", "1e-3"). Words such as
// inf or nan and values beyond the range of a double give none.
std::optional<double> parseRealLiteral(QStringView text);

} // namespace kestrevan
