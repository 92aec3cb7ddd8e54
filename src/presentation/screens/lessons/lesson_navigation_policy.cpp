/*
 * Decides from addresses alone whether a lesson page may load and what becomes of a navigation
 * inside it. decideLessonNavigation() combines the smaller tests and its order matters, as the
 * first match wins. The functions keep no state; the caller acts on the answer.
 */
#include "presentation/screens/lessons/lesson_navigation_policy.h"

#include <QHostAddress>

namespace kestrevan {

namespace {

// An explicit port wins, otherwise the scheme's default counts, so https with no port equals https
// with port 443. Another scheme without a port gives -1.
int effectivePort(const QUrl &url)
{
    const QString scheme = url.scheme();
    const int fallback = scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
    return url.port(fallback);
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

bool lessonUrlIsLoadable(const QUrl &url, bool allowLoopbackHttp)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return allowLoopbackHttp && scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

bool isReplayNavigation(const std::optional<QUrl> &url)
{
    if (!url)
        return false;
    // Only the path is tested, so "/m/Replay.HTML?t=5" matches despite its query.
    const QString path = url->path().toLower();
    return path.endsWith(QLatin1String("replay.html")) || path.endsWith(QLatin1String("highlights.html"));
}

bool sameOrigin(const QString &currentUrl, const std::optional<QUrl> &url)
{
    if (!url)
        return false;
    // An empty or malformed current address has no origin, so nothing matches it.
    const QUrl current(currentUrl, QUrl::StrictMode);
    if (!current.isValid() || current.host().isEmpty())
        return false;
    return url->scheme().toLower() == current.scheme().toLower()
        && url->host().compare(current.host(), Qt::CaseInsensitive) == 0
        && effectivePort(*url) == effectivePort(current);
}

bool isCancellationError(const platform::WebLoadError &error)
{
    const QString description = error.description.toLower();
    return description.contains(QLatin1String("abort")) || description.contains(QLatin1String("cancel"))
        || error.typeName.toLower().contains(QLatin1String("cancel"));
}

LessonNavigation decideLessonNavigation(const platform::WebNavigation &navigation, const QString &currentUrl)
{
    const std::optional<QUrl> &url = navigation.url;
    // This goes before the origin test, which would otherwise allow a replay page on the lesson's
    // own host.
    if (isReplayNavigation(url))
        return LessonNavigation::ComingSoon;
    const QString scheme = url ? url->scheme().toLower() : QString();
    // Blank frames anywhere; inline documents only inside the page, never as the page itself.
    if (scheme == QLatin1String("about"))
        return url->toString() == QLatin1String("about:blank") ? LessonNavigation::Allow : LessonNavigation::Cancel;
    if (scheme == QLatin1String("data") || scheme == QLatin1String("blob"))
        return navigation.isMainFrame ? LessonNavigation::Cancel : LessonNavigation::Allow;
    if (sameOrigin(currentUrl, url))
        return LessonNavigation::Allow;
    if (!url)
        return LessonNavigation::Cancel;
    // Only a click opens the browser: page scripts must not open it at will.
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && navigation.userInitiated)
        return LessonNavigation::OpenExternal;
    // Script-driven moves to another origin and other schemes end here.
    return LessonNavigation::Cancel;
}

QString lessonUrlForLog(const QUrl &url)
{
    // A user name or password in the address is dropped as well.
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

} // namespace kestrevan
