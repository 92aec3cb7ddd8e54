/*
 * Turns the sources gathered for the root view into a registry of screen factories and a shell
 * around them. Each screen factory keeps its own copy of the sources and collects the screen's
 * services when it is called: providers are looked up in the tree, and the router, analytics and
 * store are wrapped in callbacks that cope with their absence. Screens that cannot work without a
 * certain provider yield a null widget when it is missing; the others are built regardless. The
 * shell is set last, from a separate set of sources.
 */
#include "root/views/app_screens.h"

#include "core/di/provider_tree.h"
#include "core/errors/error_sink.h"
#include "core/navigation/app_router.h"
#include "core/navigation/navigation_history.h"
#include "core/network/backend_endpoints.h"
#include "core/network/host_resolver.h"
#include "core/navigation/route_extras.h"
#include "core/network/static_data/static_shared_data.h"
#include "core/services/analytics_service.h"
#include "core/services/coach/launch/coach_ports.h"
#include "core/services/storage_paths.h"
#include "core/services/storage_service.h"
#include "core/utils/game_data/hero_icon_helper.h"
#include "core/utils/app_lifecycle.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/coach_callouts_provider.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/gsi_setup_provider.h"
#include "presentation/providers/lessons_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/pga_detail_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/screens/analysis/game_analysis_screen.h"
#include "presentation/screens/auth/login_screen.h"
#include "presentation/screens/auth/manual_auth_screen.h"
#include "presentation/screens/diagnostics/diagnostics_screen.h"
#include "presentation/screens/goals/goals_screen.h"
#include "presentation/screens/lessons/lesson_viewer_screen.h"
#include "presentation/screens/onboarding/end_user_license_agreement_screen.h"
#include "presentation/screens/onboarding/gsi_setup_screen.h"
#include "presentation/screens/performance_monitor/performance_monitor_screen.h"
#include "presentation/screens/pga_detail/pga_detail_screen.h"
#include "presentation/screens/profile/profile_screen.h"
#include "presentation/screens/settings/coach_callouts/screen/coach_callouts_screen.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QPointer>
#include <QSysInfo>

