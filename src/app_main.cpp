/*
 * Starts the application in a view the host provides. appMain creates the long-lived services, has
 * realSteps wrap them in a set of steps and gives these to a StartupSequence; the runApp step
 * builds the root view through buildApplicationView. The steps share the services, weak pointers
 * to the view and window, and one sign-in pointer, which restoreSession fills and runApp needs.
 * Work held for after the first frame is released by the root view's first paint or by a start-up
 * that does not complete.
 */
#include "app_main.h"

#include "core/config/app_config.h"
#include "core/di/process_instance.h"
#include "core/errors/error_log.h"
#include "core/errors/error_text.h"
#include "core/network/client_identity.h"
#include "core/services/app_update/binary_update_service.h"
#include "core/services/app_update/restart_loop_guard.h"
#include "core/services/app_update/update_service.h"
#include "core/services/coach/forensics/boot_forensics.h"
#include "core/services/coach/forensics/coach_failure_reporter.h"
#include "core/services/coach/game/game_monitor.h"
#include "core/services/coach/kestrevan_backend_service.h"
#include "core/services/coach/logs/coach_log.h"
#include "core/services/coach/updates/coach_updater_service.h"
#include "core/services/consent/consent_service.h"
#include "core/services/deep_links/deep_link_receiver.h"
#include "core/services/hotkey_manager_service.h"
#include "core/services/storage_paths.h"
#include "core/services/telemetry_service.h"
#include "core/startup/after_first_frame.h"
#include "core/startup/coach_updater_wiring.h"
#include "core/startup/error_hooks.h"
#include "core/startup/legacy_migration.h"
#include "core/startup/startup_reporter.h"
#include "core/startup/startup_sequence.h"
#include "core/theme/bundled_fonts.h"
#include "core/theme/ui_scale.h"
#include "core/tour/tour_copy.h"
#include "core/utils/game_data/facet_icon_helper.h"
#include "core/utils/game_data/hero_icon_helper.h"
#include "core/utils/game_data/key_item_helper.h"
#include "core/utils/game_data/rank_icon_helper.h"
#include "core/utils/game_data/role_icon_helper.h"
#include "core/utils/kestrevan_logger.h"
#include "core/utils/secret_redactor.h"
#include "core/utils/timer.h"
#include "data/datasources/local/auth_local_datasource.h"
#include "data/datasources/remote/auth_remote_datasource.h"
#include "platform/embedded_web_view.h"
#include "platform/file_picker.h"
#include "platform/package_info.h"
#include "platform/platform_registry.h"
#include "platform/url_launcher.h"
#include "platform/window_manager.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/ui_scale_controller.h"
#include "presentation/screens/error/storage_locked_screen.h"
#include "presentation/screens/root/app_quit_sequence.h"
#include "presentation/screens/root/my_app.h"
#include "presentation/widgets/motion/lifecycle_hub.h"
#include "root/app_services.h"
#include "root/system_browser.h"
#include "root/views/app_root.h"
#include "root/views/app_view_services.h"

#include <QApplication>
#include <QDebug>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QPromise>
#include <QFileInfo>
#include <QPixmapCache>
#include <QPointer>
#include <QWidget>

#include <stdexcept>

