#pragma once

#include "core/services/coach/updates/coach_update_install.h"
#include "core/services/coach/updates/coach_update_staging.h"
#include "core/services/coach/updates/coach_update_status.h"
#include "core/services/coach/updates/coach_updater_reports.h"
#include "core/services/coach/updates/coach_updater_state.h"
#include "core/services/coach_install/coach_bundle_swap.h"
#include "core/services/coach_install/coach_bundle_swap_probes.h"
#include "core/services/coach_install/coach_install_lock.h"
#include "core/services/coach_install/zip_extract_task.h"
#include "data/models/coach_manifest.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace kestrevan {

class Clock;
class CoachManifestReports;
class CoachManifestSource;
class CoachUpdateCheck;
class KeyValueBox;

// Keeps the installed coach bundle up to date once per launch: checks the signed manifest, stages a
// newer (or allowed older) bundle next to the live one, and installs it with stop, swap, start,
// health probe and rollback. The first install of the coach is the first-run install's; from a
// staging to the end of its install the updater holds the install lock it shares with it, except
// while it waits for a running coach that is not ready yet. Everything runs on the event loop;
// waits on the project clock.
class CoachUpdaterService : public QObject {
    Q_OBJECT
public:
    using Done = CoachUpdateInstall::Done;
    using StopCoach = CoachUpdateInstall::StopCoach;
    using StartCoach = CoachUpdateInstall::StartCoach;
    using BusyCheck = std::function<void(std::function<void(bool busy)> answer)>;
    using KnownDeadCheck = CoachUpdateInstall::KnownDeadCheck;

    static constexpr const char *kDownloadName = CoachUpdateStaging::kDownloadName;
    static constexpr int kStagingAttempts = CoachUpdateStaging::kAttempts;

    using InstallStep = CoachUpdateInstall::Step;
    static constexpr int kInstallStepCount = CoachUpdateInstall::kStepCount;

    struct Dependencies {
        // The `coach_updater` and `update_settings` boxes; they throw before the store is open.
        // Empty: no store, as before it opens.
        std::function<KeyValueBox &()> box;
        std::function<KeyValueBox &()> updateSettingsBox;
        // The "kestrevan_backend" folder.
        std::function<QString()> bundleRoot;
        // The application version text (version + "+" + build); empty: "".
        std::function<QString()> appVersion;
        QString staticContentBaseUrl; // empty: the configured host
        QByteArray manifestKey;       // empty: the configured key
        CoachManifestReports *manifestReports = nullptr; // empty: none
        // GETs the running coach's control API; empty: no coach answers.
        ControlApiGet controlGet;
        std::function<bool()> portInUse;                      // empty: isCoachPortInUse
        std::function<void(const QString &executable)> killByName; // empty: killCoachByName
        // The coach service's stop and start (with the executable to start), whether the user is
        // in a match, and whether the running coach is known dead. Empty: no coach to stop or
        // start, never busy, never known dead.
        StopCoach stopCoach;
        StartCoach startCoach;
        BusyCheck isUserBusy;
        KnownDeadCheck isCoachKnownDead;
        Clock *clock = nullptr;                   // empty: the project clock
        QNetworkAccessManager *network = nullptr; // empty: the download's own
        // The console (empty: qInfo, redacted), the lifecycle log, the error log and the error
        // reports' breadcrumbs and info messages (empty: none).
        std::function<void(const QString &line)> print;
        std::function<void(const QString &line)> lifecycleLog;
        std::function<void(const std::exception_ptr &error, const QString &context)> logError;
        std::function<void(const QString &message, const QVariantMap &data)> breadcrumb;
        std::function<void(const QString &message, const QMap<QString, QString> &tags)> reportInfo;
        ZipExtractOptions extract;
        SwapOptions swap;
        // Held from a download to its swap, shared with the first-run install; empty: the
        // updater's own, which still keeps another process out.
        CoachInstallLock *installLock = nullptr;
        // Called as each install step begins (tests stop the process there).
        std::function<void(InstallStep step)> installStepHook;
        int versionWaitTries = 60;
        // Runs the first update check when it is given it (start-up holds it until the first
        // screen is drawn); empty: at once.
        std::function<void(std::function<void()> check)> deferFirstCheck;
    };

