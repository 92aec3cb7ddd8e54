/*
 * Records the router's location changes as visits and replays them for back and forward moves.
 * Each change arrives in `onLocationChanged`, which either pushes the old location on the back
 * stack or, during a move of its own, only takes over the new one. `moveTo` shifts the entries
 * between the stacks and sets `m_navigating` to tell the two cases apart. This relies on the
 * router emitting its signal before `go` returns.
 */
#include "core/navigation/navigation_history.h"

#include "core/di/process_instance.h"
#include "core/navigation/app_route_paths.h"
#include "core/navigation/app_router.h"
#include "core/navigation/route_location.h"

#include <memory>
#include <utility>

namespace kestrevan {

NavigationHistory::NavigationHistory(QObject *parent) : QObject(parent) {}

NavigationHistory &NavigationHistory::instance()
{
    return ProcessInstance<NavigationHistory>::get();
}

bool NavigationHistory::isAuthLocation(const QString &location)
{
    // "/login?next=x" is still the sign-in page.
    const auto parsed = RouteLocation::parse(location);
    const QString path = parsed ? parsed->path : location;
    return path == routes::login || path == routes::manualAuth || path == routes::gsiSetup ||
           path == routes::endUserLicenseAgreement;
}

void NavigationHistory::attach(AppRouter *router)
{
    // Without this the previous router would go on reporting its changes here.
    disconnect(m_connection);
    m_router = router;
    if (router)
        m_connection =
            connect(router, &AppRouter::locationChanged, this, &NavigationHistory::onLocationChanged);
    onLocationChanged();
}

void NavigationHistory::onLocationChanged()
{
    if (!m_router)
        return;
    const QString location = m_router->location();
    if (location.isEmpty())
        return;
    if (isAuthLocation(location)) {
        m_back.clear();
        m_forward.clear();
        m_current.reset();
        m_navigating = false;
        emit changed();
        return;
    }
    if (m_navigating) {
        // Our own back or forward move: the stacks are already right.
        m_navigating = false;
    } else {
        // An empty `m_current` equals no location, so the first visit after attaching or signing
        // in is recorded.
        if (location == m_current)
            return; // rebuilds and redirects that land on the same place are no visit
        if (m_current)
            pushBounded(m_back, *m_current);
        // A new visit starts a new branch; the locations left by going back no longer follow from
        // it.
        m_forward.clear();
    }
    m_current = location;
    emit changed();
}

void NavigationHistory::pushBounded(QStringList &stack, const QString &location)
{
    stack.append(location);
    while (stack.size() > kMaxEntries)
        stack.removeFirst();
}

// The caller makes sure that `from` is not empty and the router exists. With back [A, B] and
// current C, a back move leaves back [A] and forward [C], and the router's signal makes B current.
// If the router redirects the move, the location it lands on becomes current instead.
void NavigationHistory::moveTo(QStringList &from, QStringList &to)
{
    const QString target = from.takeLast();
    if (m_current)
        pushBounded(to, *m_current);
    m_navigating = true;
    m_router->go(target);
    // A move that changed nothing at the router (it was sent back where it stood) must not leave
    // the flag for the next real visit.
    m_navigating = false;
    emit changed();
}

void NavigationHistory::setBackGuard(QObject *owner, BackGuard guard)
{
    m_guardOwner = owner;
    m_backGuard = std::move(guard);
    // A question still open belonged to the former guard and must not block back moves under the
    // new one.
    m_guardAsking = false;
}

void NavigationHistory::clearBackGuard(const QObject *owner)
{
    // A page that closes late must not remove the guard its successor has already set.
    if (m_guardOwner != owner)
        return;
    m_guardOwner = nullptr;
    m_backGuard = {};
    m_guardAsking = false;
}

void NavigationHistory::goBack()
{
    if (!m_router)
        return;
    if (!hasBackGuard()) {
        moveBack();
        return;
    }
    if (m_guardAsking)
        return;
    m_guardAsking = true;
    QPointer<NavigationHistory> self(this);
    // Shared by all copies of the callback, so that only the first answer counts whichever copy
    // gives it.
    auto answered = std::make_shared<bool>(false);
    m_backGuard([self, answered, from = m_current](bool leave) {
        if (!self || std::exchange(*answered, true))
            return;
        self->m_guardAsking = false;
        // The answer may come much later, when the user is already elsewhere; going back from
        // there would leave a page that was never asked about.
        if (leave && self->m_router && self->m_current == from)
            self->moveBack();
    });
}

void NavigationHistory::moveBack()
{
    if (m_back.isEmpty()) {
        // `m_navigating` stays false here, so the page being left goes on the back stack like on
        // any visit.
        m_router->go(routes::performanceProfile);
        return;
    }
    moveTo(m_back, m_forward);
}

void NavigationHistory::goForward()
{
    if (!m_router || m_forward.isEmpty())
        return;
    moveTo(m_forward, m_back);
}

void NavigationHistory::goHome()
{
    if (m_router)
        m_router->go(routes::performanceProfile);
}

std::function<void()> NavigationHistory::backAction()
{
    return [history = QPointer<NavigationHistory>(this)] {
        if (history)
            history->goBack();
    };
}

std::function<void()> NavigationHistory::forwardAction()
{
    return [history = QPointer<NavigationHistory>(this)] {
        if (history)
            history->goForward();
    };
}

std::function<void()> NavigationHistory::homeAction()
{
    return [history = QPointer<NavigationHistory>(this)] {
        if (history)
            history->goHome();
    };
}

} // namespace kestrevan