namespace kestrevan {

namespace {

// Also the size showMainWindow falls back to when the window turns out smaller than the minimum.
constexpr QSize kInitialWindowSize{1440, 900};
constexpr QSize kMinimumWindowSize{1280, 800};
// Alpha comes first: FF is opaque, followed by red, green and blue.
constexpr quint32 kWindowBackground = 0xFF04080E;
// Qt's pixmap cache has a byte limit only; it keeps no count of images.
constexpr int kImageCacheKiB = 50 * 1024;

// A null exception_ptr means success and becomes nullopt.
std::optional<StartupError> asError(const std::exception_ptr &error)
{
    if (!error)
        return std::nullopt;
    return StartupError::fromException(error);
}

// A step answering with an exception_ptr, as a start-up job.
template <class Start> AsyncJob job(Start start)
{
    // Bridges two callback shapes: the service gets a callback that takes an exception_ptr, and
    // this converts the answer and passes it to the sequence's done. start is copied into the job,
    // so whatever it points to must still exist when the job runs.
    return [start](JobDone done) { start([done](const std::exception_ptr &error) { done(asError(error)); }); };
}

// The host's services, registered before the application's entry.
template <class Service> Service *hostService(platform::ServiceKind kind)
{
    // Users must allow for null, as packageVersion and the link handler do.
    return platform::PlatformRegistry::instance().find<Service>(kind);
}

// The value is known at once and only wrapped in a finished future. Without a package service the
// version is absent, not an empty string.
QFuture<std::optional<QString>> packageVersion()
{
    const auto *package = hostService<platform::PackageInfo>(platform::ServiceKind::PackageInfo);
    return QtFuture::makeReadyFuture(package ? std::optional<QString>(package->version()) : std::nullopt);
}

// Everything the start-up steps work with, made before them.
struct Root {
    // Plain pointers that own nothing; appMain keeps the services for the whole process. window
    // can be null.
    AppServices *services;
    AppViewServices *views;
    platform::WindowManager *window;
};

// Builds the steps without running them. auth refers to the caller's pointer, and several steps
// keep that reference, so the pointer must outlive the sequence; appMain passes a static one.
StartupSteps realSteps(QWidget &viewRef, Root root, AuthProvider *&auth)
{
    // The host may take the window down while start-up still waits (tests do): steps check first.
    QPointer<QWidget> view(&viewRef);
    QPointer<platform::WindowManager> window(root.window);
    AppServices *services = root.services;
    AppViewServices *views = root.views;
    StartupSteps steps;
    steps.initClientIdentity = [services] {
        // The same value readPatchMetadata gives as "patch_number", known at once.
        ClientIdentity::initialize(&packageVersion, [services] {
            return QtFuture::makeReadyFuture(services->updates().bootedPatchNumber());
        });
    };
    steps.unregisterHotkeys = job([services](auto done) { services->hotkeys().unregisterAll(done); });
    // The framework hook is the application object's notify(); this adds the uncaught-error hook.
    steps.installErrorHooks = [] { ErrorHooks::installUncaughtErrorHooks(); };
    // The limit is given in KiB: 50 * 1024 is 51200, or 50 MiB.
    steps.capImageCache = [] { QPixmapCache::setCacheLimit(kImageCacheKiB); };
    steps.loadEnvAsset = [] {
        const QString path = QString::fromLatin1(AppConfig::kEnvAssetPath);
        // A file that exists but has no bytes is refused here, before the loader sees it; a
        // missing file is left for loadEnvAsset to judge.
        if (QFileInfo::exists(path) && QFileInfo(path).size() == 0)
            throw std::runtime_error("the configuration asset is empty");
        if (auto error = AppConfig::loadEnvAsset(path))
            throw std::runtime_error(error->toStdString());
    };
    steps.loadTourCopy = job([](auto done) { TourCopy::load(qApp, done); });
    steps.migrateLegacyData = [](JobDone done) {
        LegacyMigration::Options options;
        options.supportDirectory = applicationSupportDirectory();
        // The callback carries no result, so this step ends without an error whenever it ends.
        LegacyMigration::run(options, qApp, [done] { done(std::nullopt); });
    };
    steps.openStore = [services] {
        qInfo().noquote() << "[main] application support directory:" << applicationSupportDirectory();
        services->storage().initialize();
    };
    steps.showStorageLocked = [window](const QString &lockName) {
        // The whole application of this copy: nothing else starts, and the main window the host
        // showed at once goes away.
        if (window)
            window->hide();
        auto *locked = new KestrevanStorageLockedApp(lockName);
        // Nothing keeps a pointer to this window, so it deletes itself when closed.
        locked->setAttribute(Qt::WA_DeleteOnClose);
        locked->show();
    };
    steps.initTelemetry = [services] { services->telemetry().initialize(services->storage()); };
    steps.startErrorReporting = [services] { services->sentry().startErrorReporting(); };
    steps.startCoachFailureRelay = [services] {
        services->coachFailures().reportAbnormalPriorExitIfAny();
        services->coachFailures().relaySpoolAndForensics();
    };
    steps.startBootForensics = [services] { services->bootForensics().run(); };
    // The guard is given a box of the store, so openStore has to come before this step.
    steps.initRestartLoopGuard = job([services](auto done) {
        services->restartLoopGuard().initialize(services->storage().updateGuardBox(), done);
    });
    steps.recordLaunch = [services] { services->restartLoopGuard().recordLaunch(); };
    steps.isLoopDetected = [services] { return services->restartLoopGuard().isLoopDetected(); };
    steps.handleBadPatch = job([services](auto done) { services->restartLoopGuard().handleBadPatch(done); });
    // Makes a job from a helper's static initialize function. The helpers answer with a result
    // instead of an exception, so a failed load becomes a StartupError that carries the result's
    // error.
    auto gameData = [](void (*initialize)(QObject *, GameDataDone)) -> AsyncJob {
        return [initialize](JobDone done) {
            initialize(qApp, [done](const GameDataLoadResult &result) {
                done(result.ok() ? std::nullopt : std::optional<StartupError>(StartupError{result.error, {}}));
            });
        };
    };
    // The binary update job works with the update service as well, whose own job stands before it
    // in the list.
    steps.jobs = {
        {QStringLiteral("HeroIconHelper"), gameData(&HeroIconHelper::initialize)},
        {QStringLiteral("FacetIconHelper"), gameData(&FacetIconHelper::initialize)},
        {QStringLiteral("RoleIconHelper"), gameData(&RoleIconHelper::initialize)},
        {QStringLiteral("RankIconHelper"), gameData(&RankIconHelper::initialize)},
        {QStringLiteral("KeyItemHelper"), gameData(&KeyItemHelper::initialize)},
        {QStringLiteral("CoachUpdaterService"),
         job([services](auto done) { services->coachUpdater().initialize(done); })},
        {QStringLiteral("UpdateService"),
         job([services](auto done) { services->updates().initialize(done); })},
        {QStringLiteral("BinaryUpdateService"),
         job([services](auto done) { initializeBinaryUpdates(services->binaryUpdates(), services->updates(), done); })},
    };
    steps.wireCoachVersion = [services] { wireCoachVersion(services->coachUpdater(), services->perf()); };
    // The key is read when the step runs, not when it is built, so configuration loaded by an
    // earlier step counts. init takes no callback, so done is called at once.
    steps.initAnalytics = [services](JobDone done) {
        services->analytics().init(AppConfig::posthogApiKey());
        done(std::nullopt);
    };
    steps.restoreSession = [services, &auth](JobDone done) {
        auto local = std::make_shared<AuthLocalDataSource>(services->storage(), services->credentials());
        // Lives for the process: it becomes the provider tree's sign-in state.
        AuthProvider::Collaborators with;
        with.consent = &services->consent();
        with.reports = &services->sentry();
        with.analytics = &services->analytics();
        with.storage = &services->storage();
        with.telemetry = &services->telemetry();
        with.urlOpener = &openInSystemBrowser;
        // Set before the restore begins, so restoreStepLabel can ask the provider while the
        // restore is still going on. As a child of qApp it is deleted with the application object.
        auth = new AuthProvider(std::make_shared<AuthRemoteDatasourceImpl>(), std::move(local), std::move(with), qApp);
        auth->restoreManualSession([done](const std::exception_ptr &error) { done(asError(error)); });
    };
    // Until restoreSession has made the provider there is no label to give.
    steps.restoreStepLabel = [&auth]() -> std::optional<QString> {
        return auth ? auth->restoreStepLabel() : std::nullopt;
    };
    steps.applyZoom = [services] {
        UiScaleController &zoom = services->uiScale();
        StorageService *storage = &services->storage();
        // Passes the optional on as it is, so an absent value reaches the store too.
        zoom.setPersistenceHook([storage](std::optional<double> value) { storage->setUiScale(value); });
        zoom.load(storage->uiScale());
    };
    steps.showMainWindow = [view, window, views](JobDone done) {
        // Either may have gone while earlier steps ran. This failure is reported by the exception,
        // and done is not called.
        if (!window || !view)
            throw std::runtime_error("no window manager registered; nothing to show");
        // One notion of "foreground" for every animation and timer.
        views->lifecycleHub().start(view->window());
        // Every design unit follows the window's size.
        UiScale::instance().setWindowSize(QSizeF(window->size()));
        // Connected before showMainWindow, which may resize the window, so that change reaches the
        // scale as well.
        QObject::connect(window, &platform::WindowManager::resized, &UiScale::instance(),
                         [](QSize size) { UiScale::instance().setWindowSize(QSizeF(size)); });
        // The ready callback is not awaited.
        showMainWindow(*window);
        // Reports success while the window may still be hidden: showing it waits for the ready
        // callback.
        done(std::nullopt);
    };
    // Has no error path: the answer comes with nullopt as its error.
    steps.readPatchMetadata = [services](auto answer) {
        services->updates().readPatchMetadata(
            [answer](const QVariantMap &metadata) { answer(metadata, std::nullopt); });
    };
    steps.listenForPatchReady = [services](std::function<void()> onReady) {
        UpdateService &updates = services->updates();
        // The signal alone does not say which state was reached, so the state is read each time. A
        // further change while it is still ready calls onReady again, so onReady must bear
        // repeated calls.
        QObject::connect(&updates, &UpdateService::changed, &updates, [onReady, &updates] {
            if (updates.state() == UpdateState::ready)
                onReady();
        });
    };
    steps.scheduleLoopGuardTimers = [services] {
        services->restartLoopGuard().scheduleAutoClear();
        services->restartLoopGuard().scheduleBootStableMark();
    };
    // With no provider from restoreSession, or with the view gone, nothing is built and no error
    // is raised.
    steps.runApp = [view, root, &auth] {
        if (auth && view)
            buildApplicationView(*view, *auth, *root.services, *root.views);
    };
    return steps;
}

} // namespace

namespace {

// A service call that answers through a callback, as the future the root view waits on.
template <class Service>
QFuture<void> callAsFuture(Service &service, void (Service::*call)(std::function<void(const std::exception_ptr &)>))
{
    // Shared, because the callback goes into a std::function, which must be copyable, while a
    // QPromise can only be moved. If the service drops the callback unanswered, destroying the
    // promise cancels the future, so nobody waits on it for good.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    (service.*call)([promise](const std::exception_ptr &error) {
        if (error)
            promise->setException(error);
        // Needed after an exception too: setException alone does not finish the future.
        promise->finish();
    });
    return future;
}

