#pragma once

#include "core/services/coach/control/dota_binding.h"
#include "core/services/coach/control/voice_warmup_progress.h"
#include "core/services/coach/launch/coach_calibration.h"
#include "core/services/coach/launch/coach_launch.h"
#include "core/services/coach/launch/coach_launch_auth.h"
#include "core/services/coach/launch/coach_runtime_dir.h"
#include "core/services/coach/launch/tokenless_coach_telemetry.h"
#include "core/services/coach/recovery/coach_recovery.h"
#include "core/services/coach/recovery/coach_recovery_policy.h"
#include "core/services/coach/status/coach_lifecycle.h"
#include "core/services/coach/webhook/webhook_events.h"
#include "core/utils/clock.h"
#include "core/utils/one_shot.h"
#include "data/models/hotkey_binding_model.h"

#include <QObject>
#include <QPointer>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kestrevan {

class ChildProcess;
class KeyValueBox;
class CoachHttpClient;
class CoachOutboxSender;
class CoachLocalAuth;
class OrderedJsonObject;
class ProcessRunner;
class Timer;
class CoachHeartbeatMonitor;
class CoachLifecycleNotifier;
class LiveMatchWebhookGate;
class WebhookRequestGuard;
class WebhookServer;
struct CoachHttpResult;

// A start that joined a spawn already under way waited the whole readiness budget in vain.
class BackendConcurrentSpawnTimeoutException : public std::runtime_error {
public:
    BackendConcurrentSpawnTimeoutException();
};

// The coach service: owns the one coach child process and its per-launch log, starts it behind a
// single-flight gate, captures its output and tells the recovery supervisor about each launch.
class KestrevanBackendService : public QObject {
    Q_OBJECT
public:
    // `error` is null on success.
    using Done = std::function<void(const std::exception_ptr &error)>;
    using StatusLine = std::function<void(const QString &line)>;
    using BoolDone = std::function<void(bool)>;
    template <class T> using Answer = std::function<void(const std::optional<T> &)>;
    // One outbox entry to deliver; answers whether it is done with (see CoachOutboxSender).
    using OutboxSend = std::function<void(const QJsonObject &entry, std::function<void(bool)> answer)>;
    // The coach's decoded reply, or the error when there was none.
    using ReplyDone = std::function<void(const QJsonObject &reply, const std::exception_ptr &error)>;

    // What a clear_player run came to; all but the first three leave the clear owed.
    enum class ClearPlayerOutcome { cleared, unsupported, notRunning, unreachable, busy, failed, superseded };

    struct PlayerOptions {
        std::optional<QString> firebaseUid;
        bool force = false;
        QStringList selectedRoles;
    };

    // The pieces of the launch that other parts of the coach runtime provide. Each has a working
    // default; tests replace the ones they need before the first start.
    struct Hooks {
        // The coach log: opened afresh at each launch (throws when it cannot be), then written.
        std::function<void()> openLog;
        std::function<void(const QString &line)> log;
        // Flushes and closes the coach log at the end of a requested stop.
        std::function<void()> closeLog;
        // A line on the debug console.
        std::function<void(const QString &line)> print;
        // Ends a coach left over from an earlier launch or application run; by default
        // killExistingBackendProcess below.
        std::function<void(Done)> killExistingBackendProcess;
        // Starts the application's webhook server; an error ends the start before any spawn.
        std::function<void(Done)> startWebhookServer;
        // The game-state token for this launch on `gsiPort`; none when not provisioned.
        std::function<void(int gsiPort, std::function<void(std::optional<QString>)>)> prepareGsiAuth;
        // The voice-engine calibration before a spawn.
        std::function<void(const QString &executable, bool isRespawn, const StatusLine &onStatusLine,
                           std::function<void(std::optional<CalibrationResult>)>)>
            runCalibrationStep;
        // Drops a calibration probe in flight when the coach is stopped. No platform here has a
        // graphics-processor path, so no probe ever runs.
        std::function<void()> cancelCalibrationProbe;
        // The formatted application version for the calibration record; none when unknown.
        std::function<std::optional<QString>()> appVersion;
        // The box that keeps the calibration record; null while the store is not open.
        std::function<KeyValueBox *()> calibrationStore;
        // GET /ready on the control port: true only when the coach says it is ready.
        std::function<void(std::function<void(bool)>)> checkBackendReady;
        // After every ready: the first only records itself, later ones re-apply the settings.
        std::function<void(Done)> onCoachReady;
        std::function<void()> startHeartbeatMonitor;
        std::function<void()> stopHeartbeatMonitor;
        // Each chunk of output, for the speech-engine note.
        std::function<void(const QString &chunk)> noteRuntimeTtsProvider;
        // The installed executable, when the installer has one.
        std::function<void(std::function<void(std::optional<QString>)>)> assetBinaryPath;
        // The installed bundle's folder, created when missing.
        std::function<QString()> bundleDirectory;
        std::function<bool()> coachInBotLobbies;
        // Hands the launch's tokens and webhook policy to the control-API and webhook sides.
        std::function<void(const CoachLaunchAuth &, WebhookTokenPolicy)> activateLaunchAuth;
        std::function<void()> resetWebhookGuardWarning;
        std::function<void(const QString &executable, const QString &error)> reportWontLaunch;
        std::function<void()> relaySpoolAndForensics;
        // After an exit nobody asked for: the spool, as above, and the outbox through `send`.
        std::function<void(OutboxSend send)> relaySpoolAndOutbox;
        // The performance monitor.
        std::function<void(const QString &operation, double ms, bool failed)> recordOperation;
        std::function<void(bool ready, const std::optional<QString> &lifecycleName)> setCoachReady;
        std::function<void(const std::optional<QString> &state)> setCoachState;
    };

