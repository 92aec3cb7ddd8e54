/*
 * Passes the coach manifest's breadcrumbs and rejection reports on to the application's
 * SentryService, turning the given pairs and level into the types it takes.
 */
#include "core/services/coach_install/coach_manifest_reports.h"

#include "core/services/sentry_service.h"

#include <QVariantMap>

namespace kestrevan {

void SentryCoachManifestReports::breadcrumb(const QString &message, const QString &category,
                                            const QList<QPair<QString, QString>> &data)
{
    // A key given twice keeps its last value, since insert replaces the earlier one.
    QVariantMap values;
    for (const auto &[key, value] : data)
        values.insert(key, value);
    m_sentry.breadcrumb(message, category, values);
}

void SentryCoachManifestReports::report(const QString &message, RejectionReportLevel level,
                                        const QStringList &fingerprint, const QMap<QString, QString> &tags)
{
    // Every level other than Error goes out as "warning".
    m_sentry.captureMessage(message,
                            level == RejectionReportLevel::Error ? QStringLiteral("error") : QStringLiteral("warning"),
                            fingerprint, tags);
}

} // namespace kestrevan
