#pragma once

#include "core/navigation/routing_table.h"
#include "core/services/performance/perf_route_source.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace kestrevan {

// Why the router shows its error page instead of a route.
struct RouterError {
    enum class Kind {
        NoRoute,        // the location matches no route, or is no location at all
        RedirectLimit,  // the redirects went on past the limit
        RedirectFailed, // the redirect decision itself failed
    };
    Kind kind = Kind::NoRoute;
    QString message;

    friend bool operator==(const RouterError &, const RouterError &) = default;
};

// Where the router is: the location it shows, the extra data it was given, and either the
// matched route or the error.
struct RouterState {
    QString location; // path and query; the text asked for when it was no location
    QString path;     // without query
    QVariantMap extra;
    std::optional<RouteMatch> match;
    std::optional<RouterError> error;
};

// The application's router. It navigates by replacing the location (`go`): every navigation, and
// every notification of a refresh source, runs the redirect decision until it lets the target
// through, at most `redirectLimit` redirects in a row. A location that matches no route, a chain
// past the limit and a failing decision all end on the error state. Listeners hear
// `locationChanged` once per navigation that changed something, after the state was set.
class AppRouter final : public PerfRouteSource {
    Q_OBJECT

public:
    static constexpr int kRedirectLimit = 5;

    // The location to go to instead of `path` (no query), or nothing to stay.
    using Redirect = std::function<std::optional<QString>(const QString &path)>;
    // Told of every change, before the listeners.
    using Observer = std::function<void(const RouterState &from, const RouterState &to)>;

    struct Config {
        RoutingTable routes;
        Redirect redirect{};
        int redirectLimit = kRedirectLimit;
        QString initialLocation = QStringLiteral("/");
        QList<Observer> observers{};
    };

    // Navigates to the initial location at once.
    explicit AppRouter(Config config, QObject *parent = nullptr);

    const RouterState &state() const { return m_state; }
    QString location() const { return m_state.location; }
    std::optional<QString> currentPath() const override;
    QString initialLocation() const { return m_config.initialLocation; }

    void go(const QString &location, const QVariantMap &extra = {});
    // Runs the redirect decision again for the current location, keeping its extra data.
    void refresh();

    // Every notification of `signal` on `source` refreshes.
    template <class Source, class Signal> void addRefreshSource(const Source *source, Signal signal)
    {
        connect(source, signal, this, &AppRouter::refresh);
    }

private:
    RouterState resolve(const QString &location, const QVariantMap &extra) const;
    void commit(RouterState next);

    Config m_config;
    RouterState m_state;
    bool m_resolving = false;
    std::optional<std::pair<QString, QVariantMap>> m_pending;
};

} // namespace kestrevan