    // How long a concurrent caller polls /ready, and the pauses of the readiness wait.
    static constexpr int kConcurrentSpawnReadyAttempts = 700;
    static constexpr std::chrono::milliseconds kReadyPollInterval{500};
    // Consecutive checks that may find the process gone; the next one fails the start.
    static constexpr int kGoneChecksTolerated = 10;
    static constexpr std::chrono::milliseconds kGsiAuthTimeout{5000};
    // After SIGTERM a coach whose start failed gets this long before SIGKILL.
    static constexpr std::chrono::milliseconds kStopGrace{5000};

    // A requested stop: POST /stop, SIGTERM, SIGKILL, each step bounded. Together they stay under
    // the quit sequence's 8 s for the stop.
    static constexpr std::chrono::milliseconds kStopRequestTimeout{2000};
    static constexpr std::chrono::milliseconds kStopTermGrace{3000};
    static constexpr std::chrono::milliseconds kStopKillWait{2000};
    // The pre-launch kill's stop request.
    static constexpr std::chrono::milliseconds kPreLaunchStopTimeout{1500};
    static constexpr std::chrono::milliseconds kPreLaunchStopGrace{250};
    // Plugin-update relaunches: at most this many within the window opened by the first.
    static constexpr int kPluginRestartLimit = 3;
    static constexpr std::chrono::seconds kPluginRestartWindow{300};

    static constexpr std::chrono::milliseconds kClearPlayerRetryDelays[] = {
        std::chrono::seconds{2}, std::chrono::seconds{5}, std::chrono::seconds{10}, std::chrono::seconds{20}};
    static constexpr std::chrono::milliseconds kSetPlayerTimeout{30000};
    static constexpr std::chrono::milliseconds kClearPlayerTimeout{4000};
    static constexpr std::chrono::milliseconds kClearPlayerDefaultBackoff{1000};
    static constexpr std::chrono::milliseconds kClearPlayerSettleLimit{12000};

    explicit KestrevanBackendService(Clock &clock = Clock::instance(), ProcessRunner *runner = nullptr,
                                     QObject *parent = nullptr);
    ~KestrevanBackendService() override;

    static KestrevanBackendService &instance();

    // The link tokens and the control-API client of this service, which the composition root also
    // offers process-wide.
    CoachLocalAuth &localAuth() { return *m_localAuth; }
    CoachHttpClient &controlClient() { return *m_controlClient; }

    Hooks &hooks() { return m_hooks; }
    // Replaces the supervisor (owned); the default only moves the lifecycle.
    void setRecovery(std::unique_ptr<CoachRecovery> recovery);
    CoachRecovery &recovery() const { return *m_recovery; }

    // Fixes the executable the next launch uses.
    void setCustomBinaryPath(const QString &path);
    std::optional<QString> customBinaryPath() const { return m_customBinaryPath; }

