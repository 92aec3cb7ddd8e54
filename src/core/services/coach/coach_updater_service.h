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

    CoachUpdaterState state() const { return m_state; }
    std::optional<QString> installedVersion() const { return m_installedVersion; }
    int autoInstallAttempts() const { return m_autoInstallAttempts; }
    // The current update's download: fraction 0..1, bytes so far and the expected total.
    double downloadProgress() const { return m_downloadProgress; }
    qint64 bytesReceived() const { return m_bytesReceived; }
    qint64 bytesTotal() const { return m_bytesTotal; }

    // Test hooks.
    void setStateForTesting(CoachUpdaterState state);
    void setInstalledVersionForTesting(const std::optional<QString> &version);
    void setDownloadForTesting(double progress, qint64 bytesReceived, qint64 bytesTotal);

signals:
    void changed();

private:
    CoachUpdaterState m_state = CoachUpdaterState::idle;
    std::optional<QString> m_installedVersion;
    bool m_initialized = false;
    int m_autoInstallAttempts = 0;
    double m_downloadProgress = 0;
    qint64 m_bytesReceived = 0;
    qint64 m_bytesTotal = 0;
};

} // namespace kestrevan
