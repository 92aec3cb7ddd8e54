/*
 * Checks how a router location becomes widgets: which screen is made, when it is kept and when it
 * is destroyed. The fixture registers screens under their keys and counts each creation; go() then
 * moves the router, drains events and returns the screen now shown. Routes inside the shell share
 * one ShellRouteView, whose tab branches keep their pages, while a top-level route ends the shell.
 * A returned pointer can dangle after a later navigation, so tests that check for a page's end
 * hold a QPointer.
 */
#include "core/navigation/app_route_paths.h"
#include "core/navigation/app_router.h"
#include "core/navigation/route_extras.h"
#include "presentation/screens/root/router_error_page.h"
#include "presentation/screens/root/router_view.h"
#include "presentation/screens/root/screen_registry.h"
#include "presentation/screens/root/shell_route_view.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/motion/page_entrance.h"
#include "root/router_config.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace kestrevan {
namespace {

// A screen with its own scrolling list, taller than its view.
class ScrollingScreen final : public QWidget {
public:
    ScrollingScreen()
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        scroll = new QScrollArea(this);
        auto *content = new QWidget;
        // At 3000 tall in a 400 tall view the scroll bar reaches about 2600, so the positions 700
        // and 1200 used below are not clamped.
        content->setFixedSize(600, 3000);
        scroll->setWidget(content);
        scroll->setFixedHeight(400);
        layout->addWidget(scroll);
    }
    QScrollArea *scroll;
};

// A screen that navigates on a click and then goes on with its own state, as widgets do after
// emitting: it must still exist when the navigation returns.
class NavigatingScreen final : public QWidget {
public:
    explicit NavigatingScreen(std::function<void()> navigate) : m_navigate(std::move(navigate)) {}
    int clicks = 0;

protected:
    void mouseReleaseEvent(QMouseEvent *) override
    {
        // The view must not delete this screen inside the call, since the counter and update()
        // still use the object. Deletion has to wait until the click handler has returned.
        m_navigate();
        ++clicks;
        update();
    }

private:
    std::function<void()> m_navigate;
};

// A screen that wants a fixed size, however much room it gets.
class TallScreen final : public QWidget {
public:
    QSize sizeHint() const override { return {600, 2000}; }
};

// The application's routes without redirects, a registry of stand-in screens that count how
// often they are made, and the view, in a window of the design size.
class RouterViewTest : public ::testing::Test {
protected:
    RouterViewTest()
    {
        AppRouter::Config config;
        config.routes = RouterConfig::routes();
        config.initialLocation = routes::login;
        router = std::make_unique<AppRouter>(config);
        // No screen is added here for Login, Profile or the postgame route; the test of the
        // default page depends on that.
        for (ScreenKey key : {ScreenKey::Performance, ScreenKey::GameAnalysis, ScreenKey::Goals})
            add(key, [] { return new ScrollingScreen; });
        add(ScreenKey::Settings, [] { return new TallScreen; });
        add(ScreenKey::Diagnostics,
            [this] { return new NavigatingScreen([this] { router->go(routes::settings); }); });
        add(ScreenKey::LessonViewer, [] { return new QWidget; });
        add(ScreenKey::PerformanceProfileEmpty, [] { return new QWidget; });
    }

    // Counted under the screen's name.
    void add(ScreenKey key, std::function<QWidget *()> make)
    {
        screens.addScreen(key, [this, screen = screenKeyName(key), make](const ScreenArguments &arguments) {
            ++made[screen];
            // Holds the arguments of the latest creation only, so a test reads them right after
            // the navigation it checks.
            received[screen] = arguments;
            return make();
        });
    }

    // Created at first use, which leaves a test time to change the registry before that, as the
    // main layout test does with setShell().
    RouterView &view()
    {
        if (!m_view) {
            m_view = std::make_unique<RouterView>(*router, screens);
            m_view->resize(1440, 900);
            m_view->show();
        }
        return *m_view;
    }

    QWidget *go(const QString &location, const QVariantMap &extra = {})
    {
        // The view has to exist before the router moves, so that it is there to follow the change.
        view();
        router->go(location, extra);
        test::drainEvents();
        return view().currentScreen();
    }

    std::unique_ptr<AppRouter> router;
    ScreenRegistry screens;
    QHash<QString, int> made;
    QHash<QString, ScreenArguments> received;

private:
    // Declared last and so destroyed first, while the router and the registry it was built on
    // still exist.
    std::unique_ptr<RouterView> m_view;
};

TEST_F(RouterViewTest, ABranchKeepsItsPageAndScrollPositionAcrossTabSwitches)
{
    auto *profile = static_cast<ScrollingScreen *>(go(routes::performanceProfile));
    ShellRouteView *shell = view().shell();
    ASSERT_NE(shell, nullptr);
    profile->scroll->verticalScrollBar()->setValue(700);

    go(routes::gameAnalysis);
    EXPECT_EQ(shell->currentBranch(), 1);
    auto *goals = static_cast<ScrollingScreen *>(go(routes::goals));
    goals->scroll->verticalScrollBar()->setValue(1200);
    go(routes::settings); // a shell page covers the tabs
    EXPECT_EQ(shell->currentBranch(), -1);

    EXPECT_EQ(go(routes::performanceProfile), profile);
    EXPECT_EQ(profile->scroll->verticalScrollBar()->value(), 700);
    // A query does not make a new page: the branch's existing one comes back, scroll position
    // included.
    EXPECT_EQ(go("/goals?tab=custom"), goals);
    EXPECT_EQ(goals->scroll->verticalScrollBar()->value(), 1200);
    EXPECT_EQ(view().shell(), shell) << "the shell stands between its routes";
    EXPECT_EQ(made["PerformanceScreen"], 1);
    EXPECT_EQ(made["GoalsScreen"], 1);
    // Entering a tab again plays its page entrance again.
    EXPECT_EQ(shell->tabShell()->generations().value(0), 1);
    EXPECT_EQ(PageEntrance::generationOf(profile), 1);

    // Leaving the shell for a top-level page ends it, branches and all.
    QPointer<QWidget> gone = profile;
    go(routes::diagnostics);
    EXPECT_EQ(view().shell(), nullptr);
    test::drainEvents();
    EXPECT_TRUE(gone.isNull());
    go(routes::performanceProfile);
    EXPECT_EQ(made["PerformanceScreen"], 2);
}

