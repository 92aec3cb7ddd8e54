#pragma once

#include "core/services/coach/status/coach_lifecycle.h"
#include "core/services/coach/updates/coach_patch_replies.h"
#include "core/services/coach/updates/coach_plugin_cache.h"
#include "core/utils/clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <map>
#include <optional>

namespace kestrevan {

class CoachHttpClient;
struct CoachHttpResult;

enum class CoachPatchState { idle, checking, switching, resetting, restarting, failed };
QString coachPatchStateName(CoachPatchState state);

// The result of the last check the user asked for; it stays until the panel consumes it.
enum class CoachPatchCheckOutcome { none, upToDate, updated, unauthorized, failed, notChecked };

// The coach's plugin patch channel: shows what the coach reports about its patches, and asks it
// to check for a patch, to switch between the production and beta tracks, or to drop every patch.
// When the coach does not support an operation, it edits the coach's files and restarts the coach
// instead. Everything runs on the event loop; waits are on the project clock.
class CoachPatchService : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void()>;
    using ReadyAnswer = std::function<void(bool ready)>;

    static constexpr char kStateFileName[] = "plugin_state.json";
    static constexpr char kPatchFileName[] = "patch.zip";
    static constexpr char kLogPrefix[] = "[CoachPatch] ";
    static constexpr std::chrono::milliseconds kStatusLimit{3000};
    static constexpr std::chrono::milliseconds kCheckLimit{30000};
    static constexpr std::chrono::milliseconds kEnvLimit{10000};
    static constexpr std::chrono::milliseconds kMinimumCheck{700};
    static constexpr std::chrono::milliseconds kRestartWindow{120000};
    static constexpr std::chrono::milliseconds kRestartPause{3000};
    static constexpr std::chrono::hours kUnreachableReportEvery{6};

    struct Dependencies {
        std::function<void(ReadyAnswer)> waitForCoachReady; // empty: polls /ready
        std::function<void(Done)> refreshStatus;            // empty: fetchStatus
        std::function<QString()> pluginsCacheDir;           // empty: defaultPluginsCacheDir
        std::function<QString()> cacheRoot;                 // empty: defaultCoachCacheRoot
        // plugin_env.json in the live bundle; empty: not known, and a switch that needs it fails.
        std::function<QString()> pluginEnvFile;
        // The coach service's lifecycle and spawn time; empty: not known.
        std::function<std::optional<CoachLifecycle>()> lifecycle;
        std::function<std::optional<Clock::TimePoint>()> spawnedAt;
        std::function<void(const QString &line)> log; // the coach log; empty: the console
        // The coach service's stop and start; empty: a restart fails.
        std::function<void(std::function<void(const std::exception_ptr &)>)> stopCoach;
        std::function<void(std::function<void(const std::exception_ptr &)>)> startCoach;
        // A warning to the error reports; empty: none.
        std::function<void(const QString &message, const QStringList &fingerprint,
                           const QMap<QString, QString> &tags, const QVariantMap &extras)>
            reportWarning;
        CoachHttpClient *client = nullptr; // the coach's control client; empty: the coach never answers
        Clock *clock = nullptr;            // the project clock
    };

    CoachPatchService();
    explicit CoachPatchService(Dependencies dependencies, QObject *parent = nullptr);
    ~CoachPatchService() override;

    static CoachPatchService &instance();

    // Reads the plugin cache and overlays the coach's live status. Runs from any state.
    void fetchStatus(Done done = {});
    // The user's check; from idle or failed only. Sets checkOutcome.
    void checkForPatchNow(Done done = {});
    // "staging" or "production"; from idle or failed, and only to another track.
    void switchEnv(const QString &track, Done done = {});
    void resetPatches(Done done = {});
    void consumeCheckOutcome();

