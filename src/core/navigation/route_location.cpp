/*
 * Splits a location into path and query so that equal places compare equal: "/goals/?tab=1#top"
 * becomes the path "/goals" and the query "tab=1".
 */
#include "core/navigation/route_location.h"

#include <QUrlQuery>

namespace kestrevan {

QList<std::pair<QString, QString>> RouteLocation::queryItems() const
{
    // A list rather than a map, so repeated names all survive.
    QList<std::pair<QString, QString>> items;
    const QUrlQuery parsed(query);
    for (const auto &[name, value] : parsed.queryItems(QUrl::FullyDecoded))
        items.append({name, value});
    return items;
}

std::optional<RouteLocation> RouteLocation::parse(const QString &location)
{
    if (!location.startsWith(QLatin1Char('/')) || location.startsWith(QLatin1String("//")))
        return std::nullopt;
    QString rest = location;
    // The fragment goes first, since a "?" after the "#" belongs to it: "/goals#a?b" has no query.
    if (const qsizetype hash = rest.indexOf(QLatin1Char('#')); hash >= 0)
        rest.truncate(hash);
    RouteLocation parsed;
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    if (question >= 0) {
        parsed.query = rest.mid(question + 1);
        rest.truncate(question);
    }
    // "/goals/" and "/goals" are one location.
    while (rest.size() > 1 && rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    parsed.path = rest;
    return parsed;
}

} // namespace kestrevan
