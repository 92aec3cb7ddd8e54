// The coach runtime's services: its logs, game monitor, game-state service, failure reports and
// the coach service itself, made after the services they use.
#include "root/app_services.h"

#include "core/services/coach/exit/coach_exit_guards.h"
#include "core/services/coach/forensics/boot_forensics.h"
#include "core/services/coach/forensics/coach_failure_reporter.h"
#include "core/services/coach/game/game_monitor.h"
#include "core/services/coach/gsi/gsi_service.h"
#include "core/services/coach/gsi/local_gsi_auth_token_store.h"
#include "core/services/coach/kestrevan_backend_service.h"
#include "core/services/coach/logs/coach_lifecycle_log.h"
#include "core/services/coach/logs/coach_log.h"
#include "core/services/coach_install/coach_install_check_service.h"
#include "core/services/hibernation_service.h"
#include "core/utils/process_runner.h"
#include "core/utils/version_helpers.h"
#include "platform/package_info.h"
#include "platform/platform_registry.h"

#include <QPointer>

namespace kestrevan {

void AppServices::makeCoachLogs()
{
    m_coachLog = std::make_unique<CoachLog>();
    m_coachLifecycleLog = std::make_unique<CoachLifecycleLog>();
}

void AppServices::makeCoachRuntime()
{
    m_gameMonitor = std::make_unique<GameMonitor>();
    m_gsiTokenStore = std::make_unique<LocalGsiAuthTokenStore>(*m_storage);
    GameMonitor *monitor = m_gameMonitor.get();
    // The monitor's polled state: a look at the process table never runs on the UI thread.
    GsiService::Options gsiOptions;
    gsiOptions.detectionAllowed = coach_guards::realDotaDetectionAllowed;
    gsiOptions.cfgWriteAllowed = coach_guards::cfgWriteAllowed;
    m_gsi = std::make_unique<GsiService>(*m_gsiTokenStore, [monitor] { return monitor->lastRunning(); }, *m_storage,
                                         std::move(gsiOptions));
    StorageService *storage = m_storage.get();
    // The coach updater's box, once the store is open: a reported previous coach exit and the
    // calibration record are kept there.
    auto coachUpdaterBox = [storage]() -> KeyValueBox * {
        return storage->isInitialized() ? &storage->coachUpdaterBox() : nullptr;
    };
    CoachFailureReporter::Dependencies coachFailures;
    coachFailures.memory = coachUpdaterBox;
    m_coachFailures = std::make_unique<CoachFailureReporter>(*m_sentry, std::move(coachFailures));
    m_bootForensics = std::make_unique<BootForensicsService>();

    KestrevanBackendService::Dependencies coach;
    // The process's one runner.
    coach.runner = &ProcessRunner::instance();
    coach.log = m_coachLog.get();
    coach.failures = m_coachFailures.get();
    PerfMonitor *perf = m_perf.get();
    coach.perf = perf;
    coach.setCoachReady = [perf](bool ready, const std::optional<QString> &lifecycle) {
        perf->setCoachReady(ready, lifecycle);
    };
    coach.setCoachState = [perf](const std::optional<QString> &state) { perf->setCoachState(state); };
    AnalyticsService *analytics = m_analytics.get();
    coach.logEvent = [analytics](const QString &event, const QVariantMap &parameters) {
        analytics->logEvent(event, parameters);
    };
    SentryService *sentry = m_sentry.get();
    coach.setErrorTag = [sentry](const QString &key, const QString &value) { sentry->setTag(key, value); };
    coach.gameMonitor = monitor;
    // The host registers the package information before the root is made; read at each launch.
    coach.appVersion = []() -> std::optional<QString> {
        const auto *package = platform::PlatformRegistry::instance().find<platform::PackageInfo>(
            platform::ServiceKind::PackageInfo);
        if (!package)
            return std::nullopt;
        return formatAppVersion(package->version(), package->buildNumber());
    };
    coach.calibrationStore = coachUpdaterBox;
    coach.coachInBotLobbies = [storage] { return storage->coachInBotLobbies(); };
    // The launch finds its executable through the installer (which may install a cached bundle).
    CoachInstallCheckService *coachInstall = m_coachInstall.get();
    coach.assetBinaryPath = [coachInstall](std::function<void(std::optional<QString>)> answer) {
        coachInstall->getAssetBinaryPath(std::move(answer));
    };
    coach.bundleDirectory = [coachInstall] { return coachInstall->bundleDirectory(); };
    // The launch asks for this installation's game-state token; a service gone answers none.
    coach.gsiAuth = [gsi = QPointer<GsiService>(m_gsi.get())](int port,
                                                              std::function<void(std::optional<QString>)> answer) {
        if (!gsi)
            return answer(std::nullopt);
        gsi->prepareAuthForCoachLaunch(port, std::move(answer));
    };
    coach.supervised = true;
    HibernationService *hibernation = m_hibernation.get();
    coach.isHibernating = [hibernation] { return hibernation->isHibernating(); };
    m_coach = std::make_unique<KestrevanBackendService>(std::move(coach));
}

} // namespace kestrevan
