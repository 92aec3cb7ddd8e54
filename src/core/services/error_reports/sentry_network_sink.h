#pragma once

#include "core/network/network_failure_reporter.h"

namespace kestrevan {

class SentryService;

// Network failure reports as error reports: errors, "network" breadcrumbs at level "warning",
// and handled warnings.
class SentryNetworkSink final : public NetworkFailureSink {
public:
    explicit SentryNetworkSink(SentryService &sentry) : m_sentry(sentry) {}

    void error(const QString &error, const QString &stackTrace, const QString &reason) override;
    void breadcrumb(const QString &message, const QMap<QString, QString> &data) override;
    void warning(const QString &message, const QStringList &fingerprint, const QMap<QString, QString> &tags,
                 const QVariantMap &extras) override;

private:
    SentryService &m_sentry;
};

} // namespace kestrevan