// Waits, within the quit sequence's own bound, until the store's pending writes are on disk.
void flushStoreBeforeExit(StorageService &storage)
{
    QFuture<void> flushed = storage.flush();
    // Nothing left to wait for, so no nested event loop is started.
    if (flushed.isFinished())
        return;
    // The watcher reports through events, so a loop has to run here. Its signal is connected
    // before setFuture, so the end of the flush cannot slip by unseen.
    QEventLoop loop;
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(flushed);
    // Whichever comes first ends the wait, the flush or the bound. After the bound the quit goes
    // on, even if writes are still pending.
    Timer::singleShot(AppQuitSequence::kStoreFlushBound, &loop, [&loop] { loop.quit(); });
    loop.exec();
}

} // namespace

// Collects what the root view needs in one AppRootInputs and moves it into installAppRoot. The
// lambdas keep references and pointers to the services, not copies, so the services must outlive
// the view. The first-frame connections come after that call because they need the root it
// returns.
void buildApplicationView(QWidget &view, AuthProvider &auth, AppServices &services, AppViewServices &views)
{
    KestrevanBackendService &coach = services.coach();
    HotkeyManagerService &hotkeys = services.hotkeys();
    AppRootInputs inputs;
    inputs.quit.stopCoach = [&coach] { return callAsFuture(coach, &KestrevanBackendService::stopBackend); };
    inputs.quit.unregisterHotkeys = [&hotkeys] {
        return callAsFuture(hotkeys, &HotkeyManagerService::unregisterAll);
    };
    RestartLoopGuard &loopGuard = services.restartLoopGuard();
    inputs.quit.markBootStable = [&loopGuard] { loopGuard.markBootStable(); };
    inputs.coach = services.coachedSessionControl();
    inputs.coachUpdater = &services.coachUpdater();
    inputs.updateService = &services.updates();
    inputs.binaryUpdate = &services.binaryUpdates();
    inputs.loopGuard = &services.restartLoopGuard();
    // The monitor's diagnostics go to the coach log, which is open while a coach launch runs.
    CoachLog *coachLog = &services.coachLog();
    inputs.coachLog = [coachLog](const QString &line) { coachLog->write(line); };
    inputs.sessionLog = [](const QString &message, const QString &tag) {
        KestrevanLogger::instance().log(message, tag);
    };
    inputs.mainLayout.lifecycle = &coach.lifecycleNotifier();
    inputs.mainLayout.canRetry = [&coach] { return coach.canRetryCoach(); };
    inputs.mainLayout.retry = [&coach] { coach.retryCoach(); };
    inputs.services = AppRootServices::from(services);
    inputs.views = &views;
    // A host service that is absent is passed on as a null pointer, here and for the picker, web
    // view and launcher below.
    inputs.window = hostService<platform::WindowManager>(platform::ServiceKind::WindowManager);
    inputs.picker = hostService<platform::FilePicker>(platform::ServiceKind::FilePicker);
    inputs.openUrl = &openInSystemBrowser;
    inputs.webView = hostService<platform::EmbeddedWebView>(platform::ServiceKind::WebView);
    inputs.urlLauncher = hostService<platform::UrlLauncher>(platform::ServiceKind::UrlLauncher);
    MyApp &root = installAppRoot(view, auth, std::move(inputs));
    // Sign-in links (and the one this copy was started with): the window comes forward first.
    if (auto *links = ProcessInstance<DeepLinkReceiver>::find()) {
        QPointer<AuthProvider> signIn(&auth);
        // The window manager is looked up anew for each link and the provider is held weakly,
        // since a link can arrive long after this function has returned.
        links->setHandler(&auth, [signIn](const QUrl &link) {
            if (auto *window = hostService<platform::WindowManager>(platform::ServiceKind::WindowManager)) {
                // The window manager's focus() throws when the main window is gone. That must not
                // cost the sign-in its link, so the failure is only logged, after redaction, and
                // the link is handed on below.
                try {
                    window->show();
                    window->focus();
                } catch (const std::exception &e) {
                    qWarning().noquote() << "[main] could not bring the window forward for a link:"
                                         << SecretRedactor::redact(QString::fromUtf8(e.what()));
                }
            }
            if (signIn)
                signIn->handleAuthCallback(link);
        });
    }
    // The launch counts as stable a while after the root view's first frame.
    QObject::connect(&root, &MyApp::firstFramePainted, &services.restartLoopGuard(),
                     &RestartLoopGuard::noteFirstFrame, Qt::SingleShotConnection);
    // Opens the gate for the work that appMain posted. Single-shot, like the connection above, so
    // only the first frame counts.
    QObject::connect(&root, &MyApp::firstFramePainted, &services.afterFirstFrame(), &AfterFirstFrame::open,
                     Qt::SingleShotConnection);
}

