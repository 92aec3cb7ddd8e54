#pragma once

#include "core/services/app_update/app_manifest_fetcher.h"
#include "core/services/app_update/app_release_manifest.h"
#include "core/services/app_update/app_version.h"
#include "core/services/app_update/binary_downloader.h"
#include "core/utils/bounded_step.h"
#include "core/utils/one_shot.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class BinaryUpdateApplier;
class BinaryUpdateStore;
class Clock;
class Timer;
class UpdateService;

// The views switch on this order.
enum class BinaryUpdateState { idle, checking, available, downloading, verifying, ready, applying, failed };

// Where a full-app update failed; sent to analytics as "stage".
enum class BinaryUpdateStage { manifest, signature, download, verify, apply };

// "manifest", "signature", "download", "verify", "apply".
QString binaryUpdateStageName(BinaryUpdateStage stage);

// Keeps the installed application current from the signed release manifest: checks 180 s after
// start-up (or as soon as the coach is ready) and every six hours, offers a newer release when it
// is forced or this installation's rollout bucket is in, downloads and verifies it in the
// background, and installs it when asked and no match or game is in the way: stage, hand over to
// the detached swap helper, exit. The next start reports whether the swap took. Everything runs
// on the event loop; every wait on something outside is bounded on the project clock.
class BinaryUpdateService : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const std::exception_ptr &error)>;
    // A step that ends by calling its argument once, with an error or null.
    using AsyncHook = AsyncStep;
    using BlockedReasonDone = std::function<void(const std::optional<QString> &reason)>;

    static constexpr std::chrono::seconds kCheckInterval{21600};
    static constexpr std::chrono::seconds kFirstCheckDelay{180};
    static constexpr std::chrono::seconds kApplyRetry{30};
    static constexpr std::chrono::seconds kNetworkRetry{900};
    static constexpr std::chrono::seconds kStepBound{15};
    static constexpr char kWaitingForSafeMoment[] = "waiting for a safe moment";
    static constexpr char kPlatform[] = "linux";

    struct Dependencies {
        // One manifest fetch; `done` runs once unless the context goes first.
        std::function<void(const QUrl &uri, QObject *context, AppManifestFetcher::Done done)> fetchManifest;
        // One download attempt, as BinaryDownloader::download.
        std::function<void(const AppPlatformArtifact &artifact, const QString &folder,
                           app_update::BinaryDownloader::Progress onProgress, std::function<void()> onVerifying,
                           const AppVersion &version, QObject *context, app_update::BinaryDownloader::Done done)>
            download;
        BinaryUpdateApplier *applier = nullptr; // empty: in-place install unsupported
        BinaryUpdateStore *store = nullptr;     // empty: nothing is kept
        std::function<QString()> installedVersion; // the package's version text; a throw gives ""
        std::function<QString()> readTrack;        // empty: "stable"
        // Why installing now is unsafe, or none; empty: never blocked.
        std::function<void(BlockedReasonDone done)> blockedReason;
        AsyncHook stopCoach;
        AsyncHook startCoach;
        AsyncHook unregisterHotkeys;
        // Writes out the lifecycle log, bounded, then calls its argument; empty: nothing to write.
        std::function<void(std::function<void()> then)> flushLog;
        std::function<void()> exit; // ends the process with code 0
        std::function<void(const QString &event, const QVariantMap &properties)> analytics;
        Clock *clock = nullptr; // empty: the project clock
    };

    explicit BinaryUpdateService(Dependencies dependencies, QObject *parent = nullptr);
    ~BinaryUpdateService() override;

    static BinaryUpdateService &instance();

    // Once per process: reads the installed version, the install id, the last check and the
    // previous apply's record, then arms the timers. `done` runs on a later turn.
    void initialize(Done done);
    bool isInitialized() const { return m_initialized; }
    // The coach became ready: the first check runs now, or as soon as initialisation ends.
    void notifyBackendReady();
    // Runs a check, or joins the one running; `done` runs when it has ended.
    void checkNow(std::function<void()> done = {});
    // Installs the offered release as soon as it is ready and safe.
    void requestApply(std::function<void()> done = {});
    void cancelPendingApply();
    // Stops every timer and notification for good.
    void dispose();

    // True while a release is on offer past its check: code-push checks are skipped meanwhile.
    bool holdsOffer() const;

    BinaryUpdateState state() const { return m_state; }
    std::optional<BinaryUpdateStage> failedStage() const { return m_failedStage; }
    std::optional<QString> errorText() const { return m_errorText; }
    const std::optional<AppReleaseManifest> &offeredManifest() const { return m_manifest; }
    const std::optional<AppPlatformArtifact> &offeredArtifact() const { return m_artifact; }
    bool isForced() const { return m_forced; }
    std::optional<QString> downloadedFile() const { return m_downloadedFile; }
    qint64 bytesReceived() const { return m_bytesReceived; }
    qint64 bytesTotal() const { return m_bytesTotal; }
    int progressPercent() const { return m_percent; }
    // 0..1; 0 while the total is unknown.
    double progress() const;
    std::optional<QString> blockedReason() const { return m_blockedReason; }
    bool isApplyRequested() const { return m_applyRequested; }
    std::optional<QDateTime> lastCheck() const { return m_lastCheck; }
    // The installed version, else the raw text, else "—".
    QString installedVersion() const;
    std::optional<QString> unsupportedReason() const;
    QString installId() const { return m_installId; }

