#include "core/services/analytics_service.h"

namespace kestrevan {

QString eventStatusName(EventStatus status)
{
    switch (status) {
    case EventStatus::Pending: return QStringLiteral("pending");
    case EventStatus::Sent: return QStringLiteral("sent");
    case EventStatus::Failed: return QStringLiteral("failed");
    }
    return QString();
}

AnalyticsService &AnalyticsService::instance()
{
    // Never freed: events may be logged until the process ends.
    static AnalyticsService *service = new AnalyticsService;
    return *service;
}

void AnalyticsService::logEvent(const QString &name, const QVariantMap &parameters)
{
    m_history.prepend(EventEntry{name, parameters, EventStatus::Pending});
}

} // namespace kestrevan
