#pragma once

#include "core/navigation/routing_table.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QStackedWidget;

namespace kestrevan {

class MainTabEntrances;
class ScreenRegistry;

// The shell route: its own navigator nested in the root one, inside the main layout. The
// navigator shows either the tab shell or one shell page. Each of the three tab branches keeps
// its page, with all its state (scroll positions included), from its first visit for as long as
// the shell stands; switching tabs only changes which branch shows. A shell page is replaced on
// every navigation to another one.
class ShellRouteView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kBranchCount = 3;

    // `onHome` is the default page's way home.
    ShellRouteView(const ScreenRegistry &screens, std::function<void()> onHome, QWidget *parent = nullptr);

    // Shows the route `match` (a branch route or a shell page).
    void showRoute(const RouteMatch &match);

    // The branch shown, or -1 while a shell page is shown.
    int currentBranch() const;
    // The screen of branch `index` (or its default page), or null before its first visit.
    QWidget *branchScreen(int index) const;
    // The screen of the shell page shown (or its default page), or null while a branch shows.
    QWidget *shellPageScreen() const;
    // Null until the first tab shows.
    MainTabEntrances *tabShell() const { return m_tabShell; }

private:
    QWidget *buildScreen(const RouteMatch &match) const;
    void showBranch(const RouteMatch &match);
    void showShellPage(const RouteMatch &match);

    const ScreenRegistry &m_screens;
    std::function<void()> m_onHome;
    QStackedWidget *m_navigator;
    MainTabEntrances *m_tabShell = nullptr;
    QStackedWidget *m_branches;
    std::array<QPointer<QWidget>, kBranchCount> m_branchScreens{};
    QPointer<QWidget> m_shellPage;
    QPointer<QWidget> m_shellPageScreen;
    std::optional<RouteMatch> m_shellPageMatch;
};

// Whether two matches show the same page: the same route at the same path with the same screen
// arguments. A change of query alone keeps the page.
bool isSamePage(const RouteMatch &a, const RouteMatch &b);

} // namespace kestrevan