    // Starts the coach and completes when it is ready, or with the launch's failure. A caller that
    // arrives while a start is under way shares that start's outcome; one that arrives while a
    // spawned coach exists waits for its /ready. A stop asked for during calibration completes the
    // start without a coach and without an error.
    void startBackend(Done done, bool isRespawn = false, StatusLine onStatusLine = {});
    // The requested stop: POST /stop, then SIGTERM, then SIGKILL, each step bounded; completes
    // when the coach has gone or the last bound has passed, never with an error. Callers during a
    // stop join it. Without a coach it completes at once and the stop request stays set until the
    // next launch, so a start still preparing does not spawn.
    void stopBackend(Done done);
    // POST /stop to the coach's control port with its token; a time-out counts as an answer.
    // After an answer waits `flushGrace`. Never fails: an error is printed.
    void postStop(std::chrono::milliseconds timeout, std::chrono::milliseconds flushGrace, std::function<void()> done,
                  bool authenticate = true);
    // Before every launch, and the installer's kill before it swaps the bundle: asks the coach to
    // stop, sweeps this user's processes running the coach's executable, then frees the control and
    // game-state ports when the process the coach's heartbeat names still holds them. Never fails.
    void killExistingBackendProcess(Done done);
    // SIGTERM to this user's coach processes, then waitForCoachExit (SIGKILL to what is left).
    void sweepCoachProcesses(std::function<void()> done);
    // The coach executables a leftover coach may be running: the last launch's, the custom one
    // and the installed layout's.
    QStringList coachExecutables();
    // The supervisor's relaunch: a respawn with the last status callback; a failure is logged.
    void relaunchAfterUnexpectedExit(Done done);
    // startBackend as a respawn.
    void startRespawn(StatusLine onStatusLine, Done done);
    // After an exit nobody asked for: relays the spool and delivers the outbox, unawaited.
    void drainCoachSpoolAndOutbox();
    int pluginRestartCount() const { return m_pluginRestartCount; }
    std::optional<Clock::TimePoint> pluginRestartWindowStart() const { return m_pluginRestartWindowStart; }

    // --- Voice-engine calibration (kestrevan_backend_calibration.cpp).
    // Before each spawn: whether this coach can take part, a stored verdict for the same
    // application and coach versions, else skipped. Never fails: a failure is logged and gives none.
    std::optional<CalibrationResult> runCalibrationStep(const QString &executable, bool isRespawn,
                                                        const StatusLine &onStatusLine);
    // None when no version core can be read, false below 1.8.2.
    static std::optional<bool> coachSupportsCalibrate(const std::optional<QString> &versionCore);
    // Each chunk of coach output: the first graphics-processor speech provider the coach names
    // reconciles the stored verdict, once per process.
    void noteRuntimeTtsProvider(const QString &text);
    void reconcileCalibrationWithRuntimeTts(const QString &provider);
    // The provider the last speech-engine provider line in `text` names.
    static std::optional<QString> runtimeTtsProviderIn(const QString &text);
    // "…ExecutionProvider", but not the processor's.
    static bool isGpuTtsProvider(const QString &provider);
    // "UIMSG - " + text: a status line shown to the user as it is.
    static QString userMessage(const QString &text);
    CalibrationCache &calibrationCache() { return *m_calibrationCache; }

    CoachLifecycle lifecycle() const { return m_lifecycle; }
    // The lifecycle with its cause, as the views follow it.
    CoachLifecycleNotifier &lifecycleNotifier() const { return *m_lifecycleNotifier; }
    // Puts the recovery supervisor and the liveness monitors in charge of the coach (the
    // application does this once; without it the lifecycle only follows launches and exits).
    void installRecoverySupervisor(std::function<bool()> isHibernating);
    // One readiness probe of the control API, within 5 s.
    void probeCoachHttp(std::function<void(CoachProbeOutcome)> done);
    // Wall time of the newest accepted heartbeat that showed a live match.
    std::optional<QDateTime> lastLiveHeartbeatAt() const;
    void setLifecycle(CoachLifecycle value);
    bool canRetryCoach() const { return m_recovery->canRetry(); }
    void retryCoach() { m_recovery->retry(); }

    // Set by the coached-session controller: true while it holds a current match.
    std::function<bool()> isMatchInProgress;
    // The coached-session controller's handlers of the coach's match events.
    std::function<void(const QString &matchId)> onMatchStarted;
    std::function<void(const QJsonObject &body, std::function<void(std::optional<MatchEndDisposition>)>)> onMatchEnded;
    std::function<void(const QJsonObject &body)> onSessionEnded;

    // Once, by the coached-session controller after it installed its handlers: starts the webhook
    // server. Its failure reaches `done`.
    void initialize(Done done);
    // Starts the webhook server unless it runs; it then stays up for the life of the process.
    void startWebhookServer(Done done);
    WebhookRequestGuard &webhookGuard();
    // Holds match and session ends that the live evidence contradicts.
    LiveMatchWebhookGate &webhookGate();
    WebhookServer *webhookServer() const { return m_webhookServer.get(); }

