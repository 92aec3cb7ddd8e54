#pragma once

#include "core/services/coach_install/coach_bundle_swap.h"
#include "core/services/coach_install/coach_bundle_swap_probes.h"
#include "core/services/coach_install/zip_extract_task.h"
#include "data/models/coach_manifest.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace kestrevan {

class Clock;
class CoachManifestReports;
class CoachManifestSource;
class KeyValueBox;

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

QString coachUpdaterStateName(CoachUpdaterState state);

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

// "1023 B", "1.5 KB", "20.0 MB", "1.25 GB".
QString humanBytes(qint64 bytes);

// The tags of the report an applied downgrade sends; none for an upgrade or a refused downgrade.
std::optional<QList<QPair<QString, QString>>> downgradeTagsFor(bool allowed, const QString &from, const QString &to);

// Keeps the installed coach bundle up to date once per launch: checks the signed manifest, stages a
// newer (or allowed older) bundle next to the live one, and installs it with stop, swap, start,
// health probe and rollback. The first install of the coach is the first-run install's. Everything
// runs on the event loop; waits on the project clock.
class CoachUpdaterService : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const std::exception_ptr &error)>;
    using StopCoach = std::function<void(Done done)>;
    using StartCoach = std::function<void(const QString &executablePath, Done done)>;
    using BusyCheck = std::function<void(std::function<void(bool busy)> answer)>;
    using KnownDeadCheck = std::function<bool()>;

    static constexpr char kDownloadName[] = "coach_staging.enc";
    static constexpr int kStagingAttempts = 3;

    // The install's steps in order, as the step hook numbers them (from 1).
    enum class InstallStep {
        snapshotSettings = 1,
        stopOldCoach,
        swapDeletePrevious,
        swapCurrentToPrevious,
        swapStagingToCurrent,
        restoreSettings,
        startNewCoach,
        recordVersion,
        completed,
    };
    static constexpr int kInstallStepCount = 9;

    struct Dependencies {
        // The `coach_updater` and `update_settings` boxes; empty: the store's.
        std::function<KeyValueBox &()> box;
        std::function<KeyValueBox &()> updateSettingsBox;
        // The "kestrevan_backend" folder; empty: the install check's.
        std::function<QString()> bundleRoot;
        // The application version text; empty: the package information's.
        std::function<QString()> appVersion;
        QString staticContentBaseUrl; // empty: the configured host
        QByteArray manifestKey;       // empty: the configured key
        CoachManifestReports *manifestReports = nullptr; // empty: the error-report service
        // GETs the running coach's control API; empty: the process's coach client.
        ControlApiGet controlGet;
        std::function<bool()> portInUse;                      // empty: isCoachPortInUse
        std::function<void(const QString &executable)> killByName; // empty: killCoachByName
        Clock *clock = nullptr;                              // empty: the project clock
        QNetworkAccessManager *network = nullptr;            // empty: the download's own
        // Empty: the console, the lifecycle log, ErrorLogger and the error-report service.
        std::function<void(const QString &line)> print;
        std::function<void(const QString &line)> lifecycleLog;
        std::function<void(const std::exception_ptr &error, const QString &context)> logError;
        std::function<void(const QString &message, const QVariantMap &data)> breadcrumb;
        std::function<void(const QString &message, const QMap<QString, QString> &tags)> reportInfo;
        ZipExtractOptions extract;
        SwapOptions swap;
        // Called as each install step begins (tests stop the process there).
        std::function<void(InstallStep step)> installStepHook;
        int versionWaitTries = 60;
    };

    CoachUpdaterService();
    explicit CoachUpdaterService(Dependencies dependencies, QObject *parent = nullptr);
    ~CoachUpdaterService() override;

    static CoachUpdaterService &instance();

    StopCoach stopCoachCallback;
    StartCoach startCoachCallback;
    BusyCheck isUserBusy;
    KnownDeadCheck isCoachKnownDead;

    // Once. Loads the cached manifest, the deferral and repairs an interrupted swap, answers through
    // `done` on a later turn, then reads the installed version and checks in the background.
    void initialize(Done done);
    bool isInitialized() const { return m_initialized; }
    // Runs the automatic install step again when an update waits to be installed.
    void retryAutoInstallIfReady();

    // Installs a waiting update: false at once unless one waits. Without `force` a busy user
    // defers it to the next launch; with it the install runs now. A request while one runs joins
    // it. `done` gets true only when the install completed.
    void tryAutoInstall(bool force, std::function<void(bool installed)> done = {});
    // Leaves the waiting update for the next launch; honoured for the rest of this run.
    void deferToNextLaunch();

    // What the first-run install reads.
    CoachManifestSource &manifestSource() const { return *m_source; }

    CoachUpdaterState state() const { return m_state; }
    std::optional<QString> installedVersion() const { return m_installedVersion; }
    std::optional<QString> lastError() const { return m_lastError; }
    // The version of the update entry held, when one is.
    std::optional<QString> updateVersion() const;
    std::optional<CoachPlatformEntry> platformEntry() const { return m_entry; }
    std::optional<QString> stagedBinaryPath() const { return m_stagedBinaryPath; }
    QSet<QString> failedVersions() const { return m_failedVersions; }
    bool isInstallDeferred() const { return m_installDeferred; }
    bool readyWaitTimedOut() const { return m_readyWaitTimedOut; }
    bool isInstallRunning() const { return m_installRunning; }
    int autoInstallAttempts() const { return m_autoInstallAttempts; }
    // The current update's download: fraction 0..1, bytes so far and the expected total.
    double downloadProgress() const { return m_downloadProgress; }
    qint64 bytesReceived() const { return m_bytesReceived; }
    qint64 bytesTotal() const { return m_bytesTotal; }
    int forcedInstallAttempts() const { return m_forcedInstallAttempts; }

    // The swap folders under the bundle root, and the live coach executable.
    CoachSwapPaths swapPaths() const;
    QString coachBinaryPath() const;

    // Test hooks.
    void setStateForTesting(CoachUpdaterState state);
    void setInstalledVersionForTesting(const std::optional<QString> &version);
    void setDownloadForTesting(double progress, qint64 bytesReceived, qint64 bytesTotal);
    void setLastErrorForTesting(const std::optional<QString> &error);
    void setUpdateVersionForTesting(const std::optional<QString> &version);
    // A staged bundle waiting: `entry` held, `stagedBinaryPath` set, state readyToInstall.
    void setStagedForTesting(const CoachPlatformEntry &entry, const QString &stagedBinaryPath);
    // The steps of initialize after the cache load, one by one.
    void checkOnceForTesting(std::function<void()> done = {}) { checkOnce(std::move(done)); }
    void downloadAndStageForTesting(const CoachPlatformEntry &entry, std::function<void(bool)> done);
    void loadInstalledVersionStampForTesting(std::function<void()> done) { loadInstalledVersionStamp(std::move(done)); }

