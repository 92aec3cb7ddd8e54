/*
 * Typed access to members of a JSON object, for readers that must tell a missing value from a
 * wrong one. The optional readers share one pattern: absent or null gives none, the expected type
 * gives the value, and anything else goes through fail(), which throws JsonTypeError with the key,
 * the expectation and the type found. textForm and anyValueText are the lenient side: they turn
 * whatever arrives into text.
 */
#include "data/models/strict_json.h"

#include "core/utils/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QVariant>

#include <cmath>

namespace kestrevan::strict {

namespace {

bool absent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

QString typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a text");
    case QJsonValue::Array: return QStringLiteral("a list");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: return QStringLiteral("absent");
    }
    return QString();
}

// Marked noreturn because the readers go on to use the value right after their check. A text under
// "wins" gives: "wins" must be a number, got a text.
[[noreturn]] void fail(const QString &key, const QString &expected, const QJsonValue &found)
{
    throw JsonTypeError(typeErrorMessage(key, expected) + QStringLiteral(", got ") + typeName(found));
}

} // namespace

QString typeErrorMessage(const QString &key, const QString &expected)
{
    // Both arguments are filled in by one arg() call, so a key that itself contains "%2" is not
    // replaced a second time.
    return QStringLiteral("\"%1\" must be %2").arg(key, expected);
}

std::optional<QString> optionalString(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (absent(value))
        return std::nullopt;
    if (!value.isString())
        fail(key, QStringLiteral("a text"), value);
    return value.toString();
}

std::optional<qint64> optionalTruncatedInt(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (absent(value))
        return std::nullopt;
    if (!value.isDouble())
        fail(key, QStringLiteral("a number"), value);
    // toInteger returns its argument when the number is not exactly an integer. Asking with two
    // different defaults exposes that: 7 gives 7 both times, while 2.9 gives 0 and then 1. Taking
    // the integer directly also keeps values above 2^53 exact, which a double would round.
    const qint64 a = value.toInteger(0);
    if (a == value.toInteger(1))
        return a; // held exactly as an integer
    // Cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
    const double truncated = std::trunc(value.toDouble());
    constexpr double kLimit = 9223372036854775808.0;
    // The limit is 2^63, one more than the largest qint64, hence the strict comparison above and
    // the inclusive one below. The negated form also catches NaN. The check must come before the
    // cast, which is undefined for a double out of range.
    if (!(truncated < kLimit && truncated >= -kLimit))
        fail(key, QStringLiteral("a number within the 64-bit integer range"), value);
    return qint64(truncated);
}

std::optional<double> optionalNumber(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (absent(value))
        return std::nullopt;
    if (!value.isDouble())
        fail(key, QStringLiteral("a number"), value);
    return value.toDouble();
}

std::optional<QJsonObject> optionalObject(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (absent(value))
        return std::nullopt;
    if (!value.isObject())
        fail(key, QStringLiteral("an object"), value);
    return value.toObject();
}

std::optional<QJsonArray> optionalArray(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (absent(value))
        return std::nullopt;
    if (!value.isArray())
        fail(key, QStringLiteral("a list"), value);
    return value.toArray();
}

// One bad item fails the whole list, and null is a bad item here. Empty texts are kept and nothing
// is trimmed.
std::optional<QStringList> optionalStringList(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (absent(value))
        return std::nullopt;
    if (!value.isArray())
        fail(key, QStringLiteral("a list of texts"), value);
    QStringList result;
    for (const QJsonValue item : value.toArray()) {
        // The item is passed on instead of the list, so the message names the type of the
        // offending item.
        if (!item.isString())
            fail(key, QStringLiteral("a list of texts"), item);
        result.append(item.toString());
    }
    return result;
}

QString textForm(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        // The same two-default test as in optionalTruncatedInt: a whole number is written without
        // a fraction or exponent, so 42 gives "42", while 2.5 takes the line below.
        const qint64 a = value.toInteger(0);
        if (a == value.toInteger(1))
            return QString::number(a);
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined: return QString();
    }
    return QString();
}

// Differs from textForm only for numbers. `writtenAsReal` lets the caller ask for the real form of
// a number that is stored as an integer, and it has no effect on other types.
QString anyValueText(const QJsonValue &value, bool writtenAsReal)
{
    // toVariant tells how the number is stored: an integer gives a 64-bit integer variant,
    // anything else a double.
    if (value.isDouble() && (writtenAsReal || value.toVariant().typeId() == QMetaType::Double))
        return QString::fromLatin1(JsonDecimal::shortest(value.toDouble()).text());
    return textForm(value);
}

} // namespace kestrevan::strict
