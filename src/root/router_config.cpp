#include "root/router_config.h"

#include "core/auth/auth_source.h"
#include "core/di/process_instance.h"
#include "core/navigation/app_route_paths.h"
#include "core/navigation/redirect_rule.h"
#include "core/services/performance/normalize_route.h"
#include "core/services/sentry_service.h"
#include "core/services/storage_service.h"
#include "presentation/providers/goal_setting_provider.h"

#include <QPointer>

namespace kestrevan {

namespace {

RouteDefinition root(const QString &path, const QString &screen, ScreenArgumentsBuilder arguments = {})
{
    return {path, screen, RoutePlacement::Root, -1, std::move(arguments)};
}

RouteDefinition branch(int index, const QString &path, const QString &screen)
{
    return {path, screen, RoutePlacement::Branch, index, {}};
}

RouteDefinition shellPage(const QString &path, const QString &screen, ScreenArgumentsBuilder arguments = {})
{
    return {path, screen, RoutePlacement::ShellPage, -1, std::move(arguments)};
}

ScreenArguments matchIdOnly(const QHash<QString, QString> &parameters, const QVariantMap &)
{
    return {{QStringLiteral("matchId"), parameters.value(QStringLiteral("matchId"))}};
}

// Breadcrumbs carry route keys, never the ids or query of a location.
void sentryBreadcrumb(const QString &message, const QString &category, const QVariantMap &data)
{
    if (auto *sentry = ProcessInstance<SentryService>::find())
        sentry->breadcrumb(message, category, data);
}

} // namespace

RoutingTable RouterConfig::routes()
{
    return RoutingTable({
        root(routes::gsiSetup, QStringLiteral("GsiSetupScreen")),
        root(routes::login, QStringLiteral("LoginScreen")),
        root(routes::endUserLicenseAgreement, QStringLiteral("EndUserLicenseAgreementScreen"),
             [](const QHash<QString, QString> &, const QVariantMap &extra) {
                 return ScreenArguments{{kIsReconsent, extraFlag(extra, kIsReconsent, false)}};
             }),
        root(routes::manualAuth, QStringLiteral("ManualAuthScreen")),
        root(routes::diagnostics, QStringLiteral("DiagnosticsScreen")),
        root(routes::performanceMonitor, QStringLiteral("PerformanceMonitorScreen")),
        root(routes::lesson, QStringLiteral("LessonViewerScreen"),
             [](const QHash<QString, QString> &parameters, const QVariantMap &extra) {
                 return ScreenArguments{
                     {QStringLiteral("matchId"), parameters.value(QStringLiteral("matchId"))},
                     {kViewerUrl, extraText(extra, kViewerUrl)}};
             }),
        // The shell: first the tab shell's branches, then the pages outside the tabs.
        branch(0, routes::performanceProfile, QStringLiteral("PerformanceScreen")),
        branch(1, routes::gameAnalysis, QStringLiteral("GameAnalysisScreen")),
        branch(2, routes::goals, QStringLiteral("GoalsScreen")),
        shellPage(routes::profile, QStringLiteral("ProfileScreen")),
        shellPage(routes::settings, QStringLiteral("SettingsScreen")),
        shellPage(routes::coachCallouts, QStringLiteral("CoachCalloutsScreen")),
        shellPage(routes::performanceProfileNoData, QStringLiteral("PerformanceProfileEmptyScreen"),
                  [](const QHash<QString, QString> &, const QVariantMap &extra) {
                      return ScreenArguments{{kIsNoData, extraFlag(extra, kIsNoData, true)}};
                  }),
        shellPage(routes::postgameAnalysis, QStringLiteral("PgaDetailScreen"), &matchIdOnly),
        shellPage(routes::session, QStringLiteral("SessionAnalysis")),
    });
}

QString RouterConfig::initialLocation(const QString &platformDefaultRoute)
{
    return platformDefaultRoute == QLatin1String("/") || platformDefaultRoute.isEmpty()
               ? routes::login
               : platformDefaultRoute;
}

AppRouter *RouterConfig::router(AuthSource &auth, GoalSettingProvider &goalSetting,
                                std::function<bool()> gsiSucceeded, QObject *parent, Options options)
{
    std::function<const StorageService *()> storage = options.storage;
    if (!storage)
        storage = [] { return static_cast<const StorageService *>(ProcessInstance<StorageService>::find()); };
    Options::Breadcrumb breadcrumb =
        options.breadcrumb ? options.breadcrumb : Options::Breadcrumb(&sentryBreadcrumb);

    QPointer<AuthSource> signIn(&auth);
    AppRouter::Config config;
    config.routes = routes();
    config.redirect = [signIn, storage, gsiSucceeded](const QString &path) -> std::optional<QString> {
        if (!signIn)
            return std::nullopt;
        return decideRedirect(path, readRedirectInputs(*signIn, storage(), gsiSucceeded));
    };
    config.initialLocation = initialLocation(options.platformDefaultRoute);
    config.observers.append([breadcrumb](const RouterState &from, const RouterState &to) {
        QVariantMap data;
        if (!from.path.isEmpty())
            data.insert(QStringLiteral("from"), normalizeRoute(from.path));
        data.insert(QStringLiteral("to"), normalizeRoute(to.path));
        breadcrumb(QStringLiteral("navigation"), QStringLiteral("navigation"), data);
    });

    auto *router = new AppRouter(std::move(config), parent);
    router->addRefreshSource(&auth, &AuthSource::changed);
    router->addRefreshSource(&goalSetting, &GoalSettingProvider::changed);
    return router;
}

} // namespace kestrevan
