#pragma once

#include "core/services/coach/control/dota_binding.h"
#include "core/services/coach/control/voice_warmup_progress.h"
#include "core/services/coach/exit/coach_process_sweep.h"
#include "core/services/coach/launch/coach_launch_auth.h"
#include "core/services/coach/launch/coach_process.h"
#include "core/services/coach/launch/coach_runtime_dir.h"
#include "core/services/coach/player/coach_player_config.h"
#include "core/services/coach/status/coach_lifecycle.h"
#include "core/services/coach/webhook/webhook_events.h"
#include "core/utils/clock.h"
#include "data/models/hotkey_binding_model.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrevan {

class CoachCalibrationStep;
class CoachControlCalls;
class CoachExitHandler;
class CoachFailureReports;
class CoachHeartbeatMonitor;
class CoachHttpClient;
class CoachLauncher;
class CoachLifecycleNotifier;
class CoachLocalAuth;
class CoachLog;
class CoachRecovery;
class CoachStopper;
class CoachWebhookHost;
class GameMonitor;
class KeyValueBox;
class PerfRecorder;
class ProcessRunner;
class WebhookServer;

// The coach runtime as the rest of the application sees it: one coach child process, started,
// stopped, talked to and watched. It makes its parts from the collaborators the composition root
// hands it and passes each call to the part that owns it: the launch, the stop, the exit handler,
// the control calls, the player configuration and the webhook host.
class KestrevanBackendService : public QObject {
    Q_OBJECT
public:
    // `error` is null on success.
    using Done = std::function<void(const std::exception_ptr &error)>;
    using StatusLine = std::function<void(const QString &line)>;
    using BoolDone = std::function<void(bool)>;
    template <class T> using Answer = std::function<void(const std::optional<T> &)>;
    // The coach's decoded reply, or the error when there was none.
    using ReplyDone = std::function<void(const QJsonObject &reply, const std::exception_ptr &error)>;
    using ClearPlayerOutcome = kestrevan::ClearPlayerOutcome;
    using PlayerOptions = CoachPlayerOptions;

    struct Dependencies {
        Clock *clock = nullptr;          // null: the project clock
        ProcessRunner *runner = nullptr; // null: a runner of its own over QProcess
        // Where this user's processes are listed and how they are signalled, for the pre-launch kill.
        CoachSweepOptions processes;
        // The per-launch coach log: opened afresh at each launch, closed after a requested stop.
        // Null: no log.
        CoachLog *log = nullptr;
        // The debug console; empty: redacted lines on the application's output.
        std::function<void(const QString &line)> print;
        // Where coach failures are reported; null: nowhere (the coach's outbox still goes out).
        CoachFailureReports *failures = nullptr;
        // The performance monitor: timed operations, and the coach's readiness and game state.
        PerfRecorder *perf = nullptr;
        std::function<void(bool ready, const std::optional<QString> &lifecycle)> setCoachReady;
        std::function<void(const std::optional<QString> &state)> setCoachState;
        // The tokenless-coach warning: an analytics event and an error-report tag.
        std::function<void(const QString &event, const QVariantMap &parameters)> logEvent;
        std::function<void(const QString &key, const QString &value)> setErrorTag;
        // The game's process, evidence for the live-match gate; null: the game counts as not running.
        GameMonitor *gameMonitor = nullptr;
        // The formatted application version the calibration record is kept for; none when unknown.
        std::function<std::optional<QString>()> appVersion;
        // The store: the box that keeps the calibration record (null while it is not open), and
        // whether the coach joins bot lobbies.
        std::function<KeyValueBox *()> calibrationStore;
        std::function<bool()> coachInBotLobbies;
        // The installer: the installed executable when there is one (empty: what the bundle's
        // folder holds), and the installed bundle's folder.
        std::function<void(std::function<void(std::optional<QString>)>)> assetBinaryPath;
        std::function<QString()> bundleDirectory;
        // This launch's game-state token on `gsiPort`; none when not provisioned.
        std::function<void(int gsiPort, std::function<void(std::optional<QString>)>)> gsiAuth;
        // The recovery supervisor and the liveness monitors in charge of the coach (the application);
        // without them the lifecycle only follows launches and exits.
        bool supervised = false;
        // Whether the application hibernates, which the supervisor's watchdog allows for.
        std::function<bool()> isHibernating;
    };

