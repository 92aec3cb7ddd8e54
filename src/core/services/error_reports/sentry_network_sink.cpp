#include "core/services/error_reports/sentry_network_sink.h"

#include "core/services/sentry_service.h"

namespace kestrevan {

void SentryNetworkSink::error(const QString &error, const QString &stackTrace, const QString &reason)
{
    m_sentry.recordError(error, stackTrace, reason);
}

void SentryNetworkSink::breadcrumb(const QString &message, const QMap<QString, QString> &data)
{
    QVariantMap values;
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        values.insert(it.key(), it.value());
    m_sentry.breadcrumb(message, QStringLiteral("network"), values, QStringLiteral("warning"));
}

void SentryNetworkSink::warning(const QString &message, const QStringList &fingerprint,
                                const QMap<QString, QString> &tags, const QVariantMap &extras)
{
    m_sentry.captureHandledWarning(message, fingerprint, tags, extras);
}

} // namespace kestrevan
