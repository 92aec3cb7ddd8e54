#pragma once

#include "core/network/network_sinks.h"
#include "core/services/analytics_service.h"
#include "core/services/performance/perf_monitor.h"
#include "core/services/sentry_service.h"
#include "core/services/storage_service.h"
#include "data/datasources/remote/lessons_remote_datasource.h"
#include "presentation/providers/goal_setting_provider.h"

#include <memory>

namespace kestrevan {

namespace platform {
class PackageInfo;
class SecureStorage;
class StandardDirectories;
class UrlLauncher;
} // namespace platform

class AfterFirstFrame;
class AuthLocalDataSource;
class BinaryUpdateApplier;
class BinaryUpdateService;
class BinaryUpdateStore;
class BootForensicsService;
class CoachLifecycleLog;
class CoachLog;
class CoachFailureReporter;
class CoachBootstrapInstaller;
class CoachInstallLock;
class CoachInstallCheckService;
class CoachManifestReports;
class CoachUpdaterService;
class CoachPatchService;
class ConsentApiService;
class ConsentService;
class GameMonitor;
class GsiService;
class LocalGsiAuthTokenStore;
class HibernationService;
class HotkeyManagerService;
class KestrevanBackendService;
class KestrevanLogger;
class RestartLoopGuard;
class UiScaleController;
class UpdateService;
class NetworkFailureReporter;
class NetworkFailureSink;
class SecureCredentialStore;
class StaticSharedData;
class SystemReachabilityChecker;
class StorageServiceStaticDataDiskCache;
class TelemetryService;
class WindowForegroundChannel;

// The host's services the core is built over, none owned. Empty members are taken from the
// platform registry once, when the root is made; what the registry lacks stays empty.
struct AppPlatformServices {
    const platform::PackageInfo *package = nullptr;
    const platform::StandardDirectories *directories = nullptr;
    platform::UrlLauncher *urls = nullptr;
    // Empty: the registry's, asked at each use.
    platform::SecureStorage *secureStorage = nullptr;
};

// The composition root of the core services. It creates them in one fixed order, hands each its
// collaborators (consent, error sink, store, performance recorder, hibernation question) and
// installs each as the process's instance; it takes them down in the reverse order. Nothing here
// reads a file or the network: the start-up steps (opening the store, reading the consent,
// starting error reports and analytics) run later, in the start-up sequence.
class AppServices {
public:
    using Platform = AppPlatformServices;

    // What tests and tools replace; empty members take the real thing.
    struct Options {
        Platform platform;
        StorageService::Options storage;
        SentryService::Dependencies sentry;
        AnalyticsService::Dependencies analytics;
        PerfMonitor::Options perf;
        QString staticDataIndexUrl; // empty: the static content host's index
    };

    explicit AppServices(Options options = {});
    ~AppServices();
    AppServices(const AppServices &) = delete;
    AppServices &operator=(const AppServices &) = delete;

