#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace kestrevan {

// Short date and time texts in the default English (United States) locale, in local time.
class DateFormatter {
public:
    // "03:07 PM": zero-padded 12-hour clock with the day period.
    static QString formatUnixTime(qint64 seconds);
    // "5 Mar 2026".
    static QString formatUnixDate(qint64 seconds);
    // "5 Mar 2026" (the year unpadded).
    static QString formatUnixToDayMonthNameYear(qint64 seconds);
    // "3:05" -> "3m 5s", "0:45" -> "45s", "3:00" -> "3m", "0:00" -> "0s"; anything it cannot read
    // comes back unchanged.
    static QString formatDurationString(const QString &text);
};

// ISO-8601 date-time text ("2024-01-02T03:04:05Z", with or without fraction, offset or "T").
// Without an offset the time is local. None when the text does not parse.
std::optional<QDateTime> parseIsoDateTime(const QString &text);
// The UTC ISO-8601 form with milliseconds: "2024-01-02T03:04:05.000Z".
QString isoDateTimeText(const QDateTime &dateTime);

} // namespace kestrevan
