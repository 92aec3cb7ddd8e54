/*
 * Forwards the updater's lines and reports to whichever callbacks were supplied; console() alone
 * has a fallback when its callback is empty.
 */
#include "core/services/coach/updates/coach_updater_reports.h"

#include "core/utils/secret_redactor.h"

#include <QDebug>

#include <stdexcept>

namespace kestrevan {

namespace {

const QString kTag = QStringLiteral("[CoachUpdater] ");

} // namespace

void CoachUpdaterReports::console(const QString &line) const
{
    // Only the fallback runs the redactor; a supplied printer gets the tagged line as it is.
    if (print)
        print(kTag + line);
    else
        qInfo().noquote() << SecretRedactor::redact(kTag + line);
}

void CoachUpdaterReports::lifecycle(const QString &line) const
{
    if (lifecycleLog)
        lifecycleLog(kTag + line);
}

void CoachUpdaterReports::error(const QString &message, const QString &context) const
{
    // Wrapped as an exception so that both overloads reach logError in the same form.
    error(std::make_exception_ptr(std::runtime_error(message.toStdString())), context);
}

void CoachUpdaterReports::error(const std::exception_ptr &error, const QString &context) const
{
    if (logError)
        logError(error, context);
}

void CoachUpdaterReports::info(const QString &message, const QMap<QString, QString> &tags) const
{
    if (reportInfo)
        reportInfo(message, tags);
}

} // namespace kestrevan