    const Platform &platform() const { return m_platform; }
    KestrevanLogger &logger() const { return *m_logger; }
    WindowForegroundChannel &foreground() const { return *m_foreground; }
    // Start-up work held until the first screen is drawn; the root view opens it.
    AfterFirstFrame &afterFirstFrame() const { return *m_afterFirstFrame; }
    TelemetryService &telemetry() const { return *m_telemetry; }
    SentryService &sentry() const { return *m_sentry; }
    StorageService &storage() const { return *m_storage; }
    HibernationService &hibernation() const { return *m_hibernation; }
    PerfMonitor &perf() const { return *m_perf; }
    AnalyticsService &analytics() const { return *m_analytics; }
    NetworkFailureReporter &networkFailures() const { return *m_networkFailures; }
    StaticSharedData &staticSharedData() const { return *m_staticSharedData; }
    // What repositories ask before going remote.
    SystemReachabilityChecker &reachability() const { return *m_reachability; }
    // What every backend client is built with.
    NetworkSinks networkSinks() const;
    // The lane lessons' data source for a session token, leaving breadcrumbs in error reports.
    LessonsDataSourceFactory lessonsDataSources() const;
    // What start-up drives besides the core: the coach, the updaters, the hotkeys and the zoom.
    HotkeyManagerService &hotkeys() const { return *m_hotkeys; }
    KestrevanBackendService &coach() const { return *m_coach; }
    CoachInstallCheckService &coachInstall() const { return *m_coachInstall; }
    GameMonitor &gameMonitor() const { return *m_gameMonitor; }
    // The coach launch's game-state service; the setup screen and the session controller make their own.
    GsiService &gsi() const { return *m_gsi; }
    CoachUpdaterService &coachUpdater() const { return *m_coachUpdater; }
    CoachPatchService &coachPatch() const { return *m_coachPatch; }
    CoachFailureReporter &coachFailures() const { return *m_coachFailures; }
    BootForensicsService &bootForensics() const { return *m_bootForensics; }
    UpdateService &updates() const { return *m_updates; }
    BinaryUpdateService &binaryUpdates() const { return *m_binaryUpdates; }
    RestartLoopGuard &restartLoopGuard() const { return *m_restartLoopGuard; }
    UiScaleController &uiScale() const { return *m_uiScale; }
    CoachLog &coachLog() const { return *m_coachLog; }
    CoachLifecycleLog &coachLifecycleLog() const { return *m_coachLifecycleLog; }
    // The system keychain, where the sign-in keeps its secrets.
    std::shared_ptr<const SecureCredentialStore> credentials() const { return m_credentials; }
    // The consent records' client and rules, which the sign-in and the terms screen share.
    ConsentApiService &consentApi() const { return *m_consentApi; }
    ConsentService &consent() const { return *m_consent; }
    // How the coached-session controller reaches the coach, the first-run install, the goals data,
    // the hotkeys and the window.
    GoalSettingProvider::CoachControl coachedSessionControl();

private:
    // The groups of the constructor, in their order.
    void makeCoreServices(Options &options);    // app_services.cpp
    void makeCoachLogs();                       // app_services_coach.cpp
    void makeCoachInstall();                    // app_services_updates.cpp
    void makeCoachRuntime();                    // app_services_coach.cpp
    void makeCoachUpdates();                    // app_services_updates.cpp
    void makeAppUpdates();                      // app_services_updates.cpp
    void makeBinaryUpdates();                   // app_services_updates.cpp
    // An exit on purpose is a clean start for the restart-loop guard; a failing mark never stops it.
    void markBootStableQuietly();               // app_services_updates.cpp
    void makeAccountServices();                 // app_services.cpp
    void install();
    void uninstall();

    Platform m_platform;
    // In creation order; destroyed in reverse.
    std::unique_ptr<KestrevanLogger> m_logger;
    std::unique_ptr<WindowForegroundChannel> m_foreground;
    std::unique_ptr<AfterFirstFrame> m_afterFirstFrame;
    std::unique_ptr<TelemetryService> m_telemetry;
    std::unique_ptr<SentryService> m_sentry;
    std::unique_ptr<StorageService> m_storage;
    std::unique_ptr<PerfMonitor> m_perf;
    std::unique_ptr<HibernationService> m_hibernation;
    std::unique_ptr<AnalyticsService> m_analytics;
    std::unique_ptr<NetworkFailureSink> m_networkSink;
    std::unique_ptr<NetworkFailureReporter> m_networkFailures;
    std::unique_ptr<StorageServiceStaticDataDiskCache> m_staticDataDisk;
    std::unique_ptr<StaticSharedData> m_staticSharedData;
    std::unique_ptr<SystemReachabilityChecker> m_reachability;
    std::unique_ptr<HotkeyManagerService> m_hotkeys;
    std::unique_ptr<KestrevanBackendService> m_coach;
    std::unique_ptr<CoachInstallCheckService> m_coachInstall;
    std::unique_ptr<GameMonitor> m_gameMonitor;
    std::unique_ptr<LocalGsiAuthTokenStore> m_gsiTokenStore;
    std::unique_ptr<GsiService> m_gsi;
    std::unique_ptr<CoachManifestReports> m_coachManifestReports;
    std::unique_ptr<CoachInstallLock> m_coachInstallLock;
    std::unique_ptr<CoachUpdaterService> m_coachUpdater;
    std::unique_ptr<CoachPatchService> m_coachPatch;
    std::unique_ptr<CoachFailureReporter> m_coachFailures;
    std::unique_ptr<BootForensicsService> m_bootForensics;
    std::unique_ptr<UpdateService> m_updates;
    std::unique_ptr<BinaryUpdateApplier> m_binaryApplier;
    std::unique_ptr<BinaryUpdateStore> m_binaryUpdateStore;
    std::unique_ptr<BinaryUpdateService> m_binaryUpdates;
    std::unique_ptr<RestartLoopGuard> m_restartLoopGuard;
    std::unique_ptr<UiScaleController> m_uiScale;
    std::unique_ptr<CoachLog> m_coachLog;
    std::unique_ptr<CoachLifecycleLog> m_coachLifecycleLog;
    std::shared_ptr<const SecureCredentialStore> m_credentials;
    std::unique_ptr<ConsentApiService> m_consentApi;
    std::unique_ptr<ConsentService> m_consent;
    std::unique_ptr<CoachBootstrapInstaller> m_coachBootstrap;
};

} // namespace kestrevan