signals:
    void changed();

private:
    using Finish = std::shared_ptr<OneShot<bool>>;

    void triggerFirstCheck();
    void _check(const Finish &finish);
    void onManifest(const AppManifestFetchResult &result, const Finish &finish);
    void offer(const AppReleaseManifest &manifest, const AppPlatformArtifact &artifact, bool forced,
               const Finish &finish);
    void _download(const Finish &finish);
    void downloadAttempt(int attempt, const Finish &finish);
    void _onProgress(qint64 received, qint64 total);
    void _tryApply(std::function<void()> done = {});
    void _apply(std::function<void()> done);
    void prepared(const QString &target, std::function<void()> done);
    void launchHelper(std::function<void()> done);
    void _safeBlockedReason(BlockedReasonDone done);
    void _bounded(const AsyncHook &hook, std::function<void()> then);
    void _resolvePendingApply();
    void _flushDeferredOutcome();
    void _track(const QString &event, const QVariantMap &properties);
    void _emit(const QString &event, const QVariantMap &properties);
    void _fail(BinaryUpdateStage stage, const QString &text);
    void _setState(BinaryUpdateState state);
    void notify();
    void clearOffer();
    void safeWrite(const QString &key, const QString &value);
    void safeRemove(const QString &key);
    QString channel() const;

    Dependencies m_deps;
    Clock &m_clock;

    BinaryUpdateState m_state = BinaryUpdateState::idle;
    std::optional<BinaryUpdateStage> m_failedStage;
    std::optional<QString> m_errorText;
    QString m_installedText;
    std::optional<AppVersion> m_installed;
    QString m_installId;
    std::optional<AppReleaseManifest> m_manifest;
    std::optional<AppPlatformArtifact> m_artifact;
    bool m_forced = false;
    std::optional<QString> m_downloadedFile;
    qint64 m_bytesReceived = 0;
    qint64 m_bytesTotal = 0;
    int m_percent = -1;
    std::optional<QDateTime> m_lastCheck;
    bool m_applyRequested = false;
    bool m_applyInFlight = false;
    std::optional<QString> m_blockedReason;
    bool m_initialized = false;
    bool m_firstCheckTriggered = false;
    bool m_coachReadyEarly = false;
    bool m_disposed = false;
    Timer *m_periodicTimer = nullptr;
    Timer *m_firstCheckTimer = nullptr;
    Timer *m_applyRetryTimer = nullptr;
    Timer *m_networkRetryTimer = nullptr;
    Finish m_checkInFlight;
    std::optional<std::pair<QString, QVariantMap>> m_deferredOutcome;
    QSet<QString> m_announcedVersions;
};

// The process's one full-app update service, which start-up makes and installs.
BinaryUpdateService &binaryUpdateService();

// Installs the code-push skip rule on `codePush`, then initialises `service`.
void initializeBinaryUpdates(BinaryUpdateService &service, UpdateService &codePush, BinaryUpdateService::Done done);

} // namespace kestrevan