    // --- The control API. Yes/no operations answer false on any failure, queries none; the
    // setters of volume and voice hand their failure to the caller.
    void checkBackendReady(BoolDone done);
    void getPlayerInfo(Answer<QJsonObject> done);
    void setVolume(int volume, Done done);
    void getVolume(Answer<int> done);
    void setVoice(const QString &voice, Done done);
    void getVoice(Answer<QString> done);
    void getVoiceList(Answer<QJsonObject> done);
    void previewVoice(const QString &voice, BoolDone done);
    void previewCallout(const QString &text, BoolDone done);
    void toggleTTS(bool enabled, BoolDone done);
    void isTTSEnabled(Answer<bool> done);
    void callRoleOverride(const QString &role, BoolDone done);
    static void callRoleOverrideStatic(const QString &role, BoolDone done);
    void pushHotkeyConfig(const HotkeyBindingModel &model, BoolDone done);
    void getWatcherDotaDetected(BoolDone done);
    void getDotaKeybinds(Answer<QList<DotaBinding>> done);

    // The voice warm-up the watcher last reported; none whenever the coach is not ready.
    const std::optional<VoiceWarmupProgress> &voiceWarmup() const { return m_voiceWarmup; }
    void noteVoiceWarmup(const QJsonValue &value);

    // What the coach was last told, re-sent after it comes back.
    const std::optional<QString> &roleOverride() const { return m_roleOverride; }
    const std::optional<int> &volume() const { return m_volume; }
    const std::optional<HotkeyBindingModel> &hotkeyConfig() const { return m_hotkeyConfig; }

    // --- The player the coach coaches.
    void setPlayer(const QString &apiKey, bool matchLogAutoUpload, const QString &steamId,
                   const PlayerOptions &options, ReplyDone done);
    void clearCoachPlayer(std::function<void(ClearPlayerOutcome)> done);
    // Nothing of the previous player is re-applied after this.
    void forgetUserSettings();
    // After each successful readiness wait: the first records itself, later ones re-apply the
    // player, role, volume and hotkeys.
    void onCoachReady(Done done);
    bool clearPlayerPending() const { return m_clearPlayerPending; }

    bool hasProcess() const { return !m_process.isNull(); }
    qint64 processId() const;
    std::optional<Clock::TimePoint> spawnedAt() const { return m_spawnedAt; }
    std::optional<Clock::TimePoint> lastOutputAt() const { return m_lastOutputAt; }
    std::optional<Clock::TimePoint> lastSignOfLifeAt() const { return m_lastSignOfLifeAt; }
    bool stopRequested() const { return m_stopRequested; }
    bool wasReadyBefore() const { return m_wasReadyBefore; }
    // The launch credentials of the current or last launch.
    const std::optional<CoachLaunchAuth> &launchAuth() const { return m_launchAuth; }
    // The runtime directory shared with the coach, resolved on first use.
    const CoachRuntimeDir &coachRuntimeDir();
    TokenlessCoachTelemetry &tokenlessCoachTelemetry();

signals:
    void lifecycleChanged(kestrevan::CoachLifecycle value);
    void voiceWarmupChanged();
    // The coach process of the current launch ended, with its output tails.
    void coachExited(int exitCode, bool crashed);

private:
    struct Launch;
    struct Stream;
    struct Output;

    void installDefaultHooks();
    void releaseSpawnGate(const std::exception_ptr &error);
    void startBackendInner(std::shared_ptr<Launch> launch);
    void waitForConcurrentSpawn(std::shared_ptr<Launch> launch, int attempt);
    void resolveExecutable(std::shared_ptr<Launch> launch);
    void prepareAndServe(std::shared_ptr<Launch> launch);
    void provisionGsiAuth(std::shared_ptr<Launch> launch);
    void calibrateAndSpawn(std::shared_ptr<Launch> launch);
    void spawn(std::shared_ptr<Launch> launch);
    void onSpawned(std::shared_ptr<Launch> launch, ChildProcess *child);
    void waitForReady(std::shared_ptr<Launch> launch);
    void onReady(std::shared_ptr<Launch> launch);
    void failAfterSpawnStep(std::shared_ptr<Launch> launch, const std::exception_ptr &error);
    void onOutput(Stream &stream, const QByteArray &bytes, const StatusLine &onStatusLine);
    void logOutputLines(const Stream &stream, const QString &lines, const StatusLine &onStatusLine);
    // The exit handler; the tails are empty when the stream said nothing.
    void onProcessExited(ChildProcess *child, int exitCode, bool crashed, const QString &stdoutTail,
                         const QString &stderrTail, const StatusLine &onStatusLine);
    void onPluginUpdateExit(const StatusLine &onStatusLine);
    void relaunchForPluginUpdate(const StatusLine &onStatusLine);
    void terminateChild(ChildProcess *child);
    void stopAfterRequest();
    void completeStop();
    void finishStops();
    void reapPorts(QList<int> ports, std::optional<qint64> expectedHolder, Done done);
    void afterOwnCoachExit(std::function<void()> done);
    void syncPerfCoachReady(CoachLifecycle value);

