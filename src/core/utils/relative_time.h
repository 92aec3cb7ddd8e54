#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace kestrevan {

// How long ago `time` was, seen from `now`, in local time: "Just now", "5m ago", "3h ago",
// "Yesterday", "4d ago", and from a week on the date ("Mar 5, 2026"). A time in the future shows
// its date and time ("Mar 5, 3:07 PM"). None gives "Never".
QString formatRelativeTime(const std::optional<QDateTime> &time, const QDateTime &now);
// The same for an ISO-8601 text; an empty text gives "Never", one that does not parse comes back
// unchanged.
QString formatIsoRelativeTime(const std::optional<QString> &text, const QDateTime &now);

} // namespace kestrevan
