/*
 * Keeps one page on display that fits the router's state. Each location change runs sync, which
 * chooses an error page, the shell view or a root screen. The shell view is kept from one shell
 * route to the next and only told what to show, while a root screen stays as long as the new match
 * counts as the same page. Every exchange goes through replacePage, and m_rootMatch is set only
 * while a root route is shown.
 */
#include "presentation/screens/root/router_view.h"

#include "core/navigation/app_router.h"
#include "presentation/screens/root/router_error_page.h"
#include "presentation/screens/root/screen_registry.h"
#include "presentation/screens/root/shell_route_view.h"

#include <QVBoxLayout>

namespace kestrevan {

RouterView::RouterView(AppRouter &router, const ScreenRegistry &screens, QWidget *parent)
    : QWidget(parent), m_router(&router), m_screens(screens)
{
    setObjectName(QStringLiteral("routerView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&router, &AppRouter::locationChanged, this, &RouterView::sync);
    sync();
}

ShellRouteView *RouterView::shell() const
{
    return qobject_cast<ShellRouteView *>(m_page.data());
}

QWidget *RouterView::currentScreen() const
{
    if (ShellRouteView *shellView = shell()) {
        const int branch = shellView->currentBranch();
        // A negative branch means that the shell shows a page outside its branches.
        return branch >= 0 ? shellView->branchScreen(branch) : shellView->shellPageScreen();
    }
    return m_page;
}

void RouterView::goHome()
{
    if (m_router)
        m_router->go(m_router->initialLocation());
}

void RouterView::sync()
{
    if (!m_router)
        return;
    const RouterState &state = m_router->state();
    auto onHome = [this] { goHome(); };
    if (state.error || !state.match) {
        // Forgotten, so that a later return to the same root route builds its screen again instead
        // of stopping at the isSamePage test.
        m_rootMatch.reset();
        replacePage(RouterErrorPage::forError(state, onHome));
        return;
    }
    const RouteMatch &match = *state.match;
    if (match.route.placement != RoutePlacement::Root) {
        m_rootMatch.reset();
        ShellRouteView *shellView = shell();
        if (!shellView) {
            shellView = new ShellRouteView(m_screens, onHome);
            replacePage(shellView);
        }
        shellView->showRoute(match);
        return;
    }
    if (m_rootMatch && isSamePage(*m_rootMatch, match))
        return;
    QWidget *screen = nullptr;
    if (const ScreenRegistry::ScreenFactory factory = m_screens.screen(match.route.screen))
        screen = factory(match.arguments);
    // Covers both an unregistered screen and a factory that returned null.
    if (!screen)
        screen = RouterErrorPage::forMissingScreen(match, onHome);
    // Pausing a page's tickers while the application is in the background wraps it here, in a
    // later change.
    replacePage(screen);
    // Stored for the missing-screen page too, so the same match does not rebuild it.
    m_rootMatch = match;
}

void RouterView::replacePage(QWidget *page)
{
    layout()->addWidget(page);
    if (m_page) {
        layout()->removeWidget(m_page);
        m_page->hide();
        m_page->deleteLater(); // it may be the sender of this very navigation
    }
    m_page = page;
    page->show();
}

} // namespace kestrevan
