/*
 * Assembles the running application's root view from the process services. AppRootServices::from
 * gathers borrowed pointers and repository factories; installAppRoot then builds the provider
 * tree, the router over three of its providers, the screens over both, and finally the root widget
 * that takes them together. The order matters, because the later steps look up objects made by the
 * earlier ones. Many callbacks hold their service through a QPointer and test it at each call,
 * while the store and the error reports are captured as plain pointers and so must outlive the
 * view.
 */
#include "root/views/app_root.h"

#include "core/auth/auth_source.h"
#include "core/di/provider_tree.h"
#include "core/navigation/app_router.h"
#include "core/services/analytics_service.h"
#include "core/services/app_update/binary_update_service.h"
#include "core/services/app_update/update_service.h"
#include "core/services/coach/kestrevan_backend_service.h"
#include "core/services/coach/updates/coach_updater_service.h"
#include "core/services/performance/perf_monitor.h"
#include "core/services/sentry_service.h"
#include "core/services/storage_service.h"
#include "data/datasources/remote/coach_callouts_remote_datasource.h"
#include "data/datasources/remote/settings_remote_datasource.h"
#include "data/repositories/game_analysis_repository.h"
#include "data/repositories/pga_detail_repository.h"
#include "data/repositories/public_account_check_repository.h"
#include "data/repositories/settings_repository.h"
#include "platform/standard_directories.h"
#include "platform/window_manager.h"
#include "presentation/providers/gsi_setup_provider.h"
#include "presentation/providers/ui_scale_controller.h"
#include "presentation/screens/root/app_scale_shell.h"
#include "presentation/screens/root/frame_timings_fan_out.h"
#include "presentation/screens/root/my_app.h"
#include "presentation/screens/root/ui_scale_shortcuts.h"
#include "presentation/widgets/common/frame_probe.h"
#include "root/app_providers.h"
#include "root/app_services.h"
#include "root/router_config.h"
#include "root/views/app_screens.h"
#include "root/views/app_view_services.h"

#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace kestrevan {