    KestrevanBackendService();
    explicit KestrevanBackendService(Dependencies dependencies, QObject *parent = nullptr);
    ~KestrevanBackendService() override;

    static KestrevanBackendService &instance();

    // The link tokens and the control-API client of this runtime, which the composition root also
    // offers process-wide.
    CoachLocalAuth &localAuth() { return *m_localAuth; }
    CoachHttpClient &controlClient() { return *m_controlClient; }

    // Fixes the executable the next launch uses.
    void setCustomBinaryPath(const QString &path);
    std::optional<QString> customBinaryPath() const;

    // Starts the coach and completes when it is ready, or with the launch's failure. A caller that
    // arrives while a start is under way shares that start's outcome; one that arrives while a
    // spawned coach exists waits for its /ready. A stop asked for before the spawn completes the
    // start without a coach and without an error.
    void startBackend(Done done, bool isRespawn = false, StatusLine onStatusLine = {});
    // Runs `work` when the first start is asked for, or at once when one was asked for already:
    // work that only a running coach needs waits until a player signs in and the coach starts.
    void whenFirstStartRequested(std::function<void()> work);
    // The requested stop: POST /stop, then SIGTERM, then SIGKILL, each step bounded; completes
    // when the coach has gone or the last bound has passed, never with an error. Callers during a
    // stop join it. Without a coach it completes at once and the stop request stays set until the
    // next launch, so a start still preparing does not spawn.
    void stopBackend(Done done);
    // Before every launch, and the installer's kill before it swaps the bundle: asks the coach to
    // stop, sweeps this user's processes running the coach's executable, then frees the control and
    // game-state ports when the process the coach's heartbeat names still holds them. Never fails.
    void killExistingBackendProcess(Done done);
    int pluginRestartCount() const;
    std::optional<Clock::TimePoint> pluginRestartWindowStart() const;

    CoachLifecycle lifecycle() const { return m_lifecycle; }
    // The lifecycle with its cause, as the views follow it.
    CoachLifecycleNotifier &lifecycleNotifier() const { return *m_lifecycleNotifier; }
    // Wall time of the newest accepted heartbeat that showed a live match.
    std::optional<QDateTime> lastLiveHeartbeatAt() const;
    bool canRetryCoach() const;
    void retryCoach();

    // Set by the coached-session controller: true while it holds a current match.
    std::function<bool()> isMatchInProgress;
    // The coached-session controller's handlers of the coach's match events.
    std::function<void(const QString &matchId)> onMatchStarted;
    std::function<void(const QJsonObject &body, std::function<void(std::optional<MatchEndDisposition>)>)>
        onMatchEnded;
    std::function<void(const QJsonObject &body)> onSessionEnded;

    // Once, by the coached-session controller after it installed its handlers: starts the webhook
    // server. Its failure reaches `done`.
    void initialize(Done done);
    // Starts the webhook server unless it runs; it then stays up for the life of the process.
    void startWebhookServer(Done done);
    WebhookServer *webhookServer() const;

