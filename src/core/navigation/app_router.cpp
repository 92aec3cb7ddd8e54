/*
 * Turns a requested location into a router state and publishes it. `go` first resolves the target,
 * following redirects and matching the routes, and only then commits the result, so a redirect
 * decision still sees the old state. `commit` drops a result equal to the current state; otherwise
 * it stores it, tells the observers and then emits the signal. A request made during resolving
 * waits in a single slot until that commit is done.
 */
#include "core/navigation/app_router.h"

#include "core/navigation/route_location.h"
#include "core/utils/secret_redactor.h"

#include <QDebug>

#include <exception>

namespace kestrevan {

namespace {

// Keeps the text as given when it is no location, so that the error state still shows what was
// asked for.
RouterState errorState(const QString &location, const QVariantMap &extra, RouterError::Kind kind,
                       const QString &message)
{
    RouterState state;
    const auto parsed = RouteLocation::parse(location);
    state.location = parsed ? parsed->text() : location;
    state.path = parsed ? parsed->path : location;
    state.extra = extra;
    state.error = RouterError{kind, message};
    return state;
}

// Matches are compared by presence only, since a `RouteMatch` holds a std::function and has no
// equality. The routes are fixed at construction, so an equal location finds the same route.
bool sameState(const RouterState &a, const RouterState &b)
{
    return a.location == b.location && a.extra == b.extra && a.error == b.error &&
           a.match.has_value() == b.match.has_value();
}

} // namespace

AppRouter::AppRouter(Config config, QObject *parent) : PerfRouteSource(parent), m_config(std::move(config))
{
    go(m_config.initialLocation);
}

std::optional<QString> AppRouter::currentPath() const
{
    if (m_state.path.isEmpty())
        return std::nullopt;
    return m_state.path;
}

void AppRouter::go(const QString &location, const QVariantMap &extra)
{
    // A navigation asked for while the redirect decision runs goes next, not inside it.
    if (m_resolving) {
        // One slot only: a later request made during the same decision replaces an earlier one.
        m_pending = {location, extra};
        return;
    }
    m_resolving = true;
    RouterState next = resolve(location, extra);
    m_resolving = false;
    commit(std::move(next));
    if (m_pending) {
        auto [pendingLocation, pendingExtra] = *std::exchange(m_pending, std::nullopt);
        go(pendingLocation, pendingExtra);
    }
}

void AppRouter::refresh()
{
    // After a redirect limit error the stored location is the one first asked for, so a refresh
    // retries the whole chain.
    go(m_state.location, m_state.extra);
}

RouterState AppRouter::resolve(const QString &location, const QVariantMap &extra) const
{
    QStringList chain{location};
    QString target = location;
    for (;;) {
        const auto parsed = RouteLocation::parse(target);
        if (!parsed)
            return errorState(target, extra, RouterError::Kind::NoRoute,
                              QStringLiteral("No route matches the location \"%1\".").arg(target));
        std::optional<QString> redirect;
        try {
            if (m_config.redirect)
                redirect = m_config.redirect(parsed->path);
        } catch (const std::exception &error) {
            return errorState(target, extra, RouterError::Kind::RedirectFailed,
                              QStringLiteral("The redirect for %1 failed: %2")
                                  .arg(parsed->path, QString::fromUtf8(error.what())));
        } catch (...) {
            return errorState(target, extra, RouterError::Kind::RedirectFailed,
                              QStringLiteral("The redirect for %1 failed.").arg(parsed->path));
        }
        // A redirect to where the navigation already goes is no redirect.
        const auto redirected = redirect ? RouteLocation::parse(*redirect) : std::nullopt;
        // The comparison includes the query, although the decision sees only the path. With
        // "/login?next=x" and the answer "/login" the target becomes "/login"; the same answer
        // then equals it and the loop ends. An answer that is no location is followed too, and
        // ends as NoRoute on the next pass.
        if (redirect && !(redirected && *redirected == *parsed)) {
            chain.append(*redirect);
            // The chain starts with the requested location, so its size less one is the number of
            // redirects. With a limit of 5 the sixth makes 7 entries, and 6 > 5 ends in the error.
            if (chain.size() - 1 > m_config.redirectLimit)
                return errorState(location, extra, RouterError::Kind::RedirectLimit,
                                  QStringLiteral("Too many redirects (more than %1): %2")
                                      .arg(m_config.redirectLimit)
                                      .arg(chain.join(QStringLiteral(" \u2192 "))));
            target = *redirect;
            continue;
        }
        RouterState state;
        state.location = parsed->text();
        state.path = parsed->path;
        state.extra = extra;
        state.match = m_config.routes.match(parsed->path, extra);
        if (!state.match)
            state.error =
                RouterError{RouterError::Kind::NoRoute,
                            QStringLiteral("No route matches the location \"%1\".").arg(state.location)};
        return state;
    }
}

void AppRouter::commit(RouterState next)
{
    if (sameState(m_state, next))
        return;
    if (next.error)
        qWarning().noquote() << "[Router]" << SecretRedactor::redact(next.error->message);
    else if (next.match && (!m_state.match || m_state.match->route.path != next.match->route.path))
        // The route's pattern, never the ids or query of the location.
        qInfo().noquote() << "[Router] showing" << screenKeyName(next.match->route.screen) << "at"
                          << next.match->route.path;
    const RouterState previous = std::exchange(m_state, std::move(next));
    // A nested `go` replaces `m_state`, so the copy lets the remaining observers still see the two
    // ends of this change.
    const RouterState current = m_state; // an observer may navigate on
    for (const Observer &observer : m_config.observers)
        observer(previous, current);
    emit locationChanged();
}

} // namespace kestrevan
