/*
 * Turns Unix seconds, "minutes:seconds" texts and ISO date-times into text for display or storage,
 * and parses the latter back. Unix times are converted to local time and worded by one fixed
 * English locale, so the system's language does not change them. Unreadable input is an ordinary
 * case here: it comes back unchanged or as an empty optional, not as an exception.
 */
#include "core/utils/date_formatter.h"

#include <QLocale>

namespace kestrevan {

namespace {

const QLocale &englishUs()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QDateTime localFromUnix(qint64 seconds)
{
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000, Qt::LocalTime);
}

std::optional<qint64> decimal(const QString &text)
{
    bool ok = false;
    // Base 10 is fixed, so a leading zero is just a digit: "08" gives 8.
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

QString DateFormatter::formatUnixTime(qint64 seconds)
{
    return englishUs().toString(localFromUnix(seconds), QStringLiteral("hh:mm AP"));
}

QString DateFormatter::formatUnixDate(qint64 seconds)
{
    return formatUnixToDayMonthNameYear(seconds);
}

QString DateFormatter::formatUnixToDayMonthNameYear(qint64 seconds)
{
    // Built by hand: Qt's "yyyy" would zero-pad years below 1000.
    const QDate date = localFromUnix(seconds).date();
    return QStringLiteral("%1 %2 %3")
        .arg(date.day())
        .arg(englishUs().monthName(date.month(), QLocale::ShortFormat))
        .arg(date.year());
}

QString DateFormatter::formatDurationString(const QString &text)
{
    if (text.isEmpty())
        return text;
    const QStringList parts = text.split(u':');
    if (parts.size() < 2)
        return text;
    const auto minutes = decimal(parts[0]);
    const auto seconds = decimal(parts[1]);
    // "3:" ends up here, since its empty second part is not a number.
    if (!minutes || !seconds)
        return text;
    if (*minutes == 0 && *seconds == 0)
        return QStringLiteral("0s");
    if (*minutes == 0)
        return QStringLiteral("%1s").arg(*seconds);
    if (*seconds == 0)
        return QStringLiteral("%1m").arg(*minutes);
    return QStringLiteral("%1m %2s").arg(*minutes).arg(*seconds);
}

std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

QString isoDateTimeText(const QDateTime &dateTime)
{
    // Converted first, so a local time or one with an offset is written as the same instant in
    // UTC.
    return dateTime.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace kestrevan