    CoachUpdaterService();
    explicit CoachUpdaterService(Dependencies dependencies, QObject *parent = nullptr);
    ~CoachUpdaterService() override;

    static CoachUpdaterService &instance();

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

    CoachUpdaterState state() const { return m_status.state; }
    std::optional<QString> installedVersion() const { return m_status.installedVersion; }
    std::optional<QString> lastError() const { return m_status.lastError; }
    // The version of the update entry held, when one is.
    std::optional<QString> updateVersion() const;
    std::optional<CoachPlatformEntry> platformEntry() const { return m_status.entry; }
    std::optional<QString> stagedBinaryPath() const { return m_status.stagedBinaryPath; }
    QSet<QString> failedVersions() const { return m_status.failedVersions; }
    bool isInstallDeferred() const { return m_installDeferred; }
    bool readyWaitTimedOut() const { return m_install->readyWaitTimedOut(); }
    bool isInstallRunning() const { return m_installRunning; }
    int autoInstallAttempts() const { return m_autoInstallAttempts; }
    // The current update's download: fraction 0..1, bytes so far and the expected total.
    double downloadProgress() const { return m_status.downloadProgress; }
    qint64 bytesReceived() const { return m_status.bytesReceived; }
    qint64 bytesTotal() const { return m_status.bytesTotal; }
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
    void checkOnceForTesting(std::function<void()> done = {});
    void downloadAndStageForTesting(const CoachPlatformEntry &entry, std::function<void(bool)> done);
    void loadInstalledVersionStampForTesting(std::function<void()> done) { loadInstalledVersionStamp(std::move(done)); }

signals:
    void changed();

private:
    KeyValueBox &box() const;
    QString bundleRoot() const;

    void loadInstalledVersionStamp(std::function<void()> done);
    void waitForVersionFile(int triesLeft, std::optional<QString> stored, std::function<void()> done);
    void adoptInstalledVersion(const std::optional<QString> &found, const std::optional<QString> &stored);
    void recordInstalledVersion(const QString &version);
    void loadDeferredInstallFlag();
    void persistDeferredInstallFlag();
    void maybeFinishInterruptedSwap();
    void stageThenAutoInstall(const CoachPlatformEntry &entry);
    void withInstallLock(std::function<void()> then);
    bool entryStillApplies(const CoachPlatformEntry &entry);
    void dropStagedBundle();
    void releaseInstallLockIfIdle();
    void askCoach(const QString &path, std::chrono::milliseconds limit, QObject *context,
                  std::function<void(int)> answer);
    void proceedToSwap(std::function<void(bool go)> answer);

    void maybeAutoInstallOnReady();
    void endInstall(bool installed);

    Dependencies m_deps;
    Clock &m_clock;
    CoachUpdaterReports m_reports;
    CoachUpdateStatus m_status;
    std::unique_ptr<CoachManifestReports> m_ownReports;
    std::unique_ptr<CoachManifestSource> m_source;
    std::unique_ptr<CoachUpdateCheck> m_check;
    std::unique_ptr<CoachUpdateStaging> m_staging;
    std::unique_ptr<CoachUpdateInstall> m_install;
    std::unique_ptr<CoachInstallLock> m_ownInstallLock;
    // Kept from the start of a staging to the end of the install that follows it.
    std::shared_ptr<CoachInstallLock::Hold> m_installHold;
    bool m_awaitingReadiness = false; // the install waits for the running coach's /ready
    std::optional<QString> m_updateVersionForTesting;
    bool m_installDeferred = false;
    bool m_deferredThisRun = false; // the user chose the next launch in this run
    bool m_initialized = false;
    bool m_installRunning = false;
    QList<std::function<void(bool)>> m_installWaiters;
    int m_autoInstallAttempts = 0;
    int m_forcedInstallAttempts = 0;
};

} // namespace kestrevan
