/*
 * Builds the application's long-lived services, publishes them process-wide and takes them down
 * again. The constructor completes the host pointers from the platform registry, runs the make
 * steps in sequence and calls install() last. Services are joined by references, raw pointers and
 * small callables, so a collaborator has to exist before a step hands it on and has to outlive
 * whoever holds it. The destructor follows from that: uninstall() first withdraws the published
 * pointers, then explicit resets free the users before what they use. networkSinks() and
 * lessonsDataSources() hand the same raw pointers to outside callers, whose clients must not
 * outlive the root.
 */
#include "root/app_services.h"

#include "core/di/process_instance.h"
#include "core/errors/error_sink.h"
#include "core/network/network_failure_reporter.h"
#include "core/network/network_info.h"
#include "core/network/static_data/static_shared_data.h"
#include "core/services/app_update/binary_update_service.h"
#include "core/services/app_update/restart_loop_guard.h"
#include "core/services/app_update/update_service.h"
#include "core/services/coach/control/coach_http_client.h"
#include "core/services/coach/control/coach_local_auth.h"
#include "core/services/coach/exit/coach_exit_guards.h"
#include "core/services/coach/forensics/boot_forensics.h"
#include "core/services/coach/forensics/coach_failure_reporter.h"
#include "core/services/coach/game/game_monitor.h"
#include "core/services/coach/gsi/gsi_service.h"
#include "core/services/coach/gsi/local_gsi_auth_token_store.h"
#include "core/services/coach/kestrevan_backend_service.h"
#include "core/services/coach/logs/coach_lifecycle_log.h"
#include "core/services/coach/logs/coach_log.h"
#include "core/services/coach/updates/coach_patch_service.h"
#include "core/services/coach/updates/coach_updater_service.h"
#include "core/services/coach_install/coach_bootstrap_install.h"
#include "core/services/coach_install/coach_install_check_service.h"
#include "core/services/coach_install/coach_manifest_reports.h"
#include "core/services/coach_install/coach_manifest_source.h"
#include "core/services/consent/consent_service.h"
#include "core/services/error_reports/sentry_network_sink.h"
#include "core/services/hibernation_service.h"
#include "core/services/hotkey_manager_service.h"
#include "core/services/telemetry_service.h"
#include "core/startup/after_first_frame.h"
#include "core/utils/app_lifecycle.h"
#include "core/utils/kestrevan_logger.h"
#include "core/utils/window_foreground_channel.h"
#include "data/datasources/local/auth_local_datasource.h"
#include "data/datasources/local/keychain_credential_store.h"
#include "data/datasources/remote/consent_api_service.h"
#include "platform/global_hotkey_backend.h"
#include "platform/package_info.h"
#include "platform/platform_registry.h"
#include "platform/secure_storage.h"
#include "platform/standard_directories.h"
#include "platform/url_launcher.h"
#include "presentation/providers/ui_scale_controller.h"

#include <QDir>
#include <QPointer>
#include <QStandardPaths>

