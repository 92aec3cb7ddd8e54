// The coached-session controller's collaborators, as the running application has them.
#include "root/app_services.h"

#include "core/network/network_failure_reporter.h"
#include "core/network/network_info.h"
#include "core/network/static_data/static_shared_data.h"
#include "core/services/coach/game/game_monitor.h"
#include "core/services/coach/gsi/gsi_service.h"
#include "core/services/coach/kestrevan_backend_service.h"
#include "core/services/coach/launch/coach_ports.h"
#include "core/services/coach/logs/coach_lifecycle_log.h"
#include "core/services/coach/updates/coach_updater_service.h"
#include "core/services/coach_install/coach_bootstrap_install.h"
#include "core/services/coach_install/coach_install_check_service.h"
#include "core/services/hibernation_service.h"
#include "core/services/hotkey_manager_service.h"
#include "core/utils/kestrevan_logger.h"
#include "data/datasources/local/auth_local_datasource.h"
#include "data/datasources/local/goal_settings_local_datasource.h"
#include "data/datasources/remote/goal_settings_remote_datasource.h"
#include "data/repositories/goal_settings_repository.h"

#include <QPointer>

namespace kestrevan {

// The pointers are taken once, when this runs, so the services must already be made. A service
// made later is not seen by the returned control, which would keep the null it was given here.
GoalSettingProvider::CoachControl AppServices::coachedSessionControl()
{
    GoalSettingProvider::CoachControl control;
    control.backend = m_coach.get();
    control.storage = m_storage.get();
    control.errors = m_sentry.get();
    // This and the plain pointers further down are captured by value without any check at use.
    // Callbacks built on them may be called only while the services still live.
    SentryService *sentry = m_sentry.get();
    control.breadcrumb = [sentry](const QString &message) { sentry->log(message); };

    CoachInstallCheckService *installCheck = m_coachInstall.get();
    control.checkCoachInstall = [installCheck] { return installCheck->checkCoachInstall(); };
    // The weak pointer is tested when the download is asked for, not here. If the installer has
    // been destroyed by then, or was never made, done gets a runtime_error at once, so the caller
    // gets an answer instead of waiting for one.
    QPointer<CoachBootstrapInstaller> installer(m_coachBootstrap.get());
    control.downloadAndPrepareBackend = [installer](GoalSettingProvider::Progress progress,
                                                    GoalSettingProvider::Done done) {
        if (!installer) {
            done(std::make_exception_ptr(std::runtime_error("the coach installer is gone")));
            return;
        }
        installer->downloadAndPrepareBackend(std::move(progress), std::move(done));
    };

    const NetworkSinks sinks = networkSinks();
    StaticSharedData *staticData = m_staticSharedData.get();
    NetworkFailureReporter *failures = m_networkFailures.get();
    SystemReachabilityChecker *reachability = m_reachability.get();
    // Each call builds a new repository with its own datasources, and the token goes in at
    // creation, so a changed token needs another call. The shared services are dereferenced during
    // that call and have to be alive then.
    control.makeRepository = [sinks, staticData, failures, storage = m_storage.get(), reachability,
                              sentry](const QString &token) -> std::shared_ptr<GoalSettingsRepository> {
        return std::make_shared<GoalSettingsRepositoryImpl>(
            std::shared_ptr<GoalSettingsRemoteDatasource>(GoalSettingsRemoteDatasourceImpl::create(
                sinks, token, *staticData, *failures,
                GoalSettingsRemoteDatasourceImpl::breadcrumbsTo(sentry))),
            std::make_shared<GoalSettingsLocalDataSourceImpl>(*storage, sentry), NetworkInfo(*reachability),
            sentry);
    };

    QPointer<GsiService> gsi(m_gsi.get());
    // done takes no argument, so a service that is gone looks the same to the caller as a finished
    // setup. Calling it in that branch matters: without it the caller's sequence would stop here.
    control.ensureGsiConfigured = [gsi, storage = m_storage.get()](std::function<void()> done) {
        if (!gsi) {
            done();
            return;
        }
        // The port is asked for at each call and not captured when the control is built, so the
        // value used is the one current when the setup runs.
        GoalSettingProvider::ensureGsiConfiguredWith(*gsi, *storage, CoachPorts::gsi(), std::move(done));
    };

    HotkeyManagerService *hotkeys = m_hotkeys.get();
    control.registerHotkeys = [hotkeys](const HotkeyBindingModel &bindings) { hotkeys->registerAll(bindings); };
    control.unregisterHotkeys = [hotkeys] { hotkeys->unregisterAll(); };
    HibernationService *hibernation = m_hibernation.get();
    control.hibernate = [hibernation](const QString &reason) { hibernation->hibernate(reason); };
    control.wake = [hibernation](const QString &reason, bool deferWhileOccluded) {
        hibernation->wake(reason, deferWhileOccluded);
    };
    control.gameMonitor = m_gameMonitor.get();
    control.launcher = GameLauncher(m_platform.urls);
    // After this function returns, the callback's captured shared_ptr keeps the datasource alive.
    // It lives as long as some copy of the callback does.
    auto authLocal = std::make_shared<AuthLocalDataSource>(*m_storage, m_credentials);
    control.firebaseUid = [authLocal](QObject *context, std::function<void(std::optional<QString>)> answer) {
        authLocal->getFirebaseUidFromLocalStore(context, std::move(answer));
    };
    CoachLifecycleLog *lifecycle = m_coachLifecycleLog.get();
    control.lifecycleLog = [lifecycle](const QString &message) { lifecycle->record(message); };
    // The logger is reached through its process-wide instance, so nothing is captured here. The
    // lifecycle log above is a separate sink with its own callback.
    control.sessionLog = [](const QString &message, const QString &tag) {
        KestrevanLogger::instance().log(message, tag);
    };
    return control;
}

} // namespace kestrevan