namespace {

// Owns what has no QObject parent of its own, for the life of the view.
class RootWiring final : public QObject {
public:
    using QObject::QObject;
    // Qt clears this if the monitor is destroyed before the view, and the destructor then has
    // nothing to detach from.
    QPointer<PerfMonitor> perf;
    // Set only when there is a monitor. The monitor receives the bare pointer, so ownership stays
    // here.
    std::unique_ptr<FrameTimingsFanOut> fanOut;
    ~RootWiring() override
    {
        // The destructor body runs before the members are destroyed, so the monitor lets go of a
        // fan-out that still exists. Without this step it would be left holding a dangling
        // pointer.
        if (perf && fanOut)
            perf->detachFrameSource(fanOut.get());
    }
};

// Both figures are given as callbacks, so they are computed when asked for and not fixed at
// start-up. That lets them follow the window to another screen or a change in the number of
// screens.
void wireDisplayFigures(QWidget &window, SentryService *reports, AnalyticsService *analytics)
{
    QPointer<QWidget> guard(&window);
    if (reports) {
        reports->setDisplayMetricsProvider([guard]() -> std::optional<DisplayMetrics> {
            // The window's own screen comes first. Without a window or its screen the primary one
            // stands in, and with neither the answer is empty.
            QScreen *screen = guard && guard->screen() ? guard->screen() : QGuiApplication::primaryScreen();
            if (!screen)
                return std::nullopt;
            // QScreen gives its size in device-independent pixels, so the ratio turns it into
            // physical ones: 1280 by 720 at a ratio of 1.5 becomes 1920 by 1080.
            const double ratio = screen->devicePixelRatio();
            const QSize size = screen->size();
            return DisplayMetrics{size.width() * ratio, size.height() * ratio, ratio, screen->refreshRate()};
        });
    }
    if (analytics) {
        analytics->setDisplayCountProvider([]() -> std::optional<int> {
            // A count of zero is passed on as unknown, not as a number.
            const int count = int(QGuiApplication::screens().size());
            return count > 0 ? std::optional<int>(count) : std::nullopt;
        });
    }
}

// One probe serves two readers: the monitor takes the fan-out as its frame source, and analytics
// gets the timings through the fan-out's callback. Without a monitor no probe is made, so
// analytics receives no frame timings from here either.
void wireFrameProbe(QWidget &view, QWidget &window, const AppRootServices &services)
{
    auto *wiring = new RootWiring(&view);
    PerfMonitor *perf = services.perf;
    if (!perf)
        return;
    wiring->perf = perf;
    auto *probe = new FrameProbe(&window, *perf, &view);
    QPointer<AnalyticsService> analytics(services.analytics);
    wiring->fanOut =
        std::make_unique<FrameTimingsFanOut>(*probe, [analytics](const QList<FrameTiming> &frames) {
            if (analytics)
                analytics->onFrameTimings(frames);
        });
    perf->attachFrameSource(wiring->fanOut.get());
}

// Moves the coach control out of the inputs, so inputs.coach must not be read after this call. The
// service pointers and factories are copied instead, because installAppRoot still works with
// inputs.services afterwards.
ProviderTree *buildProviders(QWidget &view, AuthSource &auth, AppRootInputs &inputs)
{
    AppProviderInputs providers;
    providers.restoredAuth = &auth;
    providers.coach = std::move(inputs.coach);
    providers.coachUpdater = inputs.coachUpdater;
    providers.updateService = inputs.updateService;
    providers.binaryUpdate = inputs.binaryUpdate;
    providers.coachPatch = inputs.coachPatch;
    providers.gsi = inputs.services.gsi;
    providers.storage = inputs.services.storage;
    providers.publicChecks = inputs.services.publicChecks;
    providers.lessons = inputs.services.lessons;
    providers.lifecycle = inputs.views ? &inputs.views->lifecycle() : nullptr;
    providers.calloutRules = inputs.services.calloutRules;
    providers.gameHistory = inputs.services.gameHistory;
    providers.pgaDetails = inputs.services.pgaDetails;
    providers.performance = inputs.services.performance;
    providers.settings = inputs.services.settings;
    QPointer<AnalyticsService> analytics(inputs.services.analytics);
    // Tour events are dropped once analytics is gone, or when there was none to begin with.
    providers.logTourEvent = [analytics](const QString &name, const QVariantMap &properties) {
        if (analytics)
            analytics->logEvent(name, properties);
    };
    return new ProviderTree(getAppProviders(std::move(providers)), &view);
}

// The router over the sign-in provider, the coached-session controller and the set-up, read in
// that order, with the store's flags and the error reports' breadcrumbs.
AppRouter *buildRouter(ProviderTree &providers, const AppRootServices &services)
{
    // These are taken as references, with no branch for an absent provider, unlike the lookups in
    // titleBarServices, which ask the tree first. The list from getAppProviders therefore has to
    // include all three.
    AuthSource &auth = providers.read<AuthSource>();
    GoalSettingProvider &goalSetting = providers.read<GoalSettingProvider>();
    // The success test reads the state each time it is called and answers false once the set-up
    // provider is gone.
    QPointer<GsiSetupProvider> gsiSetup = &providers.read<GsiSetupProvider>();
    RouterConfig::Options options;
    const StorageService *storage = services.storage; // lives for the process
    // Set even when there is no store; the callback then returns null.
    options.storage = [storage] { return storage; };
    if (SentryService *reports = services.reports) {
        options.breadcrumb = [reports](const QString &message, const QString &category,
                                       const QVariantMap &data) {
            reports->breadcrumb(message, category, data);
        };
    }
    // Made with a null parent, so the view does not own the router at this point; installAppRoot
    // passes it on to MyApp.
    return RouterConfig::router(
        auth, goalSetting, [gsiSetup] { return gsiSetup && gsiSetup->state() == GsiSetupState::Success; },
        nullptr, std::move(options));
}

// The updater and update services are optional in the tree. They are looked up by key as plain
// QObjects and cast, so a missing key and an object of another class both end as a null pointer.
TitleBarServices titleBarServices(ProviderTree &providers, const AppRootInputs &inputs)
{
    auto existing = [&providers](const QByteArray &key) {
        return providers.contains(key) ? providers.readObject(key) : nullptr;
    };
    TitleBarServices services;
    auto *updater = qobject_cast<CoachUpdaterService *>(existing(provider_keys::kCoachUpdaterService));
    // With a backend service the coach sources are built from it and the updater together; without
    // one the updater is still handed over by itself.
    if (KestrevanBackendService *backend = inputs.services.coach)
        services.coach = TitleBarCoachSources::from(*backend, updater);
    else
        services.coach.updater = updater;
    services.updates.codePush = qobject_cast<UpdateService *>(existing(provider_keys::kUpdateService));
    services.updates.binary =
        qobject_cast<BinaryUpdateService *>(existing(provider_keys::kBinaryUpdateService));
    if (inputs.views)
        services.window = &inputs.views->windowControls();
    return services;
}

} // namespace