    CoachPatchState state() const { return m_state; }
    bool isBusy() const { return m_state != CoachPatchState::idle && m_state != CoachPatchState::failed; }
    std::optional<QString> binaryVersion() const { return m_binaryVersion; }
    std::optional<QString> patchVersion() const { return m_patchVersion; }
    std::optional<QString> env() const { return m_env; }
    std::optional<QString> lastCheck() const { return m_lastCheck; }
    std::optional<QString> patchSha256() const { return m_patchSha256; }
    std::optional<QDateTime> patchInstalledAt() const { return m_patchInstalledAt; }
    std::optional<QString> patchMarker() const { return m_patchMarker; }
    std::optional<bool> killSwitchActive() const { return m_killSwitchActive; }
    bool hasState() const { return m_hasState; }
    bool liveStatusRead() const { return m_liveStatusRead; }
    std::optional<QString> lastError() const { return m_lastError; }
    CoachPatchCheckOutcome checkOutcome() const { return m_checkOutcome; }
    std::optional<QString> notCheckedText() const { return m_notCheckedText; }
    std::optional<Clock::TimePoint> restartRequestedAt() const { return m_restartRequestedAt; }
    bool waitingForRestart() const { return m_waitingForRestart; }
    std::map<QString, Clock::TimePoint> lastUnreachableReport() const { return m_lastUnreachableReport; }

    bool hasPatch() const { return m_patchVersion && !m_patchVersion->isEmpty(); }
    bool isStaging() const
    {
        return m_env && m_env->compare(QLatin1String("staging"), Qt::CaseInsensitive) == 0;
    }
    std::optional<QString> versionNote() const;

    // The default readiness wait.
    void waitForCoachReadyDefault(ReadyAnswer answer);

    // For panel tests and the gallery: the status as given, no coach asked.
    struct Snapshot {
        CoachPatchState state = CoachPatchState::idle;
        std::optional<QString> binaryVersion, patchVersion, env, lastCheck, patchMarker, lastError,
            notCheckedText;
        std::optional<QDateTime> patchInstalledAt;
        std::optional<bool> killSwitchActive;
        bool hasState = false;
        bool liveStatusRead = false;
        bool waitingForRestart = false;
        CoachPatchCheckOutcome checkOutcome = CoachPatchCheckOutcome::none;
    };
    void setSnapshotForTesting(const Snapshot &snapshot);

signals:
    void changed();

private:
    struct CheckError {
        QString kind;
        QString text;
    };
    using AttemptDone = std::function<void(const std::optional<CheckError> &error)>;

    Clock &clock() const;
    void setState(CoachPatchState state);
    void log(const QString &line) const;
    void clearStatus();
    void readStatusFile(const QString &dir);
    void overlayLiveStatus(Done done);
    void attemptCheck(AttemptDone done);
    void handleReply(const CoachHttpResult &result, AttemptDone done);
    bool coachIsRestarting() const;
    void checkAfterRestart(const CheckError &error, Done done);
    void failUnreachable(const CheckError &error);
    void restartCoach(std::function<void(const std::exception_ptr &)> done);
    // A switch or a reset: ask the coach to do it and restart; when it cannot, `fallback` edits its
    // files (throwing on failure) and the coach is restarted here. Either way the coach must come back.
    struct RestartingOperation {
        CoachPatchState state;
        QString path;
        std::optional<QByteArray> body;
        QString failPrefix;
        QString notBackText;
    };
    void runRestartingOperation(const RestartingOperation &operation, std::function<void()> fallback,
                                Done done);
    void finishWithRestartWait(const QString &notReadyText, Done done);
    void postForRestart(const QString &path, const std::optional<QByteArray> &body,
                        std::function<void(bool restarting)> answer);

    Dependencies m_deps;
    CoachPatchState m_state = CoachPatchState::idle;
    std::optional<QString> m_binaryVersion;
    std::optional<QString> m_patchVersion;
    std::optional<QString> m_env;
    std::optional<QString> m_lastCheck;
    std::optional<QString> m_patchSha256;
    std::optional<QDateTime> m_patchInstalledAt;
    std::optional<QString> m_patchMarker;
    std::optional<bool> m_killSwitchActive;
    bool m_hasState = false;
    bool m_liveStatusRead = false;
    std::optional<QString> m_lastError;
    CoachPatchCheckOutcome m_checkOutcome = CoachPatchCheckOutcome::none;
    std::optional<QString> m_notCheckedText;
    std::optional<Clock::TimePoint> m_restartRequestedAt;
    bool m_waitingForRestart = false;
    std::map<QString, Clock::TimePoint> m_lastUnreachableReport;
};

} // namespace kestrevan
