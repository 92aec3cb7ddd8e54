#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

namespace kestrevan {

enum class EventStatus { Pending, Sent, Failed };

QString eventStatusName(EventStatus status);

// One logged event as kept in the in-memory history.
struct EventEntry {
    QString name;
    QVariantMap properties;
    EventStatus status = EventStatus::Pending;
};

// Product-analytics events. For now it records each event in its in-memory history and sends
// nothing; consent, identity and the capture upload come with the full service.
class AnalyticsService {
public:
    static AnalyticsService &instance();

    void logEvent(const QString &name, const QVariantMap &parameters = {});

    // Every logged event, newest first.
    QList<EventEntry> eventHistory() const { return m_history; }

    void clearEventHistoryForTesting() { m_history.clear(); }

private:
    AnalyticsService() = default;

    QList<EventEntry> m_history;
};

} // namespace kestrevan