    // Player configuration.
    using Exchange = std::shared_ptr<OneShot<CoachHttpResult>>;
    using ClearRun = std::shared_ptr<OneShot<ClearPlayerOutcome>>;
    Exchange postSetPlayer(const QByteArray &body);
    ClearRun requestClearPlayer();
    void sendClearPlayer(qint64 covered, std::function<void(ClearPlayerOutcome)> done);
    void waitForSetPlayers(int remaining, std::function<void()> next);
    void attemptClearPlayer(qint64 covered, int attempt, std::function<void(ClearPlayerOutcome)> done);
    void scheduleClearPlayerRetry();
    void cancelClearPlayerRetry();
    void settleClearPlayer(std::function<void()> done);
    void restoreUserSettings(Done done);

    Clock &m_clock;
    ProcessRunner *m_runner; // null: the process-wide runner
    Hooks m_hooks;
    std::unique_ptr<CoachRecovery> m_recovery;
    std::unique_ptr<CoachLocalAuth> m_localAuth;
    std::unique_ptr<CoachHttpClient> m_controlClient;
    std::unique_ptr<WebhookRequestGuard> m_webhookGuard;
    std::unique_ptr<WebhookServer> m_webhookServer;
    std::unique_ptr<LiveMatchWebhookGate> m_webhookGate;
    bool m_gameRunningSubscribed = false;
    std::optional<TokenlessCoachTelemetry> m_tokenlessTelemetry;

    std::optional<QString> m_customBinaryPath;
    QPointer<ChildProcess> m_process;
    // The start in progress: its waiters learn its outcome.
    bool m_spawnGate = false;
    std::vector<Done> m_spawnGateWaiters;
    bool m_stopRequested = false;
    StatusLine m_onStatusLine;
    std::vector<Done> m_stopWaiters;
    bool m_stopInFlight = false;
    // The start under way has told the supervisor of its failure (won't launch, or the exit).
    bool m_startFailureToldRecovery = false;
    QString m_lastExecutable;
    int m_pluginRestartCount = 0;
    std::optional<Clock::TimePoint> m_pluginRestartWindowStart;
    std::unique_ptr<CoachOutboxSender> m_outboxSender;
    bool m_wasReadyBefore = false;
    std::optional<CoachRuntimeDir> m_runtimeDir;
    std::optional<CoachLaunchAuth> m_launchAuth;

    // Calibration, and whether the coach already named its speech provider in this process
    // (never reset).
    std::unique_ptr<CalibrationCache> m_calibrationCache;
    bool m_runtimeTtsProviderNoted = false;

    // Per process, reset at each spawn.
    std::optional<Clock::TimePoint> m_spawnedAt;
    std::optional<Clock::TimePoint> m_lastOutputAt;
    std::optional<Clock::TimePoint> m_lastSignOfLifeAt;

    CoachLifecycle m_lifecycle = CoachLifecycle::stopped;
    CoachLifecycleNotifier *m_lifecycleNotifier = nullptr;
    CoachHeartbeatMonitor *m_heartbeatMonitor = nullptr;
    std::optional<VoiceWarmupProgress> m_voiceWarmup;

    // Remembered settings and the player protocol.
    std::optional<QString> m_roleOverride;
    std::optional<int> m_volume;
    std::optional<HotkeyBindingModel> m_hotkeyConfig;
    std::shared_ptr<const OrderedJsonObject> m_playerConfig;
    qint64 m_setPlayerSeq = 0;
    qint64 m_acceptedSetPlayerSeq = 0;
    qint64 m_clearedSetPlayerSeq = 0;
    Exchange m_setPlayerInFlight;
    ClearRun m_clearPlayerInFlight;
    bool m_clearPlayerPending = false;
    QPointer<Timer> m_clearPlayerRetryTimer;
    int m_clearPlayerRetryAttempt = 0;
    bool m_clearPlayerUnsupportedLogged = false; // one service per process: once per process
};

QString clearPlayerOutcomeName(KestrevanBackendService::ClearPlayerOutcome outcome);

// The wait before the second clear_player after a 429, from its Retry-After header.
std::chrono::milliseconds clearPlayerBackoff(const std::optional<QByteArray> &retryAfter);

} // namespace kestrevan