TEST_F(RouterViewTest, RoutesWithoutTheirScreenAndUnknownPlacesShowTheDefaultPage)
{
    struct Case {
        QString location;
        QString title;
        QString message;
        bool inShell;
    };
    // The first three locations match a route that has no registered screen, and the message names
    // the full path, id included. The last matches no route, and its query comes back in the
    // message unchanged, tags and all.
    const Case cases[] = {
        {routes::login, "Page Not Available", "/login has no screen in this build yet.", false},
        {routes::profile, "Page Not Available", "/profile has no screen in this build yet.", true},
        {"/postgame-game-analysis/8123456789", "Page Not Available",
         "/postgame-game-analysis/8123456789 has no screen in this build yet.", true},
        {"/matches/1?x=<b>bold</b>", "Page Not Found",
         "No route matches the location \"/matches/1?x=<b>bold</b>\".", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.location.toStdString());
        auto *page = qobject_cast<RouterErrorPage *>(go(c.location));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->title(), c.title);
        EXPECT_EQ(page->message(), c.message);
        EXPECT_EQ(view().shell() != nullptr, c.inShell);
    }
    // Home leads to where a launch starts.
    auto *page = qobject_cast<RouterErrorPage *>(view().currentScreen());
    // The page clicked is the one left open by the loop's last case. Its button leads to the
    // router's initial location, which the fixture sets to login.
    QTest::mouseClick(page->homeButton(), Qt::LeftButton, {}, QPoint(5, 5));
    test::drainEvents();
    EXPECT_EQ(router->location(), routes::login);
}

TEST_F(RouterViewTest, ScreensReceiveTheirArgumentsFromPathAndExtraData)
{
    go("/lesson/8123456789");
    // The match id comes from the path; viewerUrl is an empty string when no extra data brings
    // one.
    EXPECT_EQ(received["LessonViewerScreen"],
              (ScreenArguments{{"matchId", "8123456789"}, {"viewerUrl", ""}}));
    // Without extra data isNoData is true. The navigation after it has the same path and differs
    // only in that flag, yet a second page is made.
    go(routes::performanceProfileNoData);
    EXPECT_EQ(received["PerformanceProfileEmptyScreen"], (ScreenArguments{{"isNoData", true}}));
    go(routes::performanceProfileNoData, {{route_extras::isNoData, false}});
    EXPECT_EQ(received["PerformanceProfileEmptyScreen"], (ScreenArguments{{"isNoData", false}}))
        << "new arguments make a new page";
    EXPECT_EQ(made["PerformanceProfileEmptyScreen"], 2);
}

TEST_F(RouterViewTest, AShellPageIsInsetAtTheTopAndAsTallAsItsScreen)
{
    QWidget *screen = go(routes::settings);
    QWidget *frame = screen->parentWidget();
    // The screen starts 16 pixels in from each side of its frame, hence 32 less in width, and its
    // height of 2000 comes from its size hint.
    EXPECT_EQ(screen->geometry(), QRect(16, 0, frame->width() - 32, 2000));
    EXPECT_GT(screen->height(), view().height()) << "the screen takes its own height, not the room's";
}

TEST_F(RouterViewTest, AQueryAloneKeepsATopLevelPageAndANavigationFromInsideAPageIsSafe)
{
    QWidget *diagnostics = go("/diagnostics?from=menu");
    EXPECT_EQ(go("/diagnostics?from=title-bar"), diagnostics);
    EXPECT_EQ(made["DiagnosticsScreen"], 1);

    // The page's own click replaces the page while the click is being handled.
    QPointer<QWidget> old = diagnostics;
    QTest::mouseClick(diagnostics, Qt::LeftButton);
    EXPECT_EQ(router->location(), routes::settings);
    test::drainEvents();
    EXPECT_TRUE(old.isNull());
    EXPECT_NE(view().shell(), nullptr);
}

TEST_F(RouterViewTest, TheMainLayoutWrapsTheShellOnceForAllItsRoutes)
{
    int layouts = 0;
    // Has to be set before the first go(), which creates the view and with it the shell.
    screens.setShell([&layouts](QWidget *child) {
        ++layouts;
        auto *layout = new QWidget;
        layout->setObjectName(QStringLiteral("mainLayout"));
        auto *column = new QVBoxLayout(layout);
        column->setContentsMargins(0, 64, 0, 0); // room for a bar above the content
        column->addWidget(child);
        return layout;
    });
    QWidget *settings = go(routes::settings);
    EXPECT_EQ(settings->mapTo(view().shell(), QPoint(0, 0)).y(), 64);
    go(routes::goals);
    go(routes::profile);
    EXPECT_EQ(layouts, 1);
    // The last route, Profile, has no screen of its own, so the default page sits inside the main
    // layout too.
    EXPECT_TRUE(view().shell()->findChild<QWidget *>("mainLayout")->isAncestorOf(view().currentScreen()));
}

} // namespace
} // namespace kestrevan