namespace kestrevan {

namespace {

// Gives screens a way to navigate without holding the router. A call made after the router is
// gone, or when none was given, does nothing.
std::function<void(const QString &location)> goThrough(AppRouter *router)
{
    QPointer<AppRouter> guard(router);
    return [guard](const QString &location) {
        if (guard)
            guard->go(location);
    };
}

// Never throws: a browser that cannot open counts as not opened.
std::function<bool(const QUrl &url)> safeOpener(std::function<bool(const QUrl &url)> openUrl)
{
    // A std::runtime_error, such as openInSystemBrowser throws when no launcher is registered,
    // becomes false here. An empty opener is tested before the call and gives false too.
    return [openUrl = std::move(openUrl)](const QUrl &url) {
        try {
            return openUrl && openUrl(url);
        } catch (const std::exception &) {
            return false;
        }
    };
}

// For events that carry just a name. Screens that send parameters along build their own callback
// over the longer logEvent.
std::function<void(const QString &event)> eventLogger(AnalyticsService *analytics)
{
    QPointer<AnalyticsService> guard(analytics);
    return [guard](const QString &event) {
        if (guard)
            guard->logEvent(event);
    };
}

// Asks contains before find, so a missing tree or provider gives null and the caller decides what
// that means. The key is derived from the template type, so ask for the type the provider is
// listed under; the sign-in provider, for instance, is looked up as AuthSource.
template <class Provider> Provider *providerIn(ProviderTree *tree)
{
    const QByteArray key = ProviderTree::keyOf<Provider>();
    return tree && tree->contains(key) ? tree->find<Provider>() : nullptr;
}

// Also null when the listed source is not an AuthProvider, in which case the two sign-in factories
// yield no page.
AuthProvider *signInOf(ProviderTree *tree)
{
    return qobject_cast<AuthProvider *>(providerIn<AuthSource>(tree));
}

// Shared by the login and manual sign-in pages, which each get a fresh set of services. A null
// auth is passed back as it is, for the factory to test.
SignInServices signInServices(const AppScreenSources &sources)
{
    SignInServices services;
    services.auth = signInOf(sources.providers);
    services.go = goThrough(sources.router);
    StorageService *storage = sources.storage; // lives for the process
    // Both flags are read from the store at each call, so an acceptance or set-up finished after
    // the page was built counts. Without a store both answer false, which matches the router's own
    // rule for a missing store.
    services.isEulaAccepted = [storage](const QString &steamId) {
        return storage && storage->isEulaAcceptedForSteamId(steamId);
    };
    services.isGsiConfigured = [storage] { return storage && storage->isGsiConfigured(); };
    services.logEvent = eventLogger(sources.analytics);
    services.copyToClipboard = [](const QString &text) {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    };
    // The sign-in page gets no result from this call, so a failed opening shows up only in the
    // log. The query is cut from the logged URL, which keeps the parameters in it out of the log.
    services.openExternal = [open = safeOpener(sources.openUrl)](const QUrl &url) {
        if (!open(url))
            qDebug().noquote() << "[AuthFlow] could not open" << url.toString(QUrl::RemoveQuery);
    };
    return services;
}

// The agreement page is built even when some of these are null, so it has to cope with an absent
// provider, consent service, store or telemetry.
EulaScreenServices eulaServices(const AppScreenSources &sources)
{
    EulaScreenServices services;
    services.auth = providerIn<AuthSource>(sources.providers);
    services.consent = sources.consent;
    services.storage = sources.storage;
    services.telemetry = sources.telemetry;
    services.go = goThrough(sources.router);
    services.openUrl = safeOpener(sources.openUrl);
    return services;
}

// Of the providers collected here the factory insists on the goals provider; performance, profile
// and tour may be null.
GoalsScreenServices goalsServices(const AppScreenSources &sources)
{
    GoalsScreenServices services;
    ProviderTree *tree = sources.providers;
    services.context.goals = providerIn<GoalSettingProvider>(tree);
    services.context.performance = providerIn<PerformanceProvider>(tree);
    services.context.profile = providerIn<ProfileProvider>(tree);
    services.context.tour = providerIn<TourProvider>(tree);
    // Left unset without static data, so the loader must be tested before it is called.
    if (sources.staticData)
        services.context.tryNextLoader = staticDataTryNextLoader(*sources.staticData);
    QPointer<AnalyticsService> analytics(sources.analytics);
    // One callback serves both the goal cards and the screen itself, so their events reach
    // analytics in the same way and stop together when it is gone.
    const auto logEvent = [analytics](const QString &name, const QVariantMap &parameters) {
        if (analytics)
            analytics->logEvent(name, parameters);
    };
    services.context.logCardEvent = logEvent;
    services.logEvent = logEvent;
    services.logScreenView = [analytics](const QString &name) {
        if (analytics)
            analytics->logScreenView(name);
    };
    QPointer<AppRouter> router(sources.router);
    // An absent router gives no value, which differs from an empty location. The game analysis
    // services answer an empty string in the same case, so the two callbacks are not
    // interchangeable.
    services.location = [router]() -> std::optional<QString> {
        if (!router)
            return std::nullopt;
        return router->location();
    };
    services.coachedSessionCue = sources.coachedSessionCue;
    services.errors = sources.errors;
    services.sessionLog = sources.sessionLog;
    return services;
}

// The factory requires the games and profile providers before it builds the page. The performance,
// goals and tour providers are handed over even when null.
GameAnalysisScreenServices gameAnalysisServices(const AppScreenSources &sources)
{
    GameAnalysisScreenServices services;
    ProviderTree *tree = sources.providers;
    services.games = providerIn<GameAnalysisProvider>(tree);
    services.performance = providerIn<PerformanceProvider>(tree);
    services.profile = providerIn<ProfileProvider>(tree);
    services.goals = providerIn<GoalSettingProvider>(tree);
    services.tour = providerIn<TourProvider>(tree);
    QPointer<AppRouter> router(sources.router);
    services.location = [router] { return router ? router->location() : QString(); };
    services.go = goThrough(sources.router);
    QPointer<AnalyticsService> analytics(sources.analytics);
    services.logEvent = [analytics](const QString &name, const QVariantMap &parameters) {
        if (analytics)
            analytics->logEvent(name, parameters);
    };
    services.logScreenView = [analytics](const QString &name) {
        if (analytics)
            analytics->logScreenView(name);
    };
    services.perf = sources.perf;
    return services;
}

ProfileScreenServices profileServices(const AppScreenSources &sources)
{
    ProfileScreenServices services;
    services.profile = providerIn<ProfileProvider>(sources.providers);
    services.performance = providerIn<PerformanceProvider>(sources.providers);
    services.auth = providerIn<AuthSource>(sources.providers);
    // Logging out by hand belongs to AuthProvider, not to the AuthSource interface the page
    // otherwise uses. With another kind of source this pointer is null and the logout callback
    // does nothing.
    QPointer<AuthProvider> signIn = qobject_cast<AuthProvider *>(services.auth);
    services.logoutManually = [signIn] {
        if (signIn)
            signIn->logoutManually();
    };
    QPointer<AnalyticsService> analytics(sources.analytics);
    services.logScreenView = [analytics](const QString &name) {
        if (analytics)
            analytics->logScreenView(name);
    };
    services.logEvent = eventLogger(sources.analytics);
    services.images = sources.images;
    return services;
}

// Fills the report's sources. The session, set-up, folder and port figures are callbacks, so a
// report taken later shows the state at that time, while the system version and API host are taken
// once, when the page is built.
DiagnosticsScreenServices diagnosticsServices(const AppScreenSources &sources)
{
    DiagnosticsScreenServices services;
    DiagnosticsSources &from = services.sources;
    QPointer<GoalSettingProvider> goals = providerIn<GoalSettingProvider>(sources.providers);
    from.session = [goals] {
        DiagnosticsSessionFacts facts;
        // Without the goals provider the facts keep their default values, and the report can still
        // be made.
        if (!goals)
            return facts;
        facts.steamId = goals->steamId();
        // Just the presence of a token goes into the facts, not its text, so the report does not
        // carry the session token from here.
        facts.hasToken = !goals->token().isEmpty();
        facts.backendReady = goals->isBackendReady();
        facts.playerConfigured = goals->isPlayerConfigured();
        facts.currentMatchId = goals->currentMatchId();
        facts.recentMatches = goals->recentMatches();
        facts.sessionMatchCount = int(goals->sessionMatches().size());
        facts.hasSessionAnalytics = goals->sessionAnalytics().has_value();
        return facts;
    };
    StorageService *storage = sources.storage; // lives for the process
    // Follows the same rule as the session facts: read at each call, and left at the defaults when
    // there is no store.
    from.gsi = [storage] {
        DiagnosticsGsiFacts facts;
        if (!storage)
            return facts;
        facts.configured = storage->isGsiConfigured();
        facts.installPath = storage->getDotaInstallPath();
        facts.configPath = storage->getGsiConfigPath();
        facts.setupDate = storage->getGsiSetupDate();
        return facts;
    };
    from.applicationSupport = [] { return applicationSupportDirectory(); };
    from.webhookPort = [] { return CoachPorts::webhook(); };
    from.osVersion = QSysInfo::prettyProductName();
    // Keeps the host name alone, without scheme, port or path, as a name lookup needs it.
    from.apiHost = QUrl(BackendEndpoints::current().backendApi).host();
    from.resolver = std::make_shared<SystemHostResolver>();
    // An unknown hero and an entry without a usable name both end as no value, because
    // QJsonValue::toString gives an empty string for a missing or non-string field. The caller
    // thus has one case to handle and does not show a blank name.
    from.heroName = [](qint64 heroId) -> std::optional<QString> {
        const std::optional<QJsonObject> hero = HeroIconHelper::getHeroById(heroId);
        const QString name = hero ? hero->value(QStringLiteral("hero_name")).toString() : QString();
        return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
    };
    QPointer<NavigationHistory> history(sources.history);
    QPointer<AppRouter> router(sources.router);
    // The settings route is the way out when the history is gone or was not given. While a history
    // exists, the decision is left to its goBack alone.
    services.goBack = [history, router] {
        if (history)
            history->goBack();
        else if (router)
            router->go(QStringLiteral("/settings"));
    };
    services.copyToClipboard = [](const QString &text) {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    };
    return services;
}

// The viewer is built even without a lessons provider, web view or launcher, so any of the three
// may reach it as null.
LessonViewerServices lessonViewerServices(const AppScreenSources &sources)
{
    LessonViewerServices services;
    services.lessons = providerIn<LessonsProvider>(sources.providers);
    services.webView = sources.webView;
    services.launcher = sources.urlLauncher;
    QPointer<NavigationHistory> history(sources.history);
    // Without a history this answers false and goBack does nothing. Unlike the diagnostics page
    // there is no fallback route here; the screen has go for a destination of its own.
    services.canGoBack = [history] { return history && history->canGoBack(); };
    services.goBack = [history] {
        if (history)
            history->goBack();
    };
    services.go = goThrough(sources.router);
    // Falls back to the shared instance, so the viewer has a lifecycle to follow even when the
    // root view was given none. The performance monitor page receives the pointer as it is, null
    // included.
    services.lifecycle = sources.lifecycle ? sources.lifecycle : &AppLifecycle::instance();
    return services;
}

PgaDetailScreenServices pgaDetailServices(const AppScreenSources &sources)
{
    PgaDetailScreenServices services;
    services.pga = providerIn<PGADetailProvider>(sources.providers);
    services.lessons = providerIn<LessonsProvider>(sources.providers);
    // This is the games provider, not the NavigationHistory that other screens receive under the
    // same name.
    services.history = providerIn<GameAnalysisProvider>(sources.providers);
    services.tour = providerIn<TourProvider>(sources.providers);
    services.go = goThrough(sources.router);
    QPointer<AppRouter> router(sources.router);
    // Uses the same AppRouter::go as the plain callback, with extra values passed along for the
    // target page, such as those the lesson viewer's factory reads from its arguments.
    services.push = [router](const QString &location, const QVariantMap &extra) {
        if (router)
            router->go(location, extra);
    };
    QPointer<AnalyticsService> analytics(sources.analytics);
    services.logScreenView = [analytics](const QString &name) {
        if (analytics)
            analytics->logScreenView(name);
    };
    services.logEvent = [analytics](const QString &name, const QVariantMap &parameters) {
        if (analytics)
            analytics->logEvent(name, parameters);
    };
    return services;
}

} // namespace

// No screen is built here. Since a factory looks up its providers when called, a page opened later
// sees the tree as it is then, and two visits to one page do not share a services struct.
ScreenRegistry appScreens(const AppScreenSources &sources)
{
    ScreenRegistry screens;
    // The condition is evaluated before the services are moved into the page, so testing auth here
    // reads a valid struct. The other guarded factories below rely on the same order.
    screens.addScreen(ScreenKey::Login, [sources](const ScreenArguments &) -> QWidget * {
        SignInServices services = signInServices(sources);
        return services.auth ? new LoginScreen(std::move(services)) : nullptr;
    });
    screens.addScreen(ScreenKey::ManualAuth, [sources](const ScreenArguments &) -> QWidget * {
        SignInServices services = signInServices(sources);
        return services.auth ? new ManualAuthScreen(std::move(services)) : nullptr;
    });
    // The reconsent value comes from the arguments of this navigation, so it belongs to the visit
    // and is not kept in the registry.
    screens.addScreen(ScreenKey::EndUserLicenseAgreement, [sources](const ScreenArguments &arguments) {
        return new EndUserLicenseAgreementScreen(EndUserLicenseAgreementScreen::reconsentFrom(arguments),
                                                 eulaServices(sources));
    });
    // Built without testing the set-up provider, so the page has to handle a null one.
    screens.addScreen(ScreenKey::GsiSetup, [sources](const ScreenArguments &) {
        GsiSetupScreenServices services;
        services.provider = providerIn<GsiSetupProvider>(sources.providers);
        services.picker = sources.picker;
        services.go = goThrough(sources.router);
        return new GsiSetupScreen(std::move(services));
    });
    screens.addScreen(ScreenKey::Goals, [sources](const ScreenArguments &) -> QWidget * {
        GoalsScreenServices services = goalsServices(sources);
        return services.context.goals ? new GoalsScreen(std::move(services)) : nullptr;
    });
    screens.addScreen(ScreenKey::GameAnalysis, [sources](const ScreenArguments &) -> QWidget * {
        GameAnalysisScreenServices services = gameAnalysisServices(sources);
        return services.games && services.profile ? new GameAnalysisScreen(std::move(services)) : nullptr;
    });
    screens.addScreen(ScreenKey::Profile, [sources](const ScreenArguments &) -> QWidget * {
        ProfileScreenServices services = profileServices(sources);
        return services.profile ? new ProfileScreen(std::move(services)) : nullptr;
    });
    screens.addScreen(ScreenKey::PerformanceMonitor, [sources](const ScreenArguments &) {
        PerformanceMonitorServices services;
        services.monitor = sources.perf;
        services.lifecycle = sources.lifecycle;
        services.history = sources.history;
        return new PerformanceMonitorScreen(std::move(services));
    });

    // The provider alone decides whether the page exists. The preview may be empty, as
    // installAppRoot sets it only when there is a coach service, so the page must test it before
    // use.
    screens.addScreen(ScreenKey::CoachCallouts, [sources](const ScreenArguments &) -> QWidget * {
        CoachCalloutsScreenServices services;
        services.provider = providerIn<CoachCalloutsProvider>(sources.providers);
        services.preview = sources.calloutPreview;
        services.history = sources.history;
        QPointer<AnalyticsService> analytics(sources.analytics);
        services.logScreenView = [analytics](const QString &name) {
            if (analytics)
                analytics->logScreenView(name);
        };
        return services.provider ? new CoachCalloutsScreen(std::move(services)) : nullptr;
    });
    screens.addScreen(ScreenKey::Diagnostics, [sources](const ScreenArguments &) {
        return new DiagnosticsScreen(diagnosticsServices(sources));
    });
    // The viewer URL travels under the shared route_extras key, so whoever navigates here has to
    // fill that same key. The match id uses the plain name that the PgaDetail factory reads too.
    screens.addScreen(ScreenKey::LessonViewer, [sources](const ScreenArguments &arguments) {
        return new LessonViewerScreen(arguments.value(QStringLiteral("matchId")).toString(),
                                      arguments.value(route_extras::viewerUrl).toString(),
                                      lessonViewerServices(sources));
    });
    screens.addScreen(ScreenKey::PgaDetail, [sources](const ScreenArguments &arguments) -> QWidget * {
        PgaDetailScreenServices services = pgaDetailServices(sources);
        return services.pga ? new PgaDetailScreen(arguments.value(QStringLiteral("matchId")).toString(),
                                                  std::move(services))
                            : nullptr;
    });

    // Filled once and copied into the shell's factory. A source that the shell needs must be added
    // here as well, since the factory does not see the screen sources.
    MainLayoutSources layout;
    layout.providers = sources.providers;
    layout.router = sources.router;
    layout.history = sources.history;
    layout.storage = sources.storage;
    layout.analytics = sources.analytics;
    layout.coachedSessionCue = sources.coachedSessionCue;
    layout.loopGuard = sources.loopGuard;
    layout.coach = sources.mainLayout;
    // The shell is wrapped around the page it is given as child, and its services are collected
    // afresh on each call, as for the screens.
    screens.setShell(
        [layout](QWidget *child) { return new MainLayoutScreen(child, mainLayoutServices(layout)); });
    return screens;
}

} // namespace kestrevan
