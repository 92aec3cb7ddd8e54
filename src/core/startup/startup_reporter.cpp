/*
 * Passes start-up's exceptions, warnings and tags on to the error-report service and swallows
 * whatever that service throws, so a failing report cannot break the start-up step that sent it.
 */
#include "core/startup/startup_reporter.h"

#include "core/services/sentry_service.h"

namespace kestrevan {

void SentryStartupReporter::reportException(const StartupError &error, const QMap<QString, QString> &tags)
{
    try {
        m_sentry.captureException(error.text, error.stackTrace, tags);
    } catch (...) {
    }
}

void SentryStartupReporter::reportWarning(const QString &message, const QMap<QString, QString> &tags)
{
    try {
        m_sentry.captureHandledWarning(message, std::nullopt, tags);
    } catch (...) {
    }
}

void SentryStartupReporter::setScopeTag(const QString &key, const QString &value)
{
    try {
        m_sentry.setTag(key, value);
    } catch (...) {
    }
}

} // namespace kestrevan
