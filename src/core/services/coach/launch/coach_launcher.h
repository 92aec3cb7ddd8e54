#pragma once

#include "core/services/coach/launch/coach_launch.h"
#include "core/services/coach/launch/tokenless_coach_telemetry.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kestrevan {

class ChildProcess;
class Clock;
class CoachCalibrationStep;
class CoachControlCalls;
class CoachFailureReports;
class CoachHeartbeatMonitor;
class CoachLifecycleNotifier;
class CoachLocalAuth;
class CoachPlayerConfig;
class CoachProcess;
class CoachRecovery;
class CoachStopper;
class CoachWebhookHost;
class LazyCoachRuntimeDir;
class PerfRecorder;
class ProcessRunner;

// A start that joined a spawn already under way waited the whole readiness budget in vain.
class BackendConcurrentSpawnTimeoutException : public std::runtime_error {
public:
    BackendConcurrentSpawnTimeoutException();
};

// Starts the coach behind a single-flight gate: the pre-launch kill, the executable, the webhook
// server, the ports, the game-state token and the environment, the calibration step, the launch
// credentials, the spawn, the output capture and the wait for /ready. Tells the recovery
// supervisor about each launch and hands each exit to the exit handler.
class CoachLauncher : public QObject {
    Q_OBJECT
public:
    // `error` is null on success.
    using Done = std::function<void(const std::exception_ptr &error)>;
    using StatusLine = std::function<void(const QString &line)>;
    using Line = std::function<void(const QString &line)>;
    // A process of a launch ended, with the tails of its output (empty when a stream said nothing).
    using ExitHandler =
        std::function<void(ChildProcess *child, int exitCode, bool crashed, const QString &stdoutTail,
                           const QString &stderrTail, const StatusLine &onStatusLine)>;

    // How long a concurrent caller polls /ready, and the pauses of the readiness wait.
    static constexpr int kConcurrentSpawnReadyAttempts = 700;
    static constexpr std::chrono::milliseconds kReadyPollInterval{500};
    // Consecutive checks that may find the process gone; the next one fails the start.
    static constexpr int kGoneChecksTolerated = 10;
    static constexpr std::chrono::milliseconds kGsiAuthTimeout{5000};

    struct Dependencies {
        // The parts of the runtime a launch drives.
        CoachProcess &process;
        CoachLocalAuth &auth;
        CoachStopper &stopper;
        CoachWebhookHost &webhooks;
        CoachControlCalls &control;
        CoachPlayerConfig &player;
        CoachCalibrationStep &calibration;
        CoachRecovery &recovery;
        CoachLifecycleNotifier &lifecycle;
        CoachHeartbeatMonitor *heartbeat = nullptr; // null: none runs
        LazyCoachRuntimeDir &runtimeDir;
        ExitHandler onExited;

        Clock &clock;
        ProcessRunner &runner;
        // Opens the coach log afresh; throws when it cannot, which fails the start.
        std::function<void()> openLog;
        Line log;   // the coach log
        Line print; // the console
        // The installed executable, when the installer has one.
        std::function<void(std::function<void(std::optional<QString>)>)> assetBinaryPath;
        // The installed bundle's folder.
        std::function<QString()> bundleDirectory;
        // This launch's game-state token on `gsiPort`; none when not provisioned.
        std::function<void(int gsiPort, std::function<void(std::optional<QString>)>)> gsiAuth;
        std::function<bool()> coachInBotLobbies;
        CoachFailureReports *failures = nullptr;
        PerfRecorder *perf = nullptr;
        // The tokenless-coach warning's analytics event and error-report tag.
        TokenlessCoachTelemetry::Hooks telemetry;
    };

    explicit CoachLauncher(Dependencies dependencies, QObject *parent = nullptr);
    ~CoachLauncher() override;

    // Starts the coach and completes when it is ready, or with the launch's failure. A caller that
    // arrives while a start is under way shares that start's outcome; one that arrives while a
    // spawned coach exists waits for its /ready. A stop asked for before the spawn completes the
    // start without a coach and without an error.
    void start(Done done, bool isRespawn = false, StatusLine onStatusLine = {});
    // start as a respawn.
    void startRespawn(StatusLine onStatusLine, Done done);
    bool isStarting() const { return m_spawnGate; }
    // `done` learns the outcome of the start under way.
    void afterStart(Done done) { m_spawnGateWaiters.push_back(std::move(done)); }
    // The status listener of the last start that had one.
    const StatusLine &statusLine() const { return m_onStatusLine; }
    // The start under way has told the supervisor of its failure (won't launch, or the exit).
    bool startFailureToldRecovery() const { return m_startFailureToldRecovery; }

    // Fixes the executable the next launch uses.
    void setCustomBinaryPath(const QString &path);
    std::optional<QString> customBinaryPath() const { return m_customBinaryPath; }
    // The coach executables a leftover coach may be running: the last launch's, the custom one and
    // the installed layout's.
    QStringList coachExecutables() const;

private:
    struct Launch;

    void releaseSpawnGate(const std::exception_ptr &error);
    void startInner(std::shared_ptr<Launch> launch);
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
    QString bundleDirectory() const;
    void recordOperation(const QString &name, double ms, bool failed);

    Dependencies m_deps;
    TokenlessCoachTelemetry m_tokenlessTelemetry;
    std::optional<QString> m_customBinaryPath;
    // The start in progress: its waiters learn its outcome.
    bool m_spawnGate = false;
    std::vector<Done> m_spawnGateWaiters;
    bool m_startFailureToldRecovery = false;
    StatusLine m_onStatusLine;
};

} // namespace kestrevan
