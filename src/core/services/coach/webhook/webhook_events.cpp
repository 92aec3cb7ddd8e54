/*
 * Turns webhook outcomes into names and a JSON match id into text. The id text is what the
 * live-match gate compares and remembers, so equal ids must come out equal however they were sent.
 */
#include "core/services/coach/webhook/webhook_events.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kestrevan {

QString matchEndDispositionName(MatchEndDisposition value)
{
    switch (value) {
    case MatchEndDisposition::recorded: return QStringLiteral("recorded");
    case MatchEndDisposition::endedNotRecorded: return QStringLiteral("endedNotRecorded");
    case MatchEndDisposition::malformed: return QStringLiteral("malformed");
    case MatchEndDisposition::noHandler: return QStringLiteral("noHandler");
    }
    // Reached by a value no case names; without a default, compilers that check enum switches can
    // point out a missing enumerator.
    return QString();
}

QString gatedMatchEndName(GatedMatchEnd value)
{
    switch (value) {
    case GatedMatchEnd::dispatched: return QStringLiteral("dispatched");
    case GatedMatchEnd::deferredLiveMatch: return QStringLiteral("deferredLiveMatch");
    case GatedMatchEnd::ignoredNotLiveMatch: return QStringLiteral("ignoredNotLiveMatch");
    case GatedMatchEnd::duplicate: return QStringLiteral("duplicate");
    }
    return QString();
}

QString gatedSessionEndName(GatedSessionEnd value)
{
    switch (value) {
    case GatedSessionEnd::dispatched: return QStringLiteral("dispatched");
    case GatedSessionEnd::deferredLiveMatch: return QStringLiteral("deferredLiveMatch");
    case GatedSessionEnd::duplicate: return QStringLiteral("duplicate");
    }
    return QString();
}

// The string "71" and the number 71 both give "71". Null or an absent value gives an empty text,
// which the gate treats as no id.
QString webhookMatchIdText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Only a number a 64-bit integer holds may be converted to one: past that the
        // conversion is undefined, and the number is not a whole-number id.
        constexpr double kIntegerLimit = 9223372036854775808.0; // 2^63
        // The last test admits whole numbers only, and NaN fails them all. toInteger keeps digits
        // a double loses: 9007199254740993 stays itself instead of ending in 992.
        if (number >= -kIntegerLimit && number < kIntegerLimit && number == double(qint64(number)))
            return QString::number(value.toInteger(qint64(number)));
        // Seventeen significant digits keep different doubles apart; 1.5 still reads "1.5".
        return QString::number(number, 'g', 17);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return QString();
    }
}

} // namespace kestrevan
