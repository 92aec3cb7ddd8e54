/*
 * Turns an event's upload status into a fixed lowercase word, or a null string for a value outside
 * the enum.
 */
#include "core/services/analytics/analytics_event.h"

namespace kestrevan {

QString eventStatusName(EventStatus status)
{
    switch (status) {
    case EventStatus::Pending:
        return QStringLiteral("pending");
    case EventStatus::Sent:
        return QStringLiteral("sent");
    case EventStatus::Failed:
        return QStringLiteral("failed");
    }
    return QString();
}

} // namespace kestrevan
