/*
 * Checks how text becomes a location and how a location finds its route. Parsing accepts or
 * refuses the text and settles one spelling for it. The application's route table takes a path,
 * together with extra values passed beside it, and yields the screen, its placement and its
 * arguments. The final test covers the location a launch begins on.
 */
#include "core/navigation/route_location.h"
#include "root/router_config.h"

#include <gtest/gtest.h>

#include <optional>

using namespace kestrevan;

TEST(RouteLocation, OnlyPathsAreLocationsAndOneLocationHasOneSpelling)
{
    struct Case {
        const char *given;
        std::optional<RouteLocation> parsed;
    };
    // A trailing slash and a fragment are dropped and the query is split off, so
    // /settings/?a=1&b=2 becomes the path /settings with the query a=1&b=2. The root keeps its
    // lone slash, and a doubled slash inside a path stays. At the start a doubled slash introduces
    // a host, as in a full address, so that text is refused.
    const Case cases[] = {
        {"/goals", RouteLocation{"/goals", ""}},
        {"/goals/", RouteLocation{"/goals", ""}},
        {"/goals?tab=1#top", RouteLocation{"/goals", "tab=1"}},
        {"/settings/?a=1&b=2", RouteLocation{"/settings", "a=1&b=2"}},
        {"/", RouteLocation{"/", ""}},
        {"/?x=1", RouteLocation{"/", "x=1"}},
        {"/a//b", RouteLocation{"/a//b", ""}},
        {"", std::nullopt},
        {"goals", std::nullopt},
        {"?tab=1", std::nullopt},
        {"https://example.com/login", std::nullopt},
        {"//example.com/login", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given);
        // Comparing optionals covers both outcomes at once: refused text equals nullopt, accepted
        // text must match in path and query.
        EXPECT_EQ(RouteLocation::parse(QString::fromUtf8(c.given)), c.parsed);
    }
    EXPECT_EQ(RouteLocation::parse("/goals/?tab=1")->text(), "/goals?tab=1");
    // Splitting the query also undoes percent-encoding, so %20 arrives as a space.
    const auto items = RouteLocation::parse("/session?name=a%20b&x=1")->queryItems();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0], std::make_pair(QStringLiteral("name"), QStringLiteral("a b")));
}

// Every route of the table, the screen it names, where it stands and what its screen receives.
TEST(RouterRoutes, EveryPathFindsItsScreenPlaceAndArguments)
{
    // In the rows, branch is 0 to 2 for routes placed in a branch and -1 for the others. The extra
    // values travel beside the path and are not part of it.
    struct Case {
        const char *path;
        QVariantMap extra;
        const char *screen; // nullptr: no route
        RoutePlacement placement;
        int branch;
        ScreenArguments arguments;
    };
    using P = RoutePlacement;
    // An absent extra gives way to a default that depends on the argument: isReconsent to false,
    // isNoData to true, viewerUrl to empty text. A value of the wrong type is not converted
    // either, so 7 as viewerUrl leaves it empty.
    const Case cases[] = {
        {"/gsi-setup", {}, "GsiSetupScreen", P::Root, -1, {}},
        {"/login", {}, "LoginScreen", P::Root, -1, {}},
        {"/end-user-license-agreement",
         {},
         "EndUserLicenseAgreementScreen",
         P::Root,
         -1,
         {{"isReconsent", false}}},
        {"/end-user-license-agreement",
         {{"isReconsent", true}},
         "EndUserLicenseAgreementScreen",
         P::Root,
         -1,
         {{"isReconsent", true}}},
        // Only a bool counts; anything else is the default.
        {"/end-user-license-agreement",
         {{"isReconsent", "true"}},
         "EndUserLicenseAgreementScreen",
         P::Root,
         -1,
         {{"isReconsent", false}}},
        {"/manual-auth", {}, "ManualAuthScreen", P::Root, -1, {}},
        {"/diagnostics", {}, "DiagnosticsScreen", P::Root, -1, {}},
        {"/performance-monitor", {}, "PerformanceMonitorScreen", P::Root, -1, {}},
        {"/lesson/8123456789",
         {},
         "LessonViewerScreen",
         P::Root,
         -1,
         {{"matchId", "8123456789"}, {"viewerUrl", ""}}},
        {"/lesson/42",
         {{"viewerUrl", "https://lessons.example/42"}},
         "LessonViewerScreen",
         P::Root,
         -1,
         {{"matchId", "42"}, {"viewerUrl", "https://lessons.example/42"}}},
        {"/lesson/42",
         {{"viewerUrl", 7}},
         "LessonViewerScreen",
         P::Root,
         -1,
         {{"matchId", "42"}, {"viewerUrl", ""}}},
        {"/performance-profile", {}, "PerformanceScreen", P::Branch, 0, {}},
        {"/game-analysis", {}, "GameAnalysisScreen", P::Branch, 1, {}},
        {"/goals", {}, "GoalsScreen", P::Branch, 2, {}},
        {"/profile", {}, "ProfileScreen", P::ShellPage, -1, {}},
        {"/settings", {}, "SettingsScreen", P::ShellPage, -1, {}},
        {"/settings/coach-callouts", {}, "CoachCalloutsScreen", P::ShellPage, -1, {}},
        {"/performance-profile-no-data",
         {},
         "PerformanceProfileEmptyScreen",
         P::ShellPage,
         -1,
         {{"isNoData", true}}},
        {"/performance-profile-no-data",
         {{"isNoData", false}},
         "PerformanceProfileEmptyScreen",
         P::ShellPage,
         -1,
         {{"isNoData", false}}},
        {"/postgame-game-analysis/8123456789",
         {},
         "PgaDetailScreen",
         P::ShellPage,
         -1,
         {{"matchId", "8123456789"}}},
        {"/postgame-game-analysis/a%20b", {}, "PgaDetailScreen", P::ShellPage, -1, {{"matchId", "a b"}}},
        {"/session", {}, "SessionAnalysis", P::ShellPage, -1, {}},
        // A parameter needs its segment; literal segments match exactly.
        {"/lesson", {}, nullptr, P::Root, -1, {}},
        {"/lesson/1/2", {}, nullptr, P::Root, -1, {}},
        {"/postgame-game-analysis", {}, nullptr, P::Root, -1, {}},
        {"/Goals", {}, nullptr, P::Root, -1, {}},
        {"/settings/other", {}, nullptr, P::Root, -1, {}},
        {"/", {}, nullptr, P::Root, -1, {}},
    };
    const RoutingTable table = RouterConfig::routes();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const auto match = table.match(QString::fromUtf8(c.path), c.extra);
        if (!c.screen) {
            EXPECT_FALSE(match.has_value());
            // A row without a screen ends here, since the checks below read the match.
            continue;
        }
        ASSERT_TRUE(match.has_value());
        EXPECT_EQ(screenKeyName(match->route.screen), c.screen);
        EXPECT_EQ(match->route.placement, c.placement);
        EXPECT_EQ(match->route.branch, c.branch);
        EXPECT_EQ(match->arguments, c.arguments);
        // The matched location keeps its encoding while the argument is decoded: a%20b stays in
        // the location, and matchId is "a b".
        EXPECT_EQ(match->matchedLocation, c.path);
    }
}

TEST(RouterRoutes, ALaunchFromTheDefaultRouteStartsOnSignIn)
{
    // The table has no route for "/", so it is replaced by the sign-in page; another location such
    // as /settings is kept.
    EXPECT_EQ(RouterConfig::initialLocation("/"), "/login");
    EXPECT_EQ(RouterConfig::initialLocation("/settings"), "/settings");
}
