// The coach runtime's services: its logs, failure reports, game monitor, game-state service and
// the coach service itself.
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

#include <QPointer>

namespace kestrevan {

void AppServices::makeCoachLogs()
{
    m_coachLog = std::make_unique<CoachLog>();
    m_coachLifecycleLog = std::make_unique<CoachLifecycleLog>();
}

void AppServices::makeCoachRuntime()
{
    m_coach = std::make_unique<KestrevanBackendService>();
    HibernationService *hibernating = m_hibernation.get();
    m_coach->installRecoverySupervisor([hibernating] { return hibernating->isHibernating(); });
    // The launch finds its executable through the installer (which may install a cached bundle).
    CoachInstallCheckService *coachInstall = m_coachInstall.get();
    m_coach->hooks().assetBinaryPath = [coachInstall](std::function<void(std::optional<QString>)> answer) {
        coachInstall->getAssetBinaryPath(std::move(answer));
    };
    m_coach->hooks().bundleDirectory = [coachInstall] { return coachInstall->bundleDirectory(); };
    m_gameMonitor = std::make_unique<GameMonitor>();
    m_gsiTokenStore = std::make_unique<LocalGsiAuthTokenStore>(*m_storage);
    GameMonitor *monitor = m_gameMonitor.get();
    // The monitor's polled state: a look at the process table never runs on the UI thread.
    GsiService::Options gsiOptions;
    gsiOptions.detectionAllowed = coach_guards::realDotaDetectionAllowed;
    gsiOptions.cfgWriteAllowed = coach_guards::cfgWriteAllowed;
    m_gsi = std::make_unique<GsiService>(*m_gsiTokenStore, [monitor] { return monitor->lastRunning(); }, *m_storage,
                                         std::move(gsiOptions));
    // The launch asks for this installation's game-state token; a service gone answers none.
    m_coach->hooks().prepareGsiAuth = [gsi = QPointer<GsiService>(m_gsi.get())](
                                          int port, std::function<void(std::optional<QString>)> answer) {
        if (!gsi)
            return answer(std::nullopt);
        gsi->prepareAuthForCoachLaunch(port, std::move(answer));
    };
    CoachFailureReporter::Dependencies coachFailures;
    // A reported previous coach exit is remembered in the store, once it is open.
    coachFailures.memory = [storage = m_storage.get()]() -> KeyValueBox * {
        return storage->isInitialized() ? &storage->coachUpdaterBox() : nullptr;
    };
    m_coachFailures = std::make_unique<CoachFailureReporter>(*m_sentry, std::move(coachFailures));
    m_bootForensics = std::make_unique<BootForensicsService>();
}

} // namespace kestrevan