    // --- The control API. Yes/no operations answer false on any failure, queries none; the
    // setters of volume and voice hand their failure to the caller.
    void checkBackendReady(BoolDone done);
    void getPlayerInfo(Answer<QJsonObject> done);
    void setVolume(int volume, Done done);
    void getVolume(Answer<int> done);
    // Fails on a transport error or an answer other than 2xx.
    void setVoice(const QString &voice, Done done);
    void getVoice(Answer<QString> done);
    void getVoiceList(Answer<QJsonObject> done);
    void previewVoice(const QString &voice, BoolDone done);
    void previewCallout(const QString &text, BoolDone done);
    // The coach's state after the toggle; none when it refused or could not be reached.
    void toggleTTS(bool enabled, Answer<bool> done);
    void isTTSEnabled(Answer<bool> done);
    void callRoleOverride(const QString &role, BoolDone done);
    // The hotkey service's default: the process-wide runtime's callRoleOverride.
    static void callRoleOverrideStatic(const QString &role, BoolDone done);
    void pushHotkeyConfig(const HotkeyBindingModel &model, BoolDone done);
    void getWatcherDotaDetected(BoolDone done);
    void getDotaKeybinds(Answer<QList<DotaBinding>> done);

    // The voice warm-up the watcher last reported; none whenever the coach is not ready.
    const std::optional<VoiceWarmupProgress> &voiceWarmup() const;

    // What the coach was last told, re-sent after it comes back.
    const std::optional<QString> &roleOverride() const;
    const std::optional<int> &volume() const;
    const std::optional<HotkeyBindingModel> &hotkeyConfig() const;

    // --- The player the coach coaches.
    void setPlayer(const QString &apiKey, bool matchLogAutoUpload, const QString &steamId,
                   const PlayerOptions &options, ReplyDone done);
    void clearCoachPlayer(std::function<void(ClearPlayerOutcome)> done);
    // Nothing of the previous player is re-applied after this.
    void forgetUserSettings();
    bool clearPlayerPending() const;
    // Whether the coach has been ready before; later readies re-apply the player's settings.
    bool wasReadyBefore() const;

    bool hasProcess() const { return m_process.exists(); }
    qint64 processId() const { return m_process.processId(); }
    std::optional<Clock::TimePoint> spawnedAt() const { return m_process.spawnedAt(); }
    std::optional<Clock::TimePoint> lastOutputAt() const { return m_process.lastOutputAt(); }
    std::optional<Clock::TimePoint> lastSignOfLifeAt() const { return m_process.lastSignOfLifeAt(); }
    bool stopRequested() const { return m_process.stopRequested(); }
    // The launch credentials of the current or last launch.
    const std::optional<CoachLaunchAuth> &launchAuth() const;

signals:
    void lifecycleChanged(kestrevan::CoachLifecycle value);
    void voiceWarmupChanged();
    // The coach process of the current launch ended.
    void coachExited(int exitCode, bool crashed);

private:
    void log(const QString &line) const;
    void print(const QString &line) const;
    void makeSupervision();
    void syncPerfCoachReady(CoachLifecycle value);
    void setPerfCoachState(const std::optional<QString> &state);

    Dependencies m_deps;
    Clock &m_clock;
    std::unique_ptr<ProcessRunner> m_ownRunner;
    LazyCoachRuntimeDir m_runtimeDir;
    CoachProcess m_process;
    std::unique_ptr<CoachLocalAuth> m_localAuth;
    std::unique_ptr<CoachHttpClient> m_controlClient;
    std::unique_ptr<CoachLifecycleNotifier> m_lifecycleNotifier;
    CoachLifecycle m_lifecycle = CoachLifecycle::stopped;
    bool m_startRequested = false;
    std::vector<std::function<void()>> m_onFirstStart;
    std::unique_ptr<CoachRecovery> m_recovery;
    std::unique_ptr<CoachHeartbeatMonitor> m_heartbeatMonitor; // only when supervised

    std::unique_ptr<CoachControlCalls> m_control;
    std::unique_ptr<CoachWebhookHost> m_webhooks;
    std::unique_ptr<CoachCalibrationStep> m_calibration;
    std::unique_ptr<CoachStopper> m_stopper;
    std::unique_ptr<CoachPlayerConfig> m_player;
    std::unique_ptr<CoachLauncher> m_launcher;
    std::unique_ptr<CoachExitHandler> m_exits;
};

} // namespace kestrevan
