#pragma once

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace kestrevan {

enum class CoachUpdaterState {
    idle,
    checking,
    upToDate,
    updateAvailable,
    fetchError,
    downloading,
    verifying,
    extracting,
    smokeChecking,
    readyToInstall,
    downloadFailed,
    snapshottingSettings,
    stoppingOldCoach,
    swappingBinaries,
    startingNewCoach,
    applyingSettings,
    installCompleted,
    installRolledBack,
    installCorrupted,
};

// The steps that replace the installed coach, from the settings snapshot to their re-apply.
inline bool isCoachUpdateInstallStep(CoachUpdaterState state)
{
    switch (state) {
    case CoachUpdaterState::snapshottingSettings:
    case CoachUpdaterState::stoppingOldCoach:
    case CoachUpdaterState::swappingBinaries:
    case CoachUpdaterState::startingNewCoach:
    case CoachUpdaterState::applyingSettings:
        return true;
    default:
        return false;
    }
}

// The coach updater: its state, the installed coach version and the four callbacks start-up sets
// before it initialises. The coach installation replaces the manifest check, download and swap;
// this one holds the state and the callbacks and installs nothing.
class CoachUpdaterService : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const std::exception_ptr &error)>;
    using StopCoach = std::function<void(Done done)>;
    using StartCoach = std::function<void(const QString &executablePath, Done done)>;
    using BusyCheck = std::function<void(std::function<void(bool busy)> answer)>;
    using KnownDeadCheck = std::function<bool()>;

    static CoachUpdaterService &instance();

    StopCoach stopCoachCallback;
    StartCoach startCoachCallback;
    BusyCheck isUserBusy;
    KnownDeadCheck isCoachKnownDead;

    // Once. Answers through `done` on a later turn of the event loop.
    void initialize(Done done);
    bool isInitialized() const { return m_initialized; }
    // Runs the automatic install step again when an update waits to be installed.
    void retryAutoInstallIfReady();

    // Installs a waiting update: false at once unless one waits. Without `force` a busy user
    // defers it to the next launch; with it the install runs now. `done` gets the outcome.
    void tryAutoInstall(bool force, std::function<void(bool installed)> done = {});
    // Leaves the waiting update for the next launch.
    void deferToNextLaunch();

    CoachUpdaterState state() const { return m_state; }
    std::optional<QString> installedVersion() const { return m_installedVersion; }
    std::optional<QString> lastError() const { return m_lastError; }
    // The version of the update entry held, when one is.
    std::optional<QString> updateVersion() const { return m_updateVersion; }
    bool isInstallDeferred() const { return m_installDeferred; }
    int autoInstallAttempts() const { return m_autoInstallAttempts; }
    // The current update's download: fraction 0..1, bytes so far and the expected total.
    double downloadProgress() const { return m_downloadProgress; }
    qint64 bytesReceived() const { return m_bytesReceived; }
    qint64 bytesTotal() const { return m_bytesTotal; }
    int forcedInstallAttempts() const { return m_forcedInstallAttempts; }
    // Stores the deferred-install mark; set by start-up (a failure is the store's to swallow).
    std::function<void(bool deferred)> persistInstallDeferred;

    // Test hooks.
    void setStateForTesting(CoachUpdaterState state);
    void setInstalledVersionForTesting(const std::optional<QString> &version);
    void setDownloadForTesting(double progress, qint64 bytesReceived, qint64 bytesTotal);
    void setLastErrorForTesting(const std::optional<QString> &error);
    void setUpdateVersionForTesting(const std::optional<QString> &version);

signals:
    void changed();

private:
    CoachUpdaterState m_state = CoachUpdaterState::idle;
    std::optional<QString> m_installedVersion;
    std::optional<QString> m_lastError;
    std::optional<QString> m_updateVersion;
    bool m_installDeferred = false;
    bool m_initialized = false;
    int m_autoInstallAttempts = 0;
    double m_downloadProgress = 0;
    qint64 m_bytesReceived = 0;
    qint64 m_bytesTotal = 0;
    int m_forcedInstallAttempts = 0;
};

} // namespace kestrevan
