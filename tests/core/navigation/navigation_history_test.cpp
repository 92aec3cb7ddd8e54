/*
 * Drives a navigation history through a real router and checks where the router lands and what the
 * history holds behind, at and ahead of the current location. Visits reach the history through the
 * router it is attached to, while back, forward and home moves start in the history and go out
 * through that router. The fixture starts on the sign-in page, which leaves the history empty.
 * Later tests cover moves that do not complete: a redirect, a destroyed router or history, and a
 * guard that answers late.
 */
#include "core/navigation/app_route_paths.h"
#include "core/navigation/app_router.h"
#include "core/navigation/navigation_history.h"
#include "root/router_config.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace kestrevan;

namespace {

// A history attached to a real router over the application's routes. The redirect is the test's
// own: none unless a test sets `redirect`.
class NavigationHistoryTest : public ::testing::Test {
protected:
    NavigationHistoryTest()
    {
        AppRouter::Config config;
        config.routes = RouterConfig::routes();
        // Looks up the member at call time instead of copying it, so a test can set or clear
        // `redirect` after the router is built and the next navigation obeys it.
        config.redirect = [this](const QString &path) { return redirect ? redirect(path) : std::nullopt; };
        config.initialLocation = routes::login;
        router = std::make_unique<AppRouter>(config);
        history.attach(router.get());
    }

    void visit(std::initializer_list<const char *> locations)
    {
        for (const char *location : locations)
            router->go(QString::fromUtf8(location));
    }

    static QString match(int i) { return QStringLiteral("/postgame-game-analysis/%1").arg(i); }

    // Members are destroyed in reverse order, so the history goes first, then the router, and
    // `redirect` outlives the router whose configured callback reads it.
    AppRouter::Redirect redirect;
    std::unique_ptr<AppRouter> router;
    NavigationHistory history;
};

} // namespace

TEST_F(NavigationHistoryTest, BackAndForwardWalkTheVisitsAndANewVisitEndsTheForwardPath)
{
    visit({"/goals", "/settings", "/profile"});
    EXPECT_EQ(history.backStack(), (QStringList{"/goals", "/settings"}));
    EXPECT_EQ(history.current(), "/profile");

    history.goBack();
    EXPECT_EQ(router->location(), "/settings");
    EXPECT_EQ(history.backStack(), QStringList{"/goals"});
    EXPECT_EQ(history.forwardStack(), QStringList{"/profile"});
    EXPECT_EQ(history.current(), "/settings");

    history.goForward();
    EXPECT_EQ(router->location(), "/profile");
    EXPECT_EQ(history.backStack(), (QStringList{"/goals", "/settings"}));
    EXPECT_TRUE(history.forwardStack().isEmpty());
    EXPECT_EQ(history.current(), "/profile");

    history.goBack();
    // Back left /goals behind and /profile ahead of /settings; the new visit pushes /settings and
    // drops /profile.
    visit({"/session"});
    EXPECT_EQ(history.backStack(), (QStringList{"/goals", "/settings"}));
    EXPECT_FALSE(history.canGoForward());
    EXPECT_EQ(history.current(), "/session");

    history.goForward(); // nothing ahead: nothing happens
    EXPECT_EQ(router->location(), "/session");
}

TEST_F(NavigationHistoryTest, BackWithNothingBehindGoesToTheProfileTabAsANewVisit)
{
    visit({"/settings"});
    ASSERT_FALSE(history.canGoBack());
    history.goBack();
    EXPECT_EQ(router->location(), routes::performanceProfile);
    EXPECT_EQ(history.backStack(), QStringList{"/settings"});
    EXPECT_EQ(history.current(), routes::performanceProfile);

    history.goHome(); // already there: no visit
    EXPECT_EQ(history.backStack(), QStringList{"/settings"});
}

TEST_F(NavigationHistoryTest, EachStackKeepsTheFiftyMostRecent)
{
    // Visiting 52 locations leaves 51 behind the current one, one more than the stack holds, so
    // the oldest entry is dropped.
    for (int i = 1; i <= 52; ++i)
        router->go(match(i));
    QStringList expected;
    for (int i = 2; i <= 51; ++i)
        expected.append(match(i));
    EXPECT_EQ(history.backStack(), expected) << "the 2nd to the 51st; the 1st is gone";
    EXPECT_EQ(history.current(), match(52));

    for (int i = 0; i < 50; ++i)
        history.goBack();
    EXPECT_EQ(history.current(), match(2));
    EXPECT_EQ(history.forwardStack().size(), NavigationHistory::kMaxEntries);
    // The 50 moves put 52, 51 and so on down to 3 ahead; the list starts with the location left
    // first, so its first entry is the farthest ahead.
    EXPECT_EQ(history.forwardStack().first(), match(52));
    EXPECT_FALSE(history.canGoBack());
}

TEST_F(NavigationHistoryTest, SignInAndSetUpLocationsEmptyTheHistory)
{
    // The entry with a query shows that the path alone decides whether the history is emptied.
    for (const char *auth :
         {"/login", "/manual-auth", "/gsi-setup", "/end-user-license-agreement", "/login?next=x"}) {
        SCOPED_TRACE(auth);
        visit({"/goals", "/settings", "/profile"});
        history.goBack();
        ASSERT_TRUE(history.canGoBack());
        ASSERT_TRUE(history.canGoForward());
        // Created after the set-up moves, so the count covers the sign-in navigation alone:
        // emptying both stacks and the current location is announced once.
        QSignalSpy changed(&history, &NavigationHistory::changed);
        router->go(QString::fromUtf8(auth));
        EXPECT_FALSE(history.canGoBack());
        EXPECT_FALSE(history.canGoForward());
        EXPECT_EQ(history.current(), std::nullopt);
        EXPECT_EQ(changed.count(), 1);

        router->go("/goals"); // the first visit after them has nothing behind it
        EXPECT_FALSE(history.canGoBack());
    }
}

