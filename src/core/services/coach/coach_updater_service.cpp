#include "core/services/coach/coach_updater_service.h"

#include "core/di/process_instance.h"

#include <QPointer>
#include <QTimer>

namespace kestrevan {

CoachUpdaterService &CoachUpdaterService::instance()
{
    return ProcessInstance<CoachUpdaterService>::get();
}

void CoachUpdaterService::initialize(Done done)
{
    m_initialized = true;
    QPointer<CoachUpdaterService> self(this);
    QTimer::singleShot(0, this, [self, done] {
        if (self && done)
            done(nullptr);
    });
}

void CoachUpdaterService::retryAutoInstallIfReady()
{
    if (m_state != CoachUpdaterState::readyToInstall)
        return;
    // The install step itself comes with the coach installation.
    ++m_autoInstallAttempts;
}

void CoachUpdaterService::setStateForTesting(CoachUpdaterState state)
{
    m_state = state;
    emit changed();
}

void CoachUpdaterService::setInstalledVersionForTesting(const std::optional<QString> &version)
{
    m_installedVersion = version;
    emit changed();
}

void CoachUpdaterService::setDownloadForTesting(double progress, qint64 bytesReceived, qint64 bytesTotal)
{
    m_downloadProgress = progress;
    m_bytesReceived = bytesReceived;
    m_bytesTotal = bytesTotal;
    emit changed();
}

} // namespace kestrevan