// The result holds addresses inside the given services, and its factories capture them by
// reference. The AppServices object must therefore outlive the result, its copies and whatever
// still calls those factories.
AppRootServices AppRootServices::from(const AppServices &services)
{
    AppRootServices root;
    root.perf = &services.perf();
    root.hibernation = &services.hibernation();
    root.gameMonitor = &services.gameMonitor();
    root.reports = &services.sentry();
    root.analytics = &services.analytics();
    root.storage = &services.storage();
    root.consent = &services.consent();
    root.telemetry = &services.telemetry();
    root.staticData = &services.staticSharedData();
    root.gsi = &services.gsi();
    root.zoom = &services.uiScale();
    root.coach = &services.coach();
    // The network collaborators are asked for at each call, so a repository for a new token gets
    // those in force at that moment.
    root.publicChecks = [&services](const QString &token) {
        return PublicAccountCheckRepositoryImpl::forSessionToken(
            token, {services.networkFailures(), services.reachability(), services.networkSinks(), &services.sentry()});
    };
    root.lessons = services.lessonsDataSources();
    root.calloutRules = [&services] {
        CoachCalloutsRemoteDatasourceImpl::Dependencies with;
        with.coach = &services.coach().controlClient();
        // Without platform directories the cache folder keeps its default value, and the client is
        // created all the same.
        if (const platform::StandardDirectories *directories = services.platform().directories)
            with.cacheDirectory = directories->applicationSupportDirectory();
        return std::make_unique<CoachCalloutsRemoteDatasourceImpl>(std::move(with));
    };
    root.gameHistory.makeRepository = [&services](const QString &token) {
        return GameAnalysisRepositoryImpl::forSessionToken(
            token, {services.networkFailures(), services.reachability(), services.networkSinks(), services.storage(),
                    &services.sentry()});
    };
    root.gameHistory.errors = &services.sentry();
    root.pgaDetails = [&services](const QString &token) {
        return PGADetailRepositoryImpl::forApiToken(
            token, {services.networkFailures(), services.reachability(), services.networkSinks(), services.storage(),
                    &services.sentry()});
    };
    // Copied once here and then into the lambda, unlike the factories above, which ask the
    // services for the sinks at each call.
    NetworkSinks sinks = services.networkSinks();
    root.performance.makeClient = [sinks](const QString &token) { return BackendHttpClient::statsApi(sinks, token); };
    root.performance.networkFailures = &services.networkFailures();
    root.performance.storage = &services.storage();
    root.performance.reachability = &services.reachability();
    root.performance.errors = &services.sentry();
    root.performance.analytics = &services.analytics();
    root.performance.consent = &services.consent();
    // The token is left unnamed because this repository does not use it. Its data source works
    // from the support folder and the store instead.
    root.settings.makeRepository = [&services](const QString &) -> std::shared_ptr<SettingsRepository> {
        SettingsRemoteDatasourceImpl::Dependencies with;
        if (const platform::StandardDirectories *directories = services.platform().directories) {
            with.applicationSupport = [directories] { return directories->applicationSupportDirectory(); };
        }
        StorageService *storage = &services.storage();
        // Read from the store when called, so a token saved after the repository was built is
        // included. The list has one entry, which may hold no value.
        with.coachSecrets = [storage] { return QList<std::optional<QString>>{storage->gsiAuthToken()}; };
        return std::make_shared<SettingsRepositoryImpl>(std::make_shared<SettingsRemoteDatasourceImpl>(std::move(with)),
                                                        NetworkInfo(services.reachability()));
    };
    return root;
}