namespace kestrevan {

namespace {

// The host registered its services before the root is made; they are looked up here, once.
AppServices::Platform withRegistered(AppServices::Platform platform)
{
    using platform::ServiceKind;
    // A pointer the caller already set wins; the registry is asked just for the empty ones, so a
    // test can replace one service and leave the others to the host.
    const auto &registry = platform::PlatformRegistry::instance();
    if (!platform.package)
        platform.package = registry.find<platform::PackageInfo>(ServiceKind::PackageInfo);
    if (!platform.directories)
        platform.directories = registry.find<platform::StandardDirectories>(ServiceKind::StandardDirectories);
    if (!platform.urls)
        platform.urls = registry.find<platform::UrlLauncher>(ServiceKind::UrlLauncher);
    // secureStorage is left as it came: when it is empty, makeAccountServices() installs a lookup
    // that runs at each use instead of fixing a pointer here.
    return platform;
}

} // namespace

// The options are taken by value because the first step moves parts out of them. The later steps
// take no options and work from m_platform and the members made before them.
AppServices::AppServices(Options options) : m_platform(withRegistered(options.platform))
{
    // In dependency order; each group's services are made in its own file.
    makeCoreServices(options);
    makeCoachLogs();
    makeCoachInstall();
    makeCoachRuntime();
    makeCoachUpdates();
    makeAppUpdates();
    makeAccountServices();
    // Last, because it publishes the members' current pointers and dereferences m_coach; run any
    // earlier, it would publish nulls for services not made yet.
    install();
}

// Fills the gaps in the options, then moves each part into its service. A default therefore has to
// be written before the std::move of its part; written afterwards, it would not reach the service.
void AppServices::makeCoreServices(Options &options)
{
    // May be null when neither the caller nor the host supplies directories, hence the check at
    // each use below.
    const platform::StandardDirectories *directories = m_platform.directories;
    m_logger = std::make_unique<KestrevanLogger>(
        directories ? directories->documentsDirectory()
                    : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    m_foreground = std::make_unique<WindowForegroundChannel>();
    m_afterFirstFrame = std::make_unique<AfterFirstFrame>();
    // Consent first: error reports ask it. Error reports next: the store reports its failures
    // there. Analytics keeps its distinct id in the store. Hibernation times its sequences in the
    // monitor and reads the user's setting from the store.
    m_telemetry = std::make_unique<TelemetryService>();
    if (!options.sentry.package)
        options.sentry.package = m_platform.package;
    m_sentry = std::make_unique<SentryService>(*m_telemetry, std::move(options.sentry));
    // A directory set by the caller is kept. With no directory service either, it stays empty and
    // the store receives it that way.
    if (options.storage.directory.isEmpty() && directories)
        options.storage.directory = directories->applicationSupportDirectory();
    // A caches directory of /c gives /c/feature_caches. The check for an empty path matters
    // because QDir treats an empty path as the current directory, which would put the caches under
    // whatever directory the process was started from.
    if (options.storage.cacheDirectory.isEmpty() && directories && !directories->cachesDirectory().isEmpty())
        options.storage.cacheDirectory = QDir(directories->cachesDirectory()).filePath(QStringLiteral("feature_caches"));
    m_storage = std::make_unique<StorageService>(*m_sentry, std::move(options.storage));
    if (!options.perf.lifecycle)
        options.perf.lifecycle = &AppLifecycle::instance();
    // Unlike the store's directory, this is a callable: the path is asked for when the monitor
    // calls it, not now. It holds the host's pointer, which must stay valid as long as the
    // monitor.
    if (!options.perf.supportDirectory && directories)
        options.perf.supportDirectory = [directories] { return directories->applicationSupportDirectory(); };
    m_perf = std::make_unique<PerfMonitor>(std::move(options.perf));
    // The lambda below copies this plain pointer rather than capturing the root. The destructor
    // resets hibernation before the store, so the pointer outlasts its user.
    StorageService *storage = m_storage.get();
    HibernationService::Dependencies hibernation{AppLifecycle::instance()};
    // Reads the store on each call, so a changed setting is seen without rebuilding the service.
    hibernation.autoHideDuringMatches = [storage] { return storage->autoHideDuringMatches(); };
    hibernation.perf = m_perf.get();
    hibernation.foreground = m_foreground.get();
    m_hibernation = std::make_unique<HibernationService>(std::move(hibernation));
    if (!options.analytics.package)
        options.analytics.package = m_platform.package;
    m_analytics = std::make_unique<AnalyticsService>(*m_telemetry, *m_storage, std::move(options.analytics));
    m_networkSink = std::make_unique<SentryNetworkSink>(*m_sentry);
    m_networkFailures = std::make_unique<NetworkFailureReporter>(*m_networkSink);
    m_staticDataDisk = std::make_unique<StorageServiceStaticDataDiskCache>(*m_storage);
    // Only an empty option selects the default index; other text is passed on as given.
    const QString indexUrl =
        options.staticDataIndexUrl.isEmpty() ? StaticSharedData::defaultIndexUrl() : options.staticDataIndexUrl;
    // networkSinks() copies the pointers of m_perf and m_hibernation at this moment, so both must
    // already exist. Moving this line above them would leave null pointers in the sinks.
    m_staticSharedData = std::make_unique<StaticSharedData>(indexUrl, *m_staticDataDisk, networkSinks());
    m_reachability = std::make_unique<SystemReachabilityChecker>();
    HotkeyManagerService::Dependencies hotkeys;
    // The host registered the system's hotkey service before the root was made; asked at each
    // step, since tests replace it.
    hotkeys.backend = [] {
        // The cast gives null both when no hotkey service is registered and when the registered
        // one does not implement GlobalHotkeyBackend.
        return dynamic_cast<platform::GlobalHotkeyBackend *>(
            platform::PlatformRegistry::instance().get(platform::ServiceKind::Hotkeys));
    };
    AnalyticsService *analytics = m_analytics.get();
    hotkeys.logEvent = [analytics](const QString &event, const QVariantMap &parameters) {
        analytics->logEvent(event, parameters);
    };
    hotkeys.errors = m_sentry.get();
    // The coach is made after the hotkeys; a hotkey only fires once start-up has run.
    hotkeys.roleOverride = [this](const QString &role, HotkeyManagerService::BoolDone done) {
        // m_coach is read through the root when the hotkey fires; a pointer copied here, as is
        // done for analytics, would still be null.
        m_coach->callRoleOverride(role, std::move(done));
    };
    m_hotkeys = std::make_unique<HotkeyManagerService>(std::move(hotkeys));
    PerfMonitor *perf = m_perf.get();
    // Attached afterwards because error reports are made before the monitor: the store needs them
    // at construction. The context is computed anew at each call.
    m_sentry->setPerfContextProvider([perf] { return perf->sentryContext().toJsonObject(); });
}

// Needs the store from makeCoreServices(). The credential store is shared: the consent client's
// local data source holds it too, and credentials() hands out further shares.
void AppServices::makeAccountServices()
{
    m_uiScale = std::make_unique<UiScaleController>();
    // The host's keychain service is asked at each call, as the hotkey backend is: tests replace it.
    m_credentials = m_platform.secureStorage
                        ? std::make_shared<KeychainCredentialStore>(m_platform.secureStorage)
                        : std::make_shared<KeychainCredentialStore>([] {
                              return platform::PlatformRegistry::instance().find<platform::SecureStorage>(
                                  platform::ServiceKind::SecureStorage);
                          });
    // The keychain is the token's fallback.
    m_consentApi =
        std::make_unique<ConsentApiService>(std::make_shared<AuthLocalDataSource>(*m_storage, m_credentials));
    m_consent = std::make_unique<ConsentService>(*m_consentApi);
}

// The order is spelled out because the members' declaration order differs from their creation
// order. The coach's logs, for instance, are declared after m_coach, so implicit destruction would
// free them before it; here they go after it.
AppServices::~AppServices()
{
    // Must precede the resets, so that a lookup made while services are being destroyed does not
    // find one that is already gone.
    uninstall();
    m_coachBootstrap.reset();
    m_consent.reset();
    m_consentApi.reset();
    // Drops only the root's share; a caller that kept the result of credentials() keeps the object
    // alive.
    m_credentials.reset();
    m_uiScale.reset();
    m_restartLoopGuard.reset();
    m_binaryUpdates.reset();
    m_updates.reset();
    m_coachPatch.reset();
    m_coachUpdater.reset();
    m_coachInstallLock.reset();
    m_coachManifestReports.reset();
    m_coach.reset();
    m_bootForensics.reset();
    m_coachFailures.reset();
    m_gsi.reset();
    m_gsiTokenStore.reset();
    m_gameMonitor.reset();
    m_coachInstall.reset();
    m_coachLifecycleLog.reset();
    m_coachLog.reset();
    m_hotkeys.reset();
    m_reachability.reset();
    // Before its disk cache, which it was given by reference; likewise the failure reporter goes
    // before its sink below.
    m_staticSharedData.reset();
    m_staticDataDisk.reset();
    m_networkFailures.reset();
    m_networkSink.reset();
    m_analytics.reset();
    // Hibernation holds raw pointers to the monitor, the store and the foreground channel, so it
    // goes before all three.
    m_hibernation.reset();
    m_perf.reset();
    m_storage.reset();
    m_sentry.reset();
    m_telemetry.reset();
    m_foreground.reset();
    m_logger.reset();
}

// Each call returns a fresh value with the monitor's pointer and a question that asks hibernation
// at the time of the call, not a state frozen here. Valid only once both services exist and while
// they live.
NetworkSinks AppServices::networkSinks() const
{
    HibernationService *hibernation = m_hibernation.get();
    return NetworkSinks{m_perf.get(), [hibernation] { return hibernation->isHibernating(); }};
}

// The sinks are captured once, by value, while each call of the factory makes a new client and
// data source for its token. The factory does not hold the root itself, but it does hold pointers
// to services the root owns.
LessonsDataSourceFactory AppServices::lessonsDataSources() const
{
    const NetworkSinks sinks = networkSinks();
    SentryService *sentry = m_sentry.get();
    return [sinks, sentry](const QString &token) -> std::shared_ptr<LessonsRemoteDataSource> {
        return std::make_shared<LessonsRemoteDataSourceImpl>(
            BackendHttpClient::lessonsApi(sinks, token), [sentry](const QString &message) { sentry->log(message); });
    };
}

// Publishes addresses only; ownership stays with the members. A type added here needs its matching
// null in uninstall(), or its entry would outlast the object.
void AppServices::install()
{
    ProcessInstance<AppServices>::install(this);
    ProcessInstance<KestrevanLogger>::install(m_logger.get());
    ProcessInstance<WindowForegroundChannel>::install(m_foreground.get());
    ProcessInstance<TelemetryService>::install(m_telemetry.get());
    ProcessInstance<SentryService>::install(m_sentry.get());
    // The same object under its interface, for code that knows only ErrorSink; both entries have
    // to be cleared.
    ProcessInstance<ErrorSink>::install(m_sentry.get());
    ProcessInstance<StorageService>::install(m_storage.get());
    ProcessInstance<HibernationService>::install(m_hibernation.get());
    ProcessInstance<PerfMonitor>::install(m_perf.get());
    ProcessInstance<AnalyticsService>::install(m_analytics.get());
    ProcessInstance<StaticSharedData>::install(m_staticSharedData.get());
    ProcessInstance<NetworkFailureReporter>::install(m_networkFailures.get());
    // Listed under the interface, not under SystemReachabilityChecker, so a lookup has to name
    // ReachabilityChecker.
    ProcessInstance<ReachabilityChecker>::install(m_reachability.get());
    ProcessInstance<HotkeyManagerService>::install(m_hotkeys.get());
    ProcessInstance<KestrevanBackendService>::install(m_coach.get());
    ProcessInstance<CoachInstallCheckService>::install(m_coachInstall.get());
    // This and the control client below belong to the coach service and are reached through it, so
    // m_coach must exist here, and both entries must be cleared before it is reset.
    ProcessInstance<CoachLocalAuth>::install(&m_coach->localAuth());
    ProcessInstance<CoachHttpClient>::install(&m_coach->controlClient());
    ProcessInstance<GameMonitor>::install(m_gameMonitor.get());
    ProcessInstance<CoachUpdaterService>::install(m_coachUpdater.get());
    ProcessInstance<CoachPatchService>::install(m_coachPatch.get());
    ProcessInstance<CoachFailureReporter>::install(m_coachFailures.get());
    ProcessInstance<BootForensicsService>::install(m_bootForensics.get());
    ProcessInstance<UpdateService>::install(m_updates.get());
    ProcessInstance<BinaryUpdateService>::install(m_binaryUpdates.get());
    ProcessInstance<RestartLoopGuard>::install(m_restartLoopGuard.get());
    ProcessInstance<UiScaleController>::install(m_uiScale.get());
    ProcessInstance<CoachLog>::install(m_coachLog.get());
    ProcessInstance<CoachLifecycleLog>::install(m_coachLifecycleLog.get());
    ProcessInstance<ConsentApiService>::install(m_consentApi.get());
    ProcessInstance<ConsentService>::install(m_consent.get());
}

// Clears the same set of types that install() fills. Nothing is freed here, so the services still
// exist until the destructor's resets.
void AppServices::uninstall()
{
    // The root goes first, since through it a caller could reach the other services by their
    // accessors.
    ProcessInstance<AppServices>::install(nullptr);
    ProcessInstance<ConsentService>::install(nullptr);
    ProcessInstance<ConsentApiService>::install(nullptr);
    ProcessInstance<CoachLifecycleLog>::install(nullptr);
    ProcessInstance<CoachLog>::install(nullptr);
    ProcessInstance<UiScaleController>::install(nullptr);
    ProcessInstance<RestartLoopGuard>::install(nullptr);
    ProcessInstance<BinaryUpdateService>::install(nullptr);
    ProcessInstance<UpdateService>::install(nullptr);
    ProcessInstance<BootForensicsService>::install(nullptr);
    ProcessInstance<CoachFailureReporter>::install(nullptr);
    ProcessInstance<CoachPatchService>::install(nullptr);
    ProcessInstance<CoachUpdaterService>::install(nullptr);
    ProcessInstance<GameMonitor>::install(nullptr);
    ProcessInstance<CoachHttpClient>::install(nullptr);
    ProcessInstance<CoachLocalAuth>::install(nullptr);
    ProcessInstance<KestrevanBackendService>::install(nullptr);
    ProcessInstance<CoachInstallCheckService>::install(nullptr);
    ProcessInstance<HotkeyManagerService>::install(nullptr);
    ProcessInstance<ReachabilityChecker>::install(nullptr);
    ProcessInstance<NetworkFailureReporter>::install(nullptr);
    ProcessInstance<StaticSharedData>::install(nullptr);
    ProcessInstance<AnalyticsService>::install(nullptr);
    ProcessInstance<PerfMonitor>::install(nullptr);
    ProcessInstance<HibernationService>::install(nullptr);
    ProcessInstance<StorageService>::install(nullptr);
    ProcessInstance<ErrorSink>::install(nullptr);
    ProcessInstance<SentryService>::install(nullptr);
    ProcessInstance<TelemetryService>::install(nullptr);
    ProcessInstance<WindowForegroundChannel>::install(nullptr);
    ProcessInstance<KestrevanLogger>::install(nullptr);
}

} // namespace kestrevan
