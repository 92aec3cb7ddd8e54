#pragma once

#include <QDateTime>
#include <QString>

namespace kestrevan {

// The file of uncaught errors, "app_errors.log" in the application-support directory, shared by
// every error hook of the process. Entries are appended, never rewritten; rotation belongs to
// the coach lifecycle log, which appends to the same file. The file is readable by its owner only
// (0600), an older wider one from its next entry on.
class ErrorLog {
public:
    static constexpr char kFileName[] = "app_errors.log";

    // Appends one entry stamped with the current local time. Every failure is swallowed.
    static void write(const QString &error, const QString &stackTrace);
    // The same, into `directory` instead of the application-support directory.
    static void writeTo(const QString &directory, const QString &error, const QString &stackTrace);

    // "[" time "] ERROR: " error "\n" stack trace "\n\n".
    static QString formatEntry(const QDateTime &time, const QString &error, const QString &stackTrace);
};

// Local time in ISO-8601 form without a zone designator, with six fraction digits:
// 2026-03-05T14:07:09.123000. The clock has millisecond precision, so the last three are zero.
QString localIsoTimestamp(const QDateTime &time);

} // namespace kestrevan