MyApp &installAppRoot(QWidget &view, AuthSource &auth, AppRootInputs inputs)
{
    // This refers into the local inputs and ends with the call. Lambdas that outlive the call must
    // capture single pointers taken from it, as those below do, and not the reference itself.
    const AppRootServices &services = inputs.services;
    ProviderTree *providers = buildProviders(view, auth, inputs);

    // For a widget without a parent, window() answers the widget itself, so the view must already
    // sit in its window for the probe and the display figures to follow the right one.
    QWidget *window = view.window();
    wireFrameProbe(view, *window, services);
    wireDisplayFigures(*window, services.reports, services.analytics);

    AppRouter *router = buildRouter(*providers, services);
    NavigationHistory *history = inputs.views ? &inputs.views->history() : nullptr;

    AppScreenSources screens;
    screens.providers = providers;
    screens.router = router;
    screens.history = history;
    screens.storage = services.storage;
    screens.analytics = services.analytics;
    screens.consent = services.consent;
    screens.telemetry = services.telemetry;
    screens.errors = services.reports;
    screens.staticData = services.staticData;
    screens.picker = inputs.picker;
    screens.perf = services.perf;
    screens.lifecycle = inputs.views ? &inputs.views->lifecycle() : nullptr;
    screens.webView = inputs.webView;
    screens.urlLauncher = inputs.urlLauncher;
    screens.openUrl = inputs.openUrl;
    screens.sessionLog = inputs.sessionLog;
    // Moved from here on, so inputs.mainLayout must not be read further down.
    screens.mainLayout = std::move(inputs.mainLayout);
    screens.loopGuard = inputs.loopGuard;
    // Without a coach the preview stays unset. If the coach goes away later, the caller still gets
    // its answer, done(false), and is not left waiting.
    if (QPointer<KestrevanBackendService> coach = services.coach) {
        screens.calloutPreview = [coach](const QString &text, std::function<void(bool)> done) {
            if (coach)
                coach->previewCallout(text, std::move(done));
            else if (done)
                done(false);
        };
    }
    if (inputs.views) {
        screens.images = &inputs.views->images();
        screens.coachedSessionCue = &inputs.views->coachedSessionCue();
    }

    MyApp::Options options;
    options.quit.steps = std::move(inputs.quit);
    // Both steps stay empty without a store. The flush hands its result back to the quit sequence,
    // while clearing the cache reports nothing.
    if (StorageService *storage = services.storage) {
        options.quit.cleanCache = [storage] { storage->clearCacheOnQuit(); };
        options.quit.flushStore = [storage] { return storage->flush(); };
    }
    options.window = inputs.window;
    options.perf = services.perf;
    if (SentryService *reports = services.reports)
        options.perfAlert = [reports](const PerfAlert &alert) { reports->capturePerformanceAlert(alert); };
    options.hibernation = services.hibernation;
    options.gameMonitor = services.gameMonitor;
    options.lifecycle = inputs.views ? &inputs.views->lifecycle() : nullptr;
    QPointer<AnalyticsService> analytics(services.analytics);
    options.logEvent = [analytics](const QString &event) {
        if (analytics)
            analytics->logEvent(event);
    };
    options.coachLog = std::move(inputs.coachLog);
    options.history = history;
    // The screen factories copy the sources, so the local struct may end with this call.
    options.screens = appScreens(screens);
    options.titleBar = titleBarServices(*providers, inputs);
    auto *root = new MyApp(*providers, router, std::move(options), &view);
    // Outside everything else: the zoom layer, its keys around the application.
    QWidget *content = root;
    // The shortcuts are built around the root widget and the shell around the shortcuts, so the
    // shell is what goes into the layout. Without a zoom controller the root widget goes in
    // directly.
    if (UiScaleController *zoom = services.zoom)
        content = new AppScaleShell(*zoom, new UiScaleShortcuts(*zoom, root), &view);
    // A layout the view already has is kept with its own margins, and the content is added to it.
    if (!view.layout()) {
        auto *layout = new QVBoxLayout(&view);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    view.layout()->addWidget(content);
    // This is the application widget itself, even when the layout holds the zoom shell. The view's
    // widget tree owns it, so the caller must not delete it or keep it beyond the view.
    return *root;
}

} // namespace kestrevan
