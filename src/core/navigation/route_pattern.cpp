/*
 * Matches paths against route patterns segment by segment. Both are split at "/", so
 * "/lesson/:matchId" becomes "", "lesson" and ":matchId", and the empty first segment matches that
 * of any path beginning with "/".
 */
#include "core/navigation/route_pattern.h"

#include <QUrl>

namespace kestrevan {

namespace {

// A lone ":" has no name and counts as literal text.
bool isParameter(const QString &segment)
{
    return segment.size() > 1 && segment.startsWith(QLatin1Char(':'));
}

} // namespace

RoutePattern::RoutePattern(const QString &pattern)
    : m_pattern(pattern), m_segments(pattern.split(QLatin1Char('/')))
{
}

QStringList RoutePattern::parameterNames() const
{
    QStringList names;
    for (const QString &segment : m_segments)
        if (isParameter(segment))
            names.append(segment.mid(1));
    return names;
}

std::optional<QHash<QString, QString>> RoutePattern::match(const QString &path) const
{
    const QStringList segments = path.split(QLatin1Char('/'));
    if (segments.size() != m_segments.size())
        return std::nullopt;
    QHash<QString, QString> parameters;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString &wanted = m_segments.at(i);
        const QString &given = segments.at(i);
        if (isParameter(wanted)) {
            if (given.isEmpty())
                return std::nullopt;
            // Decoding only after the split keeps an encoded slash inside its segment:
            // "/lesson/a%2Fb" gives "a/b".
            parameters.insert(wanted.mid(1), QUrl::fromPercentEncoding(given.toUtf8()));
        } else if (wanted != given) {
            return std::nullopt;
        }
    }
    return parameters;
}

} // namespace kestrevan
