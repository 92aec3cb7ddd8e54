/*
 * Shows shell routes in one navigator stack whose current page is either the tab shell or a shell
 * page. A branch route fills its branch on the first visit and later just switches to it; any
 * other placement gets a fresh shell page unless the same one still stands. Both paths take their
 * widget from buildScreen. The query methods ask the navigator what is current, because the branch
 * stack keeps its index behind a shell page.
 */
#include "presentation/screens/root/shell_route_view.h"

#include "presentation/screens/root/router_error_page.h"
#include "presentation/screens/root/screen_registry.h"
#include "presentation/screens/root/shell_page_frame.h"
#include "presentation/widgets/motion/page_entrance.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace kestrevan {

bool isSamePage(const RouteMatch &a, const RouteMatch &b)
{
    return a.route.path == b.route.path && a.matchedLocation == b.matchedLocation &&
           a.arguments == b.arguments;
}

// The branch stack is created as a child of the navigator, so m_navigator must stay declared
// before m_branches.
ShellRouteView::ShellRouteView(const ScreenRegistry &screens, std::function<void()> onHome, QWidget *parent)
    : QWidget(parent), m_screens(screens), m_onHome(std::move(onHome)), m_navigator(new QStackedWidget),
      m_branches(new QStackedWidget(m_navigator))
{
    setObjectName(QStringLiteral("shell"));
    m_navigator->setObjectName(QStringLiteral("shellNavigator"));
    m_branches->hide(); // until the tab shell takes it
    for (int i = 0; i < kBranchCount; ++i) {
        auto *branch = new QWidget;
        branch->setObjectName(QStringLiteral("branch%1").arg(i));
        auto *layout = new QVBoxLayout(branch);
        layout->setContentsMargins(0, 0, 0, 0);
        m_branches->addWidget(branch);
    }

    QWidget *content = m_navigator;
    if (const ScreenRegistry::ShellFactory layout = m_screens.shell())
        content = layout(m_navigator);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(content);
}

// Falls through to the error page in two cases: no factory is registered for the key, or the
// factory answers null.
QWidget *ShellRouteView::buildScreen(const RouteMatch &match) const
{
    if (const ScreenRegistry::ScreenFactory factory = m_screens.screen(match.route.screen))
        if (QWidget *screen = factory(match.arguments))
            return screen;
    return RouterErrorPage::forMissingScreen(match, m_onHome);
}

void ShellRouteView::showRoute(const RouteMatch &match)
{
    if (match.route.placement == RoutePlacement::Branch)
        showBranch(match);
    else
        showShellPage(match);
}

void ShellRouteView::showBranch(const RouteMatch &match)
{
    const int index = match.route.branch;
    // The index addresses both the array and the stack, so a bad one leaves the view unchanged.
    if (index < 0 || index >= kBranchCount)
        return;
    if (!m_branchScreens[index]) {
        // A branch's page is built once and kept: its state lives on while other tabs show.
        QWidget *screen = buildScreen(match);
        m_branchScreens[index] = screen;
        QWidget *branch = m_branches->widget(index);
        branch->layout()->addWidget(new ShellPageFrame(new PageEntranceBranch(index, screen)));
    }
    m_branches->setCurrentIndex(index);
    if (!m_tabShell) {
        // Made at the first tab shown, so that tab plays no second entrance.
        m_tabShell = new MainTabEntrances(m_branches, index);
        m_branches->show();
        m_navigator->addWidget(m_tabShell);
    }
    m_tabShell->setCurrentIndex(index);
    m_navigator->setCurrentWidget(m_tabShell);
    // The tab shell is already current, so taking the old page out does not change what shows.
    // removeWidget does not delete the page, and m_shellPage stays set until the deferred deletion
    // runs; clearing the match is what stops showShellPage from reusing the dying page meanwhile.
    if (m_shellPage) {
        m_navigator->removeWidget(m_shellPage);
        m_shellPage->hide();
        m_shellPage->deleteLater(); // it may be the sender of this very navigation
        m_shellPageMatch.reset();
    }
}

void ShellRouteView::showShellPage(const RouteMatch &match)
{
    if (m_shellPage && m_shellPageMatch && isSamePage(*m_shellPageMatch, match)) {
        m_navigator->setCurrentWidget(m_shellPage);
        return;
    }
    QWidget *screen = buildScreen(match);
    auto *page = new ShellPageFrame(screen);
    // The new page becomes current before the old one leaves, so the stack does not fall back to
    // the tab shell in between.
    m_navigator->addWidget(page);
    m_navigator->setCurrentWidget(page);
    if (m_shellPage) {
        m_navigator->removeWidget(m_shellPage);
        m_shellPage->hide();
        m_shellPage->deleteLater();
    }
    m_shellPage = page;
    m_shellPageScreen = screen;
    m_shellPageMatch = match;
}

int ShellRouteView::currentBranch() const
{
    // After tab 2 and then a shell page, m_branches still says 2; the navigator check turns that
    // into -1.
    return m_tabShell && m_navigator->currentWidget() == m_tabShell ? m_branches->currentIndex() : -1;
}

QWidget *ShellRouteView::branchScreen(int index) const
{
    return index >= 0 && index < kBranchCount ? m_branchScreens[index].data() : nullptr;
}

QWidget *ShellRouteView::shellPageScreen() const
{
    return m_shellPage && m_navigator->currentWidget() == m_shellPage ? m_shellPageScreen.data() : nullptr;
}

} // namespace kestrevan
