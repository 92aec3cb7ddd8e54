#pragma once

#include "core/navigation/routing_table.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace kestrevan {

class AppRouter;
class ScreenRegistry;
class ShellRouteView;

// The root navigator: shows the page of the router's current state, a top-level screen, the
// shell with its nested page, or the router's default page. A navigation that keeps the page
// (the same route, path and arguments; a new query alone) keeps the widget and its state;
// between two routes of the shell the shell itself stays.
class RouterView final : public QWidget {
    Q_OBJECT

public:
    RouterView(AppRouter &router, const ScreenRegistry &screens, QWidget *parent = nullptr);

    // The top-level page shown: a screen, the shell, or the default page.
    QWidget *currentPage() const { return m_page; }
    // The shell, while a route inside it shows.
    ShellRouteView *shell() const;
    // The screen of the current route, wherever it stands (or the default page standing for it).
    QWidget *currentScreen() const;

private:
    void sync();
    void replacePage(QWidget *page);
    void goHome();

    QPointer<AppRouter> m_router;
    const ScreenRegistry &m_screens;
    QPointer<QWidget> m_page;
    std::optional<RouteMatch> m_rootMatch; // the top-level route shown, if that is what shows
};

} // namespace kestrevan
