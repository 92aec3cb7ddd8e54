#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace kestrevan {

// A location inside the application: a path and an optional query, as the router navigates to
// them. Only paths are locations: text with a scheme or host ("https://x/login", "//x/login") is
// not, so it can never be mistaken for one of our routes.
struct RouteLocation {
    QString path;  // begins with "/"; no trailing "/" except the root itself
    QString query; // as given, without the "?"; empty when there is none

    // Path and query: what the router reports as its current location. A fragment is dropped.
    QString text() const { return query.isEmpty() ? path : path + QLatin1Char('?') + query; }
    // The query's name and value pairs in their order, percent-decoded.
    QList<std::pair<QString, QString>> queryItems() const;

    // Nothing for an empty text or one that does not begin with a single "/".
    static std::optional<RouteLocation> parse(const QString &location);

    friend bool operator==(const RouteLocation &, const RouteLocation &) = default;
};

} // namespace kestrevan
