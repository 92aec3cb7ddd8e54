#pragma once

#include "core/navigation/route_pattern.h"
#include "core/navigation/screen_key.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace kestrevan {

// Where a route's page sits: directly in the root navigator, in one of the tab branches of the
// shell, or in the shell outside the tabs.
enum class RoutePlacement { Root, Branch, ShellPage };

// What a screen receives, by argument name, built from the matched path parameters and the
// navigation's extra data (empty when the navigation carried none).
using ScreenArguments = QVariantMap;
using ScreenArgumentsBuilder =
    std::function<ScreenArguments(const QHash<QString, QString> &parameters, const QVariantMap &extra)>;

struct RouteDefinition {
    QString path;   // the pattern, such as "/lesson/:matchId"
    ScreenKey screen = ScreenKey::Login; // views look the screen's factory up by it
    RoutePlacement placement = RoutePlacement::Root;
    int branch = -1;                    // the tab index, for RoutePlacement::Branch
    ScreenArgumentsBuilder arguments{}; // empty: the screen takes none
};

struct RouteMatch {
    RouteDefinition route;
    QHash<QString, QString> parameters;
    QString matchedLocation; // the path that matched, without query
    ScreenArguments arguments;
};

// The extra entry `key` when it is a bool, else `fallback`.
bool extraFlag(const QVariantMap &extra, const QString &key, bool fallback);
// The extra entry `key` when it is a text, else the empty text.
QString extraText(const QVariantMap &extra, const QString &key);

// Routes in their order; the first whose pattern matches a path wins.
class RoutingTable {
public:
    RoutingTable() = default;
    explicit RoutingTable(QList<RouteDefinition> routes);

    const QList<RouteDefinition> &routes() const { return m_routes; }
    std::optional<RouteMatch> match(const QString &path, const QVariantMap &extra = {}) const;

private:
    QList<RouteDefinition> m_routes;
    QList<RoutePattern> m_patterns;
};

} // namespace kestrevan