// Applies only to a window not yet on screen; showMainWindow gives a visible one just the minimum
// size.
platform::WindowOptions mainWindowOptions()
{
    platform::WindowOptions options;
    options.size = kInitialWindowSize;
    options.center = true;
    options.minimumSize = kMinimumWindowSize;
    options.backgroundArgb = kWindowBackground;
    options.titleBarStyle = platform::TitleBarStyle::Hidden;
    return options;
}

// The callback holds window by reference and may run after this function returns, so the manager
// must still exist then. WindowManagerImpl sees to this by dropping the callback when it is
// deleted first.
void showMainWindow(platform::WindowManager &window)
{
    window.ensureInitialized();
    // A window already on screen keeps its size and place.
    if (window.isVisible()) {
        window.setMinimumSize(kMinimumWindowSize);
        return;
    }
    window.waitUntilReadyToShow(mainWindowOptions(), [&window] {
        // The system may have kept the window smaller than asked; start from the design size then.
        const QSize size = window.size();
        // One short side is enough: 1400 by 760 fails on 760 < 800 and becomes 1440 by 900, while
        // 1300 by 820 stays as it is. With WindowManagerImpl, a window gone by now reports -1 by
        // -1, and the calls below do nothing.
        if (size.width() < kMinimumWindowSize.width() || size.height() < kMinimumWindowSize.height()) {
            window.setSize(kInitialWindowSize);
            window.center();
        }
        window.show();
    });
}

