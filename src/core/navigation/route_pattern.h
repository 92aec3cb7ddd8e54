#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrevan {

// A route's path pattern, such as "/lesson/:matchId": literal segments match themselves exactly
// (case counts) and a ":name" segment matches any one non-empty segment, which becomes the
// parameter `name`, percent-decoded.
class RoutePattern {
public:
    explicit RoutePattern(const QString &pattern);

    QString pattern() const { return m_pattern; }
    QStringList parameterNames() const;

    // The parameters when `path` (no query) matches, else nothing.
    std::optional<QHash<QString, QString>> match(const QString &path) const;

private:
    QString m_pattern;
    QStringList m_segments;
};

} // namespace kestrevan
