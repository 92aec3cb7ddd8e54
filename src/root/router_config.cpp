/*
 * Declares the application's routes and builds the router that guards them. Each table entry ties
 * a path to a screen and a placement, and some add a function that turns path parameters and
 * extras into screen arguments. On a navigation the router asks the redirect callback, which reads
 * the sign-in, storage and game-state results afresh and leaves the decision to decideRedirect.
 * Changes in sign-in or in the goal settings make the router look again, and an observer reports
 * moves as breadcrumbs.
 */
#include "root/router_config.h"

#include "core/auth/auth_source.h"
#include "core/navigation/app_route_paths.h"
#include "core/navigation/redirect_rule.h"
#include "core/navigation/route_extras.h"
#include "core/navigation/screen_key.h"
#include "core/services/performance/normalize_route.h"
#include "core/services/storage_service.h"
#include "presentation/providers/goal_setting_provider.h"

#include <QPointer>

namespace kestrevan {

namespace {

// The index is -1 because only branch routes have a tab position; shellPage does the same.
RouteDefinition root(const QString &path, ScreenKey screen, ScreenArgumentsBuilder arguments = {})
{
    return {path, screen, RoutePlacement::Root, -1, std::move(arguments)};
}

// index is the tab's position in the shell, so the numbers in the table must match the order of
// the tabs.
RouteDefinition branch(int index, const QString &path, ScreenKey screen)
{
    return {path, screen, RoutePlacement::Branch, index, {}};
}

RouteDefinition shellPage(const QString &path, ScreenKey screen, ScreenArgumentsBuilder arguments = {})
{
    return {path, screen, RoutePlacement::ShellPage, -1, std::move(arguments)};
}

// The extras are ignored. A path with matchId 42 gives matchId "42"; if the parameter is missing,
// QHash::value gives an empty string, so the screen still receives the key.
ScreenArguments matchIdOnly(const QHash<QString, QString> &parameters, const QVariantMap &)
{
    return {{QStringLiteral("matchId"), parameters.value(QStringLiteral("matchId"))}};
}

} // namespace

RoutingTable RouterConfig::routes()
{
    return RoutingTable({
        root(routes::gsiSetup, ScreenKey::GsiSetup),
        root(routes::login, ScreenKey::Login),
        root(routes::endUserLicenseAgreement, ScreenKey::EndUserLicenseAgreement,
             [](const QHash<QString, QString> &, const QVariantMap &extra) {
                 return ScreenArguments{
                     {route_extras::isReconsent, extraFlag(extra, route_extras::isReconsent, false)}};
             }),
        root(routes::manualAuth, ScreenKey::ManualAuth),
        root(routes::diagnostics, ScreenKey::Diagnostics),
        root(routes::performanceMonitor, ScreenKey::PerformanceMonitor),
        root(routes::lesson, ScreenKey::LessonViewer,
             [](const QHash<QString, QString> &parameters, const QVariantMap &extra) {
                 // matchId comes from the path, but the viewer's URL comes from the extras, so the
                 // path alone does not carry everything this screen is given.
                 return ScreenArguments{
                     {QStringLiteral("matchId"), parameters.value(QStringLiteral("matchId"))},
                     {route_extras::viewerUrl, extraText(extra, route_extras::viewerUrl)}};
             }),
        // The shell: first the tab shell's branches, then the pages outside the tabs.
        branch(0, routes::performanceProfile, ScreenKey::Performance),
        branch(1, routes::gameAnalysis, ScreenKey::GameAnalysis),
        branch(2, routes::goals, ScreenKey::Goals),
        shellPage(routes::profile, ScreenKey::Profile),
        shellPage(routes::settings, ScreenKey::Settings),
        shellPage(routes::coachCallouts, ScreenKey::CoachCallouts),
        shellPage(routes::performanceProfileNoData, ScreenKey::PerformanceProfileEmpty,
                  [](const QHash<QString, QString> &, const QVariantMap &extra) {
                      // The fallback is true here, the opposite of the reconsent flag's: opened
                      // without extras, this page counts as having no data.
                      return ScreenArguments{
                          {route_extras::isNoData, extraFlag(extra, route_extras::isNoData, true)}};
                  }),
        shellPage(routes::postgameAnalysis, ScreenKey::PgaDetail, &matchIdOnly),
        shellPage(routes::session, ScreenKey::SessionAnalysis),
    });
}

QString RouterConfig::initialLocation(const QString &platformDefaultRoute)
{
    // Both "/" and an empty route mean that the platform asked for nothing particular, so login is
    // used. Another route, such as "/example", is kept and still passes through the redirect.
    return platformDefaultRoute == QLatin1String("/") || platformDefaultRoute.isEmpty()
               ? routes::login
               : platformDefaultRoute;
}

// The router is created with new and given parent, so a caller that passes a null parent has to
// delete it.
AppRouter *RouterConfig::router(AuthSource &auth, GoalSettingProvider &goalSetting,
                                std::function<bool()> gsiSucceeded, QObject *parent, Options options)
{
    std::function<const StorageService *()> storage = options.storage;
    // Calling an empty std::function throws, so a missing provider is replaced by one that returns
    // null, and the redirect can call storage() without a test.
    if (!storage)
        storage = [] { return static_cast<const StorageService *>(nullptr); };
    Options::Breadcrumb breadcrumb = options.breadcrumb;

    QPointer<AuthSource> signIn(&auth);
    AppRouter::Config config;
    config.routes = routes();
    config.redirect = [signIn, storage, gsiSucceeded](const QString &path) -> std::optional<QString> {
        // The router may outlive the sign-in source; with that gone there is nothing to decide on,
        // and the path is left as it is.
        if (!signIn)
            return std::nullopt;
        return decideRedirect(path, readRedirectInputs(*signIn, storage(), gsiSucceeded));
    };
    config.initialLocation = initialLocation(options.platformDefaultRoute);
    config.observers.append([breadcrumb](const RouterState &from, const RouterState &to) {
        // Breadcrumbs carry route keys, never the ids or query of a location.
        if (!breadcrumb)
            return;
        QVariantMap data;
        // A move with no previous path, such as the first, sends "to" without a "from".
        if (!from.path.isEmpty())
            data.insert(QStringLiteral("from"), normalizeRoute(from.path));
        data.insert(QStringLiteral("to"), normalizeRoute(to.path));
        breadcrumb(QStringLiteral("navigation"), QStringLiteral("navigation"), data);
    });

    auto *router = new AppRouter(std::move(config), parent);
    // The redirect only reads state when asked. These signals are what make the router ask again
    // when that state changes without a navigation.
    router->addRefreshSource(&auth, &AuthSource::changed);
    router->addRefreshSource(&goalSetting, &GoalSettingProvider::changed);
    return router;
}

} // namespace kestrevan