signals:
    void changed();

private:
    struct Attempt;
    KeyValueBox &box() const;
    QString bundleRoot() const;
    QString appVersion() const;
    Clock &clock() const;
    void print(const QString &line) const;
    void lifecycle(const QString &line) const;
    void logError(const QString &message, const QString &context) const;

    void loadInstalledVersionStamp(std::function<void()> done);
    void waitForVersionFile(int triesLeft, std::optional<QString> stored, std::function<void()> done);
    void adoptInstalledVersion(const std::optional<QString> &found, const std::optional<QString> &stored);
    void loadDeferredInstallFlag();
    void maybeFinishInterruptedSwap();
    void checkOnce(std::function<void()> done = {});
    void afterFetch(const std::optional<CoachManifest> &manifest);
    void finishCheck();
    bool hasLiveCoachInstall() const;
    void downloadAndStage(const CoachPlatformEntry &entry, std::function<void(bool)> done);
    void runAttempt(const std::shared_ptr<Attempt> &attempt);
    void failAttempt(const std::shared_ptr<Attempt> &attempt, const QString &error);
    void setState(CoachUpdaterState state);
    void notify();

    void maybeAutoInstallOnReady();
    void persistDeferredInstallFlag();
    void installNow(bool force, std::function<void(bool)> done);
    void afterReadiness(bool force, std::function<void(bool)> done);
    void stopOldCoach(std::function<void()> done);
    void waitForCoachPortFree(std::function<void()> done);
    void swapAndStart(std::function<void(bool)> done);
    void attemptRollbackRestart(std::function<void(bool)> done);
    void probeReady(std::function<void(bool)> done);
    void step(InstallStep step) const;
    void endInstall(bool installed);

    Dependencies m_deps;
    std::unique_ptr<CoachManifestReports> m_ownReports;
    std::unique_ptr<CoachManifestSource> m_source;
    CoachUpdaterState m_state = CoachUpdaterState::idle;
    std::optional<QString> m_installedVersion;
    std::optional<QString> m_lastError;
    std::optional<QString> m_updateVersionForTesting;
    std::optional<CoachPlatformEntry> m_entry;
    std::optional<QString> m_stagedBinaryPath;
    QSet<QString> m_failedVersions;
    bool m_installDeferred = false;
    bool m_deferredThisRun = false; // the user chose the next launch in this run
    bool m_readyWaitTimedOut = false;
    bool m_initialized = false;
    bool m_installRunning = false;
    QList<std::function<void(bool)>> m_installWaiters;
    std::optional<QByteArray> m_configSnapshot;
    QString m_previousVersion;
    QString m_targetVersion;
    int m_autoInstallAttempts = 0;
    double m_downloadProgress = 0;
    qint64 m_bytesReceived = 0;
    qint64 m_bytesTotal = 0;
    int m_forcedInstallAttempts = 0;
};

} // namespace kestrevan