TEST_F(NavigationHistoryTest, ANewQueryIsANewLocationAndTheSameLocationAgainIsNone)
{
    visit({"/session?match=1", "/session?match=2"});
    EXPECT_EQ(history.backStack(), QStringList{"/session?match=1"});
    EXPECT_EQ(history.current(), "/session?match=2");

    QSignalSpy changed(&history, &NavigationHistory::changed);
    // Neither the bare signal nor the repeated go changes the location, so the history must
    // compare it with its current entry before it records or announces anything.
    emit router->locationChanged(); // a rebuild that lands on the same place
    router->go("/session?match=2");
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(history.backStack(), QStringList{"/session?match=1"});
}

// The router may send a back move somewhere else, or nowhere at all; the move must not leave
// its flag behind, or the next real visit would go unrecorded.
TEST_F(NavigationHistoryTest, ABackMoveTheRouterIgnoresDoesNotSwallowTheNextVisit)
{
    visit({"/goals", "/settings"});
    redirect = [](const QString &path) -> std::optional<QString> {
        if (path == routes::goals)
            return routes::settings; // sent back where the user stands
        return std::nullopt;
    };
    history.goBack();
    EXPECT_EQ(router->location(), "/settings");
    redirect = {};
    router->go("/profile");
    EXPECT_EQ(history.current(), "/profile");
    // The ignored move had already taken /goals off the back stack, so the visit to /profile
    // leaves just /settings behind.
    EXPECT_EQ(history.backStack(), QStringList{"/settings"});
}

TEST_F(NavigationHistoryTest, TheCallbacksDoNothingWithoutARouterOrAfterTheHistoryIsGone)
{
    NavigationHistory detached;
    detached.goBack();
    detached.goForward();
    detached.goHome();
    EXPECT_EQ(detached.current(), std::nullopt);

    // A second history on the same router: the fixture's history also follows the move this one
    // makes to /goals, which the last check relies on.
    auto back = std::make_unique<NavigationHistory>();
    back->attach(router.get());
    visit({"/goals", "/settings"});
    const std::function<void()> action = back->backAction();
    action();
    EXPECT_EQ(router->location(), "/goals");
    back.reset();
    action(); // must not touch the deleted history
    EXPECT_EQ(router->location(), "/goals");

    router.reset();
    history.goBack(); // the router is gone
    EXPECT_EQ(history.current(), "/goals");
}

TEST_F(NavigationHistoryTest, ABackGuardAnswersFirstAndOnlyItsLeaveMoves)
{
    visit({"/goals", "/settings"});
    QObject page;
    std::function<void(bool)> pending;
    int asked = 0;
    // Keeps the answer callback instead of calling it, so the test decides what happens between
    // the question and the reply.
    history.setBackGuard(&page, [&](std::function<void(bool)> answer) {
        ++asked;
        pending = std::move(answer);
    });

    history.goBack();
    history.goBack(); // still asking: nothing more
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(history.current(), "/settings");
    // A refusal also closes the question, so the next back move asks again.
    pending(false);
    EXPECT_EQ(history.current(), "/settings");
    EXPECT_EQ(history.backStack(), QStringList{"/goals"});

    history.goBack();
    EXPECT_EQ(asked, 2);
    pending(true);
    EXPECT_EQ(history.current(), "/goals");
    EXPECT_EQ(history.forwardStack(), QStringList{"/settings"});
    // A second move would find nothing behind /goals and land on the profile tab.
    pending(true); // a second answer is no second move
    EXPECT_EQ(history.current(), "/goals");

    // A guard that answers at once.
    history.goForward();
    // The forward move just made went through unasked; had it waited for an answer, the back move
    // below would start at /goals and end on the profile tab.
    history.setBackGuard(&page, [](std::function<void(bool)> answer) { answer(true); });
    history.goBack();
    EXPECT_EQ(history.current(), "/goals");
}

TEST_F(NavigationHistoryTest, ALateLeaveIsDroppedAndAGoneOrClearedGuardIsNotAsked)
{
    visit({"/goals", "/settings"});
    std::function<void(bool)> pending;
    int asked = 0;
    const auto guard = [&](std::function<void(bool)> answer) {
        ++asked;
        pending = std::move(answer);
    };
    {
        // The guard lives as long as this object, so the end of the block removes it without a
        // call to clearBackGuard.
        QObject page;
        history.setBackGuard(&page, guard);
        history.goBack();
        router->go(QStringLiteral("/profile")); // the user moved on meanwhile
        pending(true);
        EXPECT_EQ(history.current(), "/profile");
    }
    EXPECT_FALSE(history.hasBackGuard());
    history.goBack();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(history.current(), "/settings");

    QObject kept;
    QObject other;
    history.setBackGuard(&kept, guard);
    history.clearBackGuard(&other); // not its guard
    EXPECT_TRUE(history.hasBackGuard());
    history.clearBackGuard(&kept);
    history.goBack();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(history.current(), "/goals");
}
