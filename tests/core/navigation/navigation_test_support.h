#pragma once

#include "core/auth/auth_source.h"
#include "core/services/storage_service.h"
#include "fake_services.h"
#include "temp_dir.h"

#include <QFile>

#include <memory>

namespace kestrevan::test {

// A sign-in the test drives; every change notifies, as the real provider does.
class FakeSignIn final : public AuthSource {
public:
    AuthState state() const override { return m_state; }
    QString token() const override
    {
        return m_steamId.isEmpty() ? QString() : QStringLiteral("session-token");
    }
    QString steamId() const override { return m_steamId; }
    bool isNewSignup() const override { return false; }
    bool needsReconsent() const override { return m_reconsent; }

    void signIn(const QString &steamId)
    {
        m_state = AuthState::Authenticated;
        m_steamId = steamId;
        emit changed();
    }
    void signOut()
    {
        m_state = AuthState::Unauthenticated;
        m_steamId.clear();
        m_reconsent = false;
        emit changed();
    }
    void setState(AuthState state)
    {
        m_state = state;
        emit changed();
    }
    void setReconsent(bool reconsent)
    {
        m_reconsent = reconsent;
        emit changed();
    }

private:
    AuthState m_state = AuthState::Unauthenticated;
    QString m_steamId;
    bool m_reconsent = false;
};

// A real store on files in a temporary folder, for the terms and integration flags.
class SetupStore {
public:
    SetupStore()
    {
        storage = std::make_unique<StorageService>(errors, StorageService::Options{dir.path(), {}});
        storage->initialize();
    }

    void acceptTerms(const QString &steamId) { storage->acceptEulaForSteamId(steamId); }
    // Writes an integration config file and records it as configured.
    void configureGsi()
    {
        m_configPath =
            dir.write(QStringLiteral("game/gamestate_integration_kestrevan.cfg"), "\"Kestrevan\" {}\n");
        storage->markGsiConfigured(m_configPath, dir.filePath(QStringLiteral("game")));
    }
    void removeGsiConfigFile() { QFile::remove(m_configPath); }

    RecordingErrorSink errors;
    TempDir dir;
    std::unique_ptr<StorageService> storage;

private:
    QString m_configPath;
};

} // namespace kestrevan::test
