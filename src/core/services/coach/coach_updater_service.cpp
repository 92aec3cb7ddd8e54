/*
 * Holds the updater's state and tells listeners of changes through changed(). An install attempt
 * is counted and answered with false; a forced one also clears the deferral, in memory and through
 * the persist callback.
 */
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
    // The zero timer makes `done` run after this call has returned, with a null error for success.
    // If the service is destroyed first, `done` is not called.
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

void CoachUpdaterService::tryAutoInstall(bool force, std::function<void(bool installed)> done)
{
    auto answer = [done](bool installed) {
        if (done)
            done(installed);
    };
    if (m_state != CoachUpdaterState::readyToInstall)
        return answer(false);
    // An unforced attempt only raises its counter: the deferral stays as it is and no signal goes
    // out.
    if (!force) {
        ++m_autoInstallAttempts;
        return answer(false);
    }
    ++m_forcedInstallAttempts;
    m_installDeferred = false;
    // The callback may be unset, and calling an empty std::function throws. The member is updated
    // first, so the callback and the listeners see the new value.
    if (persistInstallDeferred)
        persistInstallDeferred(false);
    emit changed();
    // The install itself comes with the coach installation.
    answer(false);
}

void CoachUpdaterService::deferToNextLaunch()
{
    m_installDeferred = true;
    if (persistInstallDeferred)
        persistInstallDeferred(true);
    emit changed();
}

void CoachUpdaterService::setLastErrorForTesting(const std::optional<QString> &error)
{
    m_lastError = error;
    emit changed();
}

void CoachUpdaterService::setUpdateVersionForTesting(const std::optional<QString> &version)
{
    m_updateVersion = version;
    emit changed();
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
    // All three values are stored before the single signal, so listeners do not see a mix of old
    // and new.
    m_downloadProgress = progress;
    m_bytesReceived = bytesReceived;
    m_bytesTotal = bytesTotal;
    emit changed();
}

} // namespace kestrevan
