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
#include "core/utils/secret_redactor.h"
#include "data/datasources/local/auth_local_datasource.h"
#include "data/datasources/remote/auth_remote_datasource.h"
#include "platform/package_info.h"
#include "platform/platform_registry.h"
#include "platform/window_manager.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/ui_scale_controller.h"
#include "presentation/screens/error/storage_locked_screen.h"
#include "presentation/screens/root/app_root.h"
#include "presentation/screens/root/my_app.h"
#include "presentation/widgets/motion/lifecycle_hub.h"
#include "root/app_services.h"

#include <QApplication>
#include <QDebug>
#include <QPromise>
#include <QFileInfo>
#include <QPixmapCache>
#include <QPointer>
#include <QWidget>

#include <stdexcept>

namespace kestrevan {

namespace {

constexpr QSize kInitialWindowSize{1440, 900};
constexpr QSize kMinimumWindowSize{1280, 800};
constexpr quint32 kWindowBackground = 0xFF04080E;
// Qt's pixmap cache has a byte limit only; it keeps no count of images.
constexpr int kImageCacheKiB = 50 * 1024;

std::optional<StartupError> asError(const std::exception_ptr &error)
{
    if (!error)
        return std::nullopt;
    return StartupError::fromException(error);
}

// A step answering with an exception_ptr, as a start-up job.
template <class Start> AsyncJob job(Start start)
{
    return [start](JobDone done) { start([done](const std::exception_ptr &error) { done(asError(error)); }); };
}

void showMainWindow(platform::WindowManager &window)
{
    window.ensureInitialized();
    if (window.isVisible()) {
        window.setMinimumSize(kMinimumWindowSize);
        return;
    }
    platform::WindowOptions options;
    options.size = kInitialWindowSize;
    options.center = true;
    options.minimumSize = kMinimumWindowSize;
    options.backgroundArgb = kWindowBackground;
    options.titleBarStyle = platform::TitleBarStyle::Hidden;
    window.waitUntilReadyToShow(options, [&window] {
        // The system may have kept the window smaller than asked; start from the design size then.
        const QSize size = window.size();
        if (size.width() < kMinimumWindowSize.width() || size.height() < kMinimumWindowSize.height()) {
            window.setSize(kInitialWindowSize);
            window.center();
        }
        window.show();
    });
}

QFuture<std::optional<int>> bootedPatchNumber()
{
    // The same value readPatchMetadata gives as "patch_number", known at once.
    return QtFuture::makeReadyFuture(UpdateService::instance().bootedPatchNumber());
}

QFuture<std::optional<QString>> packageVersion()
{
    const auto *package = platform::PlatformRegistry::instance().find<platform::PackageInfo>(
        platform::ServiceKind::PackageInfo);
    return QtFuture::makeReadyFuture(package ? std::optional<QString>(package->version()) : std::nullopt);
}

StartupSteps realSteps(QWidget &viewRef, platform::WindowManager *windowPtr, AuthProvider *&auth)
{
    // The host may take the window down while start-up still waits (tests do): steps check first.
    QPointer<QWidget> view(&viewRef);
    QPointer<platform::WindowManager> window(windowPtr);
    StartupSteps steps;
    steps.initClientIdentity = [] { ClientIdentity::initialize(&packageVersion, &bootedPatchNumber); };
    steps.unregisterHotkeys = job([](auto done) { HotkeyManagerService::instance().unregisterAll(done); });
    // The framework hook is the application object's notify(); this adds the uncaught-error hook.
    steps.installErrorHooks = [] { ErrorHooks::installUncaughtErrorHooks(); };
    steps.capImageCache = [] { QPixmapCache::setCacheLimit(kImageCacheKiB); };
    steps.loadEnvAsset = [] {
        const QString path = QString::fromLatin1(AppConfig::kEnvAssetPath);
        if (QFileInfo::exists(path) && QFileInfo(path).size() == 0)
            throw std::runtime_error("the configuration asset is empty");
        if (auto error = AppConfig::loadEnvAsset(path))
            throw std::runtime_error(error->toStdString());
    };
    steps.loadTourCopy = job([](auto done) { TourCopy::load(qApp, done); });
    steps.migrateLegacyData = [](JobDone done) {
        LegacyMigration::Options options;
        options.supportDirectory = applicationSupportDirectory();
        LegacyMigration::run(options, qApp, [done] { done(std::nullopt); });
    };
    steps.openStore = [] {
        qInfo().noquote() << "[main] application support directory:" << applicationSupportDirectory();
        StorageService::instance().initialize();
    };
    steps.showStorageLocked = [](const QString &lockName) {
        // The whole application of this copy: nothing else starts.
        auto *locked = new KestrevanStorageLockedApp(lockName);
        locked->setAttribute(Qt::WA_DeleteOnClose);
        locked->show();
    };
    steps.initTelemetry = [] { TelemetryService::instance().initialize(StorageService::instance()); };
    steps.startErrorReporting = [] { SentryService::instance().startErrorReporting(); };
    steps.startCoachFailureRelay = [] {
        CoachFailureReporter::instance().reportAbnormalPriorExitIfAny();
        CoachFailureReporter::instance().relaySpoolAndForensics();
    };
    steps.startBootForensics = [] { BootForensicsService::instance().run(); };
    steps.initRestartLoopGuard = job([](auto done) {
        RestartLoopGuard::instance().initialize(StorageService::instance().updateGuardBox(), done);
    });
    steps.recordLaunch = [] { RestartLoopGuard::instance().recordLaunch(); };
    steps.isLoopDetected = [] { return RestartLoopGuard::instance().isLoopDetected(); };
    steps.handleBadPatch = job([](auto done) { RestartLoopGuard::instance().handleBadPatch(done); });
    auto gameData = [](void (*initialize)(QObject *, GameDataDone)) -> AsyncJob {
        return [initialize](JobDone done) {
            initialize(qApp, [done](const GameDataLoadResult &result) {
                done(result.ok() ? std::nullopt : std::optional<StartupError>(StartupError{result.error, {}}));
            });
        };
    };
    steps.jobs = {
        {QStringLiteral("HeroIconHelper"), gameData(&HeroIconHelper::initialize)},
        {QStringLiteral("FacetIconHelper"), gameData(&FacetIconHelper::initialize)},
        {QStringLiteral("RoleIconHelper"), gameData(&RoleIconHelper::initialize)},
        {QStringLiteral("RankIconHelper"), gameData(&RankIconHelper::initialize)},
        {QStringLiteral("KeyItemHelper"), gameData(&KeyItemHelper::initialize)},
        {QStringLiteral("CoachUpdaterService"),
         job([](auto done) { CoachUpdaterService::instance().initialize(done); })},
        {QStringLiteral("UpdateService"), job([](auto done) { UpdateService::instance().initialize(done); })},
        {QStringLiteral("BinaryUpdateService"),
         job([](auto done) { ProcessInstance<AppServices>::get().binaryUpdates().initialize(done); })},
    };
    steps.wireCoachVersion = [] { wireCoachVersion(CoachUpdaterService::instance(), PerfMonitor::instance()); };
    steps.initAnalytics = [](JobDone done) {
        AnalyticsService::instance().init(AppConfig::posthogApiKey());
        done(std::nullopt);
    };
    steps.restoreSession = [&auth](JobDone done) {
        auto local = std::make_shared<AuthLocalDataSource>(StorageService::instance(),
                                                           ProcessInstance<AppServices>::get().credentials());
        // Lives for the process: it becomes the provider tree's sign-in state.
        AuthProvider::Collaborators with;
        with.consent = &ConsentService::instance();
        with.reports = &SentryService::instance();
        auth = new AuthProvider(std::make_shared<AuthRemoteDatasourceImpl>(), std::move(local), std::move(with), qApp);
        auth->restoreManualSession([done](const std::exception_ptr &error) { done(asError(error)); });
    };
    steps.restoreStepLabel = [&auth]() -> std::optional<QString> {
        return auth ? auth->restoreStepLabel() : std::nullopt;
    };
    steps.applyZoom = [] {
        auto &zoom = UiScaleController::instance();
        zoom.setPersistenceHook([](std::optional<double> value) { StorageService::instance().setUiScale(value); });
        zoom.load(StorageService::instance().uiScale());
    };
    steps.showMainWindow = [view, window](JobDone done) {
        if (!window || !view)
            throw std::runtime_error("no window manager registered; nothing to show");
        // One notion of "foreground" for every animation and timer.
        LifecycleHub::instance().start(view->window());
        // Every design unit follows the window's size.
        UiScale::instance().setWindowSize(QSizeF(window->size()));
        QObject::connect(window, &platform::WindowManager::resized, &UiScale::instance(),
                         [](QSize size) { UiScale::instance().setWindowSize(QSizeF(size)); });
        // The ready callback is not awaited.
        showMainWindow(*window);
        done(std::nullopt);
    };
    steps.readPatchMetadata = [](auto answer) {
        UpdateService::instance().readPatchMetadata(
            [answer](const QVariantMap &metadata) { answer(metadata, std::nullopt); });
    };
    steps.listenForPatchReady = [](std::function<void()> onReady) {
        auto &updates = UpdateService::instance();
        QObject::connect(&updates, &UpdateService::changed, &updates, [onReady, &updates] {
            if (updates.state() == UpdateState::ready)
                onReady();
        });
    };
    steps.scheduleLoopGuardTimers = [] {
        RestartLoopGuard::instance().scheduleAutoClear();
        RestartLoopGuard::instance().scheduleBootStableMark();
    };
    steps.runApp = [view, &auth] {
        if (auth && view)
            buildApplicationView(*view, *auth);
    };
    return steps;
}

} // namespace

namespace {

// A service call that answers through a callback, as the future the root view waits on.
template <class Service>
QFuture<void> callAsFuture(Service &service, void (Service::*call)(std::function<void(const std::exception_ptr &)>))
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    (service.*call)([promise](const std::exception_ptr &error) {
        if (error)
            promise->setException(error);
        promise->finish();
    });
    return future;
}

} // namespace

