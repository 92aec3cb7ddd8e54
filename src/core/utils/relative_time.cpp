#include "core/utils/relative_time.h"

#include "core/utils/date_formatter.h"

#include <QLocale>

namespace kestrevan {

QString formatRelativeTime(const std::optional<QDateTime> &time, const QDateTime &now)
{
    if (!time || !time->isValid())
        return QStringLiteral("Never");
    const QDateTime local = time->toLocalTime();
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const qint64 ageSeconds = local.secsTo(now);
    if (ageSeconds < 0)
        return english.toString(local, QStringLiteral("MMM d, h:mm AP"));
    const qint64 minutes = ageSeconds / 60;
    const qint64 hours = minutes / 60;
    const qint64 days = hours / 24;
    if (minutes < 1)
        return QStringLiteral("Just now");
    if (hours < 1)
        return QString::number(minutes) + QStringLiteral("m ago");
    if (days < 1)
        return QString::number(hours) + QStringLiteral("h ago");
    if (days == 1)
        return QStringLiteral("Yesterday");
    if (days < 7)
        return QString::number(days) + QStringLiteral("d ago");
    return english.toString(local, QStringLiteral("MMM d, yyyy"));
}

QString formatIsoRelativeTime(const std::optional<QString> &text, const QDateTime &now)
{
    if (!text || text->isEmpty())
        return QStringLiteral("Never");
    const std::optional<QDateTime> time = parseIsoDateTime(*text);
    if (!time)
        return *text;
    return formatRelativeTime(time, now);
}

} // namespace kestrevan