// Needs the application object to exist, since the sequence and the quit connection hang on qApp.
// The statics are made on the first call; a second call would reuse them.
void appMain(QWidget &view, std::vector<std::function<void()>> afterFirstFrame)
{
    // The views' helpers first: the services' timers and the lifecycle hub read them. Then the
    // core services, created once in their fixed order; both live until the process ends, since
    // anything may report an error until then.
    static AppViewServices *const views = new AppViewServices(AppViewServices::fromPlatform());
    static AppServices *const services = new AppServices;
    static SentryStartupReporter reporter(services->sentry());
    // Static because the steps keep a reference to it after this function returns.
    static AuthProvider *auth = nullptr;
    registerBundledFonts();
    auto *window = hostService<platform::WindowManager>(platform::ServiceKind::WindowManager);
    StartupSequence::Dependencies deps{services->perf(), reporter,
                                       [](const QString &error, const QString &stack) { ErrorLog::write(error, stack); },
                                       {}, nullptr};
    // Made on the heap and owned by qApp, since steps that answer later can still be running when
    // this function returns.
    auto *sequence =
        new StartupSequence(realSteps(view, Root{services, views, window}, auth), std::move(deps), qApp);
    // Posted before the sequence runs, so the work is in place whichever event opens the gate.
    for (auto &work : afterFirstFrame)
        services->afterFirstFrame().post(std::move(work));
    // The window is on screen while start-up runs, so it may close before the root view's quit
    // sequence exists: however the event loop ends, the store's pending writes go to disk first.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { flushStoreBeforeExit(services->storage()); });
    // Without a root view no first frame comes: the held work runs when start-up ends.
    sequence->run([](StartupSequence::Outcome outcome) {
        if (outcome != StartupSequence::Outcome::Completed)
            services->afterFirstFrame().open();
    });
}

} // namespace kestrevan