void buildApplicationView(QWidget &view, AuthProvider &auth)
{
    auto &coach = KestrevanBackendService::instance();
    auto &hotkeys = HotkeyManagerService::instance();
    AppRootInputs inputs;
    inputs.quit.stopCoach = [&coach] { return callAsFuture(coach, &KestrevanBackendService::stopBackend); };
    inputs.quit.unregisterHotkeys = [&hotkeys] {
        return callAsFuture(hotkeys, &HotkeyManagerService::unregisterAll);
    };
    if (auto *services = ProcessInstance<AppServices>::find())
        inputs.coach = services->coachedSessionControl();
    inputs.coachUpdater = &CoachUpdaterService::instance();
    inputs.updateService = &UpdateService::instance();
    inputs.binaryUpdate = &ProcessInstance<AppServices>::get().binaryUpdates();
    // The monitor's diagnostics go to the coach log, which is open while a coach launch runs.
    inputs.coachLog = [](const QString &line) { CoachLog::instance().write(line); };
    inputs.mainLayout.lifecycle = &coach.lifecycleNotifier();
    inputs.mainLayout.canRetry = [&coach] { return coach.canRetryCoach(); };
    inputs.mainLayout.retry = [&coach] { coach.retryCoach(); };
    MyApp &root = installAppRoot(view, auth, std::move(inputs));
    // Sign-in links (and the one this copy was started with): the window comes forward first.
    if (auto *links = ProcessInstance<DeepLinkReceiver>::find()) {
        QPointer<AuthProvider> signIn(&auth);
        links->setHandler(&auth, [signIn](const QUrl &link) {
            if (auto *window = platform::PlatformRegistry::instance().find<platform::WindowManager>(
                    platform::ServiceKind::WindowManager)) {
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
    QObject::connect(&root, &MyApp::firstFramePainted, &RestartLoopGuard::instance(),
                     &RestartLoopGuard::noteFirstFrame, Qt::SingleShotConnection);
}

void appMain(QWidget &view)
{
    // The core services, created once in their fixed order; they live until the process ends,
    // since anything may report an error until then.
    static AppServices *const services = new AppServices;
    static SentryStartupReporter reporter(services->sentry());
    static AuthProvider *auth = nullptr;
    registerBundledFonts();
    auto *window = platform::PlatformRegistry::instance().find<platform::WindowManager>(
        platform::ServiceKind::WindowManager);
    StartupSequence::Dependencies deps{services->perf(), reporter,
                                       [](const QString &error, const QString &stack) { ErrorLog::write(error, stack); },
                                       {}, nullptr};
    auto *sequence = new StartupSequence(realSteps(view, window, auth), std::move(deps), qApp);
    sequence->run();
}

} // namespace kestrevan
