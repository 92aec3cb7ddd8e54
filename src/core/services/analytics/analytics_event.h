#pragma once

#include "core/services/error_reports/ordered_fields.h"

#include <QString>

namespace kestrevan {

enum class EventStatus { Pending, Sent, Failed };

// "pending", "sent", "failed".
QString eventStatusName(EventStatus status);

// One logged event as kept in the in-memory history.
struct EventEntry {
    QString name;
    OrderedFields properties; // in the order they are sent
    EventStatus status = EventStatus::Pending;
    quint64 sequence = 0; // identifies the entry while its upload runs
};

} // namespace kestrevan
