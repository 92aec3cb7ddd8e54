/*
 * Reads the coach's JSON in two steps. readStatusJsonFile fetches the capped bytes and
 * decodeStatusJson makes an object of them or gives nothing; the status readers then convert
 * single values of that object. Each reader checks the JSON type first, so a missing key, which Qt
 * returns as an undefined value, becomes an absent field. No state is kept between calls.
 */
#include "core/services/coach/status/coach_status_json.h"

#include "core/utils/json_readers.h"
#include "core/utils/plain_file_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QStringDecoder>
#include <QVariant>

#include <cmath>

namespace kestrevan {

std::optional<QJsonObject> readStatusJsonFile(const QString &path, qint64 maxBytes)
{
    // A fifo, a device or a link in the file's place reads as absent at once: these are read on
    // the UI thread.
    const std::optional<QByteArray> bytes = readPlainFileContent(path, maxBytes);
    if (!bytes)
        return std::nullopt;
    return decodeStatusJson(*bytes);
}

std::optional<QJsonObject> decodeStatusJson(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder converts only when its result becomes a QString, so hasError() has an answer
    // only after this line. QString::fromUtf8 would replace bad bytes without reporting them.
    const QString text = QString(utf8(bytes)).trimmed();
    if (utf8.hasError() || text.isEmpty())
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // A list is valid JSON too, but the callers look fields up by key, so only an object passes.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<double> statusNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

std::optional<qint64> statusInteger(const QJsonValue &value)
{
    // Checking the type before asInt keeps the text "42" absent, whatever asInt would make of it.
    if (!value.isDouble())
        return std::nullopt;
    return asInt(value);
}

namespace {

QString numberText(const QJsonValue &value)
{
    // An integer literal stays a 64-bit integer inside QJsonValue: print it exactly.
    const QVariant variant = value.toVariant();
    // Going through a double would round integers above 2^53, such as 9007199254740993, and so
    // change a long id.
    if (variant.typeId() == QMetaType::LongLong)
        return QString::number(variant.toLongLong());
    const double number = value.toDouble();
    constexpr double kExactIntegers = 9007199254740992.0; // 2^53
    // Whole numbers in this range are printed as integers because the 'g' form below may use an
    // exponent, as in "1e+06" for 1000000. The bound also keeps the cast to qint64 in range.
    if (std::trunc(number) == number && std::fabs(number) < kExactIntegers)
        return QString::number(qint64(number));
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

} // namespace

std::optional<QString> statusText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return std::nullopt;
    case QJsonValue::String:
        // An empty text stays present; only null and a missing value are absent.
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return numberText(value);
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return std::nullopt;
}

std::optional<bool> statusBool(const QJsonValue &value)
{
    // The numbers 0 and 1 and the text "true" are not converted; they give an absent field.
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

} // namespace kestrevan
