/*
 * Turns loosely typed JSON values into integers, reals and flags, with an empty optional for
 * whatever does not fit. The value readers take the matching JSON kind first and hand texts to the
 * literal parsers, which trim, check the shape and refuse results out of range.
 */
#include "core/utils/json_readers.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace kestrevan {

namespace {

int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int v = -1;
    if (u >= '0' && u <= '9')
        v = u - '0';
    else if (u >= 'a' && u <= 'f')
        v = u - 'a' + 10;
    else if (u >= 'A' && u <= 'F')
        v = u - 'A' + 10;
    // Letters are valued in any base and then measured against it: a is 10, which base 10 refuses
    // and base 16 accepts.
    return v < base ? v : -1;
}

// The exact integer held by a JSON number, when it holds one: Qt stores integer literals (and
// integral reals) that fit in 64 bits as integers, and toInteger() hands those back unchanged.
std::optional<qint64> exactInteger(const QJsonValue &value)
{
    // toInteger() returns its default when there is no exact integer, so two different defaults
    // expose that case: 2.5 gives 0 and 1, while a real 0 gives 0 twice.
    const qint64 a = value.toInteger(0);
    const qint64 b = value.toInteger(1);
    if (a == b)
        return a;
    return std::nullopt;
}

} // namespace

std::optional<qint64> parseIntegerLiteral(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool negative = false;
    if (text.front() == u'+' || text.front() == u'-') {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    int base = 10;
    // A bare "0x" is too short for the prefix, so it is read as decimal and fails at the x.
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        base = 16;
        text = text.mid(2);
    }
    // Catches a sign with no digits after it.
    if (text.isEmpty())
        return std::nullopt;

    // Accumulate as a negative number: its range is one larger than the positive one.
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    for (QChar c : text) {
        const int d = digitValue(c, base);
        if (d < 0)
            return std::nullopt;
        // Tests value * base - d against the minimum without overflowing. In base 10, after
        // -922337203685477580 a digit 8 still fits and gives exactly the minimum, while a 9 is
        // refused.
        if (value < (kMin + d) / base)
            return std::nullopt;
        value = value * base - d;
    }
    if (negative)
        return value;
    // This magnitude, 2^63, exists only as a negative number; negating it would overflow.
    if (value == kMin)
        return std::nullopt;
    return -value;
}

std::optional<double> parseRealLiteral(QStringView text)
{
    static const QRegularExpression shape(
        QStringLiteral(R"(^[+-]?(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+)(?:[eE][+-]?[0-9]+)?$)"));
    text = text.trimmed();
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint64> asInt(const QJsonValue &value)
{
    if (value.isDouble()) {
        // Must come before the double path, which cannot hold every integer above 2^53.
        if (const auto exact = exactInteger(value))
            return exact;
        const double truncated = std::trunc(value.toDouble());
        // 2^63 is exactly representable; every double below it and at or above -2^63 fits.
        constexpr double kLimit = 9223372036854775808.0;
        if (!std::isfinite(truncated) || truncated >= kLimit || truncated < -kLimit)
            return std::nullopt;
        return qint64(truncated);
    }
    if (value.isString())
        return parseIntegerLiteral(value.toString());
    return std::nullopt;
}

std::optional<double> asDouble(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString())
        return parseRealLiteral(value.toString());
    return std::nullopt;
}

std::optional<bool> asBool(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0.0;
    if (value.isString()) {
        // Texts are matched as words, not parsed as numbers, so the text "2" gives nothing
        // although the number 2 is true.
        const QString word = value.toString().trimmed().toLower();
        if (word == u"true" || word == u"1" || word == u"yes")
            return true;
        if (word == u"false" || word == u"0" || word == u"no")
            return false;
    }
    return std::nullopt;
}

QString jsonTypeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return QStringLiteral("bool");
    case QJsonValue::Double:
        return QStringLiteral("number");
    case QJsonValue::String:
        return QStringLiteral("string");
    case QJsonValue::Array:
        return QStringLiteral("array");
    case QJsonValue::Object:
        return QStringLiteral("object");
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("null");
}

} // namespace kestrevan
