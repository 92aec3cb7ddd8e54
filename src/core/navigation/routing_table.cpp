/*
 * Finds the route for a path and builds its screen's arguments, using patterns split once at
 * construction.
 */
#include "core/navigation/routing_table.h"

namespace kestrevan {

bool extraFlag(const QVariantMap &extra, const QString &key, bool fallback)
{
    const QVariant value = extra.value(key);
    // No conversion takes place: a missing entry, the number 1 or the text "true" all give the
    // fallback.
    return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
}

QString extraText(const QVariantMap &extra, const QString &key)
{
    const QVariant value = extra.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

RoutingTable::RoutingTable(QList<RouteDefinition> routes) : m_routes(std::move(routes))
{
    // `match` pairs the two lists by index, so they must keep the same order and length.
    for (const RouteDefinition &route : m_routes)
        m_patterns.append(RoutePattern(route.path));
}

std::optional<RouteMatch> RoutingTable::match(const QString &path, const QVariantMap &extra) const
{
    for (qsizetype i = 0; i < m_routes.size(); ++i) {
        auto parameters = m_patterns.at(i).match(path);
        if (!parameters)
            continue;
        const RouteDefinition &route = m_routes.at(i);
        // Built before the return moves the parameters out.
        ScreenArguments arguments = route.arguments ? route.arguments(*parameters, extra) : ScreenArguments{};
        return RouteMatch{route, std::move(*parameters), path, std::move(arguments)};
    }
    return std::nullopt;
}

} // namespace kestrevan
