/*
 * Works out when a refused signup may be tried again. SignupThrottle::parse collects what the
 * response offers, a wait from the header and a reset time and scope from the JSON body, and
 * leaves out whatever it cannot read. retryAt then turns these into one moment, preferring the
 * body's reset time. The current time is always passed in, so the results depend on the arguments
 * and not on the clock.
 */
#include "data/models/signup_throttle.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

namespace kestrevan {

namespace {

// Tries a plain count of seconds first, then an HTTP date: "120" gives 120 seconds. A signed value
// such as "-5" fails the digits test, is no date either, and so gives none.
std::optional<std::chrono::seconds> parseRetryAfter(const std::optional<QString> &header, const QDateTime &now)
{
    if (!header)
        return std::nullopt;
    const QString text = header->trimmed();
    if (text.isEmpty())
        return std::nullopt;
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (digits.match(text).hasMatch()) {
        bool ok = false;
        const qlonglong seconds = text.toLongLong(&ok);
        // Too many digits to be a wait is no wait we can use.
        return ok ? std::optional(std::chrono::seconds(seconds)) : std::nullopt;
    }
    const std::optional<QDateTime> at = parseHttpDate(text);
    if (!at)
        return std::nullopt;
    // Positive when the date lies ahead. A distance of 0 is kept and means no waiting, which
    // differs from none.
    const qint64 distance = now.secsTo(*at);
    if (distance < 0)
        return std::nullopt;
    return std::chrono::seconds(distance);
}

std::optional<QDateTime> parseResetTime(const QString &text)
{
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    // A text with an offset is converted, not just relabelled: 2030-01-01T02:00:00+02:00 becomes
    // midnight UTC.
    return parsed.toUTC();
}

} // namespace

std::optional<QDateTime> parseHttpDate(const QString &text)
{
    // simplified() also folds inner runs of blanks, so the padded day in the asctime form "Nov  6"
    // matches the single-blank pattern.
    const QString trimmed = text.trimmed().simplified();
    // The C locale keeps month and day names English whatever the user's language is.
    const QLocale c = QLocale::c();
    // IMF-fixdate, then RFC 850 (two-digit year), then asctime (day of month may be one digit).
    static const QString formats[] = {
        QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"),
        QStringLiteral("dddd, dd-MMM-yy HH:mm:ss 'GMT'"),
        QStringLiteral("ddd MMM d HH:mm:ss yyyy"),
    };
    // The day name is left out of the parse: Qt checks it against the date, and a two-digit year
    // is read in the 1900s first.
    const qsizetype comma = trimmed.indexOf(u',');
    const QString withoutDay = comma >= 0 ? trimmed.mid(comma + 1).trimmed() : trimmed;
    for (const QString &format : formats) {
        const bool named = format.startsWith(QLatin1String("ddd,")) || format.startsWith(QLatin1String("dddd,"));
        // The +2 skips the comma and the blank after it, so the pattern starts at the day of the
        // month, just as withoutDay does. The asctime pattern has no comma and is matched against
        // the whole text, day name included.
        const QString pattern = named ? format.mid(format.indexOf(u',') + 2) : format;
        QDateTime parsed = c.toDateTime(named ? withoutDay : trimmed, pattern);
        if (!parsed.isValid())
            continue;
        // The parse yields local time. setTimeZone keeps the clock reading and changes only the
        // zone, so 08:49:37 stays 08:49:37, now in UTC.
        parsed.setTimeZone(QTimeZone::utc());
        // Two-digit years: RFC 7231 reads a year more than 50 years ahead as the past century.
        if (format.contains(QLatin1String("yy-")) || format.contains(QLatin1String("-yy "))) {
            // A two-digit 94 is read as 1994 and stays; 26 is read as 1926 and becomes 2026.
            const int year = parsed.date().year();
            if (year < 1970)
                parsed = parsed.addYears(100);
        }
        return parsed;
    }
    return std::nullopt;
}

SignupThrottle SignupThrottle::parse(const QByteArray &body, const std::optional<QString> &retryAfterHeader,
                                     const QDateTime &now)
{
    SignupThrottle throttle;
    // Read before the body, so the early returns below still carry the header's wait.
    throttle.retryAfter = parseRetryAfter(retryAfterHeader, now);
    const QByteArray trimmed = body.trimmed();
    // Skips the JSON parser for an empty body or one that is not an object, such as an HTML page.
    if (!trimmed.startsWith('{'))
        return throttle;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(trimmed, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return throttle;
    const QJsonObject object = document.object();
    if (object.value(QLatin1String("resets_at")).isString())
        throttle.resetsAt = parseResetTime(object.value(QLatin1String("resets_at")).toString());
    const QJsonValue scope = object.value(QLatin1String("scope"));
    if (scope.isString() && !scope.toString().isEmpty())
        throttle.scope = scope.toString();
    return throttle;
}

std::optional<QDateTime> SignupThrottle::retryAt(const QDateTime &now) const
{
    if (resetsAt)
        return resetsAt;
    // The wait counts from the `now` given here, not from the time of parsing: with 90 seconds,
    // 12:00:00 gives 12:01:30, and a later call gives a later moment.
    if (retryAfter)
        return now.toUTC().addSecs(retryAfter->count());
    return std::nullopt;
}

} // namespace kestrevan
