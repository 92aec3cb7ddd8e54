// The coach's installer and updaters, and the application's own updates.
#include "root/app_services.h"

#include "core/services/app_update/binary_update_service.h"
#include "core/services/app_update/restart_loop_guard.h"
#include "core/services/app_update/update_service.h"
#include "core/services/coach/updates/coach_patch_service.h"
#include "core/services/coach/updates/coach_updater_service.h"
#include "core/services/coach_install/coach_install_check_service.h"

namespace kestrevan {

void AppServices::makeCoachInstall()
{
    m_coachInstall = std::make_unique<CoachInstallCheckService>();
}

void AppServices::makeCoachUpdates()
{
    m_coachUpdater = std::make_unique<CoachUpdaterService>();
    m_coachPatch = std::make_unique<CoachPatchService>();
}

void AppServices::makeAppUpdates()
{
    m_updates = std::make_unique<UpdateService>();
    m_binaryUpdates = std::make_unique<BinaryUpdateService>();
    SentryService *sentry = m_sentry.get();
    m_restartLoopGuard = std::make_unique<RestartLoopGuard>([sentry](const QString &message) {
        sentry->captureHandledWarning(message, std::nullopt, {});
    });
}

} // namespace kestrevan
