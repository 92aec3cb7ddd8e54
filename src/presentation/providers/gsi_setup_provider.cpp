/*
 * Runs the set-up as a chain of timed steps: each step enters a state, waits on the clock, then
 * calls the game-state service, whose callback starts the next step. The automatic path searches
 * for a folder first; the manual path joins at the write, and both end in Success or Error before
 * `done` is called. The folder and config path gathered on the way are held until confirmSuccess
 * stores them or reset clears them. With a service present, the pauses of an automatic run add up
 * to 500 + 300 + 300 = 1100 ms, on top of the service's own time.
 */
#include "presentation/providers/gsi_setup_provider.h"

#include "core/services/coach/gsi/gsi_service.h"
#include "core/services/storage_service.h"
#include "core/utils/clock.h"
#include "core/utils/timer.h"

#include <QDebug>
#include <QPointer>

namespace kestrevan {

QString gsiSetupStateName(GsiSetupState state)
{
    switch (state) {
    case GsiSetupState::Initial: return QStringLiteral("initial");
    case GsiSetupState::PermissionRequired: return QStringLiteral("permissionRequired");
    case GsiSetupState::Searching: return QStringLiteral("searching");
    case GsiSetupState::CreatingConfig: return QStringLiteral("creatingConfig");
    case GsiSetupState::Verifying: return QStringLiteral("verifying");
    case GsiSetupState::Success: return QStringLiteral("success");
    case GsiSetupState::Error: return QStringLiteral("error");
    }
    return QString();
}

GsiSetupProvider::GsiSetupProvider(Dependencies dependencies) : m_with(dependencies) {}

GsiSetupProvider::~GsiSetupProvider() = default;

Clock &GsiSetupProvider::clock() const
{
    return m_with.clock ? *m_with.clock : Clock::instance();
}

void GsiSetupProvider::enter(GsiSetupState state)
{
    // Notifies even when the state is unchanged, unlike setState, so a step started twice is
    // announced twice.
    m_state = state;
    notifyListeners();
}

void GsiSetupProvider::setState(GsiSetupState state)
{
    if (state == m_state)
        return;
    enter(state);
}

void GsiSetupProvider::pause(std::chrono::milliseconds delay, std::function<void()> then)
{
    Timer::singleShot(clock(), delay, this, std::move(then));
}

void GsiSetupProvider::finish(GsiSetupState state, const std::function<void()> &done)
{
    // The state goes first, so `done` and the listeners already see the final one; an empty `done`
    // is skipped.
    enter(state);
    if (done)
        done();
}

void GsiSetupProvider::startSetup()
{
    enter(GsiSetupState::PermissionRequired);
}

void GsiSetupProvider::onPermissionGranted(std::function<void()> done)
{
    enter(GsiSetupState::Searching);
    pause(kSearchPause, [this, done = std::move(done)]() mutable {
        if (!m_with.gsi) {
            finish(GsiSetupState::Error, done);
            return;
        }
        // The provider may be gone when the service answers; the pointer is then null and the
        // chain stops without calling `done`.
        QPointer<GsiSetupProvider> self(this);
        m_with.gsi->detectDotaInstallation(
            [self, done = std::move(done)](std::optional<QString> folder) mutable {
                if (!self)
                    return;
                if (!folder) {
                    self->finish(GsiSetupState::Error, done);
                    return;
                }
                self->m_dotaPath = *folder;
                self->writeConfig(*folder, std::move(done));
            });
    });
}

void GsiSetupProvider::validateManualPath(const QString &folder, std::function<void(bool)> done)
{
    if (!m_with.gsi) {
        if (done)
            done(false);
        return;
    }
    m_with.gsi->validateDotaPath(folder, [done = std::move(done)](bool valid) {
        if (done)
            done(valid);
    });
}

void GsiSetupProvider::setupWithManualPath(const QString &folder, std::function<void()> done)
{
    writeConfig(folder, std::move(done));
}

void GsiSetupProvider::writeConfig(const QString &folder, std::function<void()> done)
{
    enter(GsiSetupState::CreatingConfig);
    // `folder` is captured by copy, since the caller's reference need not outlive the pause.
    pause(kWritePause, [this, folder, done = std::move(done)]() mutable {
        if (!m_with.gsi) {
            finish(GsiSetupState::Error, done);
            return;
        }
        QPointer<GsiSetupProvider> self(this);
        m_with.gsi->createGsiConfig(folder, [self, folder, done = std::move(done)](GsiResult result) mutable {
            if (!self)
                return;
            if (!result.success) {
                qWarning().noquote() << "[GsiSetup] config not written:" << result.error.value_or(QString());
                self->finish(GsiSetupState::Error, done);
                return;
            }
            // Both paths are set before the chain can reach Success, because confirmSuccess
            // refuses to record without them.
            self->m_dotaPath = folder;
            self->m_configPath = result.configPath;
            self->enter(GsiSetupState::Verifying);
            self->pause(kVerifyPause, [self, done = std::move(done)] {
                if (self)
                    self->finish(GsiSetupState::Success, done);
            });
        });
    });
}

bool GsiSetupProvider::confirmSuccess()
{
    if (m_state != GsiSetupState::Success || !m_dotaPath || !m_configPath || !m_with.storage)
        return false;
    try {
        m_with.storage->markGsiConfigured(*m_configPath, *m_dotaPath);
    } catch (...) {
        // The store has reported the failure itself.
        enter(GsiSetupState::Error);
        return false;
    }
    // Comes after the store call, which still reads the two paths that reset clears.
    reset();
    return true;
}

void GsiSetupProvider::reset()
{
    // Set directly instead of through enter, so that listeners are told once, after the paths are
    // gone too.
    m_state = GsiSetupState::Initial;
    m_dotaPath.reset();
    m_configPath.reset();
    notifyListeners();
}

} // namespace kestrevan
