/*
 * Runs one coach start as a chain of asynchronous steps that share a Launch record. start closes
 * the gate and each step calls the next, from the kill of leftovers to the /ready poll; if a
 * process already exists, the chain is skipped and only /ready is polled. Every ending goes
 * through Launch::complete, which opens the gate and answers the waiters. Callbacks hold the
 * launcher in a QPointer, since it may be destroyed while a step is pending. Failures before the
 * token step complete directly; from there on they go through failAfterSpawnStep, which also
 * reports and cleans up.
 */
#include "core/services/coach/launch/coach_launcher.h"

#include "core/errors/error_text.h"
#include "core/services/coach/control/coach_control_calls.h"
#include "core/services/coach/control/coach_local_auth.h"
#include "core/services/coach/exit/coach_stopper.h"
#include "core/services/coach/forensics/coach_failure_reports.h"
#include "core/services/coach/launch/coach_calibration_step.h"
#include "core/services/coach/launch/coach_launch_auth.h"
#include "core/services/coach/launch/coach_output_capture.h"
#include "core/services/coach/launch/coach_ports.h"
#include "core/services/coach/launch/coach_process.h"
#include "core/services/coach/launch/coach_runtime_dir.h"
#include "core/services/coach/launch/webhook_token_policy.h"
#include "core/services/coach/player/coach_player_config.h"
#include "core/services/coach/recovery/coach_heartbeat_monitor.h"
#include "core/services/coach/recovery/coach_recovery.h"
#include "core/services/coach/status/coach_lifecycle_notifier.h"
#include "core/services/coach/webhook/coach_webhook_host.h"
#include "core/services/coach/webhook/webhook_request_guard.h"
#include "core/services/performance/perf_recorder.h"
#include "core/utils/clock.h"
#include "core/utils/process_runner.h"
#include "core/utils/timer.h"

#include <QFileInfo>
#include <QPointer>

namespace kestrevan {

namespace {

// Failures travel through callbacks as exception_ptr, so a plain message is wrapped without being
// thrown.
std::exception_ptr launchFailure(const QString &message)
{
    return std::make_exception_ptr(std::runtime_error(message.toStdString()));
}

// Keeps the fraction: 1500 microseconds give 1.5.
double millisecondsOf(Clock::Duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

} // namespace

// The 350s in this text is 700 attempts times the 500 ms poll interval; the text is fixed, so it
// has to be changed together with those constants.
BackendConcurrentSpawnTimeoutException::BackendConcurrentSpawnTimeoutException()
    : std::runtime_error(
          "BackendConcurrentSpawnTimeoutException: /ready never returned 200 within 350s during "
          "concurrent-spawn wait")
{
}

// One call of the launch routine, carried from step to step.
struct CoachLauncher::Launch {
    bool isRespawn = false;
    StatusLine onStatusLine;
    Done finish; // exactly once

    QString executable;
    QString workingDirectory;
    // Holds no value when there is no token; an empty string is never stored.
    std::optional<QString> gsiToken;
    QProcessEnvironment environment;
    CoachSpawnPlan plan;
    // Tells failAfterSpawnStep whether the recovery supervisor still has to hear of the failure.
    bool spawned = false;

    // Empty until the process has been adopted, so it times the readiness wait and not the steps
    // before it.
    std::optional<Stopwatch> readyWatch;
    // Consecutive looks that found no process; back to 0 as soon as one is there.
    int gone = 0;
    // Answered /ready checks of this launch; the progress messages are paced by it.
    int checks = 0;

    void complete(const std::exception_ptr &error)
    {
        // The callback is taken out before it is called, so a second completion, even one made
        // from inside the callback, does nothing.
        if (finish)
            std::exchange(finish, nullptr)(error);
    }
    void status(const QString &line) const
    {
        if (onStatusLine)
            onStatusLine(line);
    }
};

// The telemetry hooks are read from m_deps, because the parameter has been moved from by then.
// This relies on m_deps being declared before m_tokenlessTelemetry.
CoachLauncher::CoachLauncher(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies)), m_tokenlessTelemetry(m_deps.telemetry)
{
}

CoachLauncher::~CoachLauncher() = default;

void CoachLauncher::setCustomBinaryPath(const QString &path)
{
    // Read in resolveExecutable, so a launch already past that step keeps its path, while
    // coachExecutables lists the new one at once.
    m_customBinaryPath = path;
    m_deps.print(QStringLiteral("[Kestrevan] Using custom binary: ") + path);
}

QString CoachLauncher::bundleDirectory() const
{
    return m_deps.bundleDirectory ? m_deps.bundleDirectory() : QString();
}

QStringList CoachLauncher::coachExecutables() const
{
    QStringList executables{m_deps.process.lastExecutable()};
    if (m_customBinaryPath)
        executables.append(*m_customBinaryPath);
    try {
        if (const QString bundle = bundleDirectory(); !bundle.isEmpty())
            executables.append(coach_bundle::executableIn(bundle));
    } catch (...) {
        // No bundle folder: nothing installed there to sweep.
    }
    // Drops the empty path that stands for no earlier launch; the remaining order is last launch,
    // custom, installed.
    executables.removeAll(QString());
    executables.removeDuplicates();
    return executables;
}

void CoachLauncher::recordOperation(const QString &name, double ms, bool failed)
{
    if (m_deps.perf)
        m_deps.perf->recordOperation(name, ms, failed);
}

// --- The single-flight gate ---------------------------------------------------------------------

void CoachLauncher::start(Done done, bool isRespawn, StatusLine onStatusLine)
{
    // Calling an empty std::function throws, so a missing callback is replaced here and
    // releaseSpawnGate can call each waiter untested.
    if (!done)
        done = [](const std::exception_ptr &) {};
    // A caller that joins adds only its callback: the status listener and respawn flag of the call
    // that opened the start stay in force.
    if (m_spawnGate) {
        m_deps.print(QStringLiteral(
            "[Backend] startBackend: another start is in progress — waiting for it instead of racing it"));
        m_spawnGateWaiters.push_back(std::move(done));
        return;
    }
    m_spawnGate = true;
    m_startFailureToldRecovery = false;
    // The first caller is a waiter like the others, so one loop in releaseSpawnGate answers them
    // all. It has to be queued before startInner, which may complete before it returns.
    m_spawnGateWaiters.push_back(std::move(done));

    auto launch = std::make_shared<Launch>();
    launch->isRespawn = isRespawn;
    launch->onStatusLine = std::move(onStatusLine);
    QPointer<CoachLauncher> self(this);
    launch->finish = [self](const std::exception_ptr &error) {
        if (self)
            self->releaseSpawnGate(error);
    };
    startInner(std::move(launch));
}

void CoachLauncher::startRespawn(StatusLine onStatusLine, Done done)
{
    start(std::move(done), true, std::move(onStatusLine));
}

// Everyone who waited on the start learns its outcome: ready, cancelled or its failure.
void CoachLauncher::releaseSpawnGate(const std::exception_ptr &error)
{
    // The gate is opened and the list emptied before the callbacks run. A waiter may then call
    // start() again and get a new start, and what it queues does not disturb the loop.
    m_spawnGate = false;
    const std::vector<Done> waiters = std::exchange(m_spawnGateWaiters, {});
    for (const Done &waiter : waiters)
        waiter(error);
}

// --- The launch ---------------------------------------------------------------------------------

void CoachLauncher::startInner(std::shared_ptr<Launch> launch)
{
    // A start without a listener leaves the earlier one in place, for the recovery supervisor too.
    if (launch->onStatusLine) {
        m_onStatusLine = launch->onStatusLine;
        m_deps.recovery.setStatusCallback(m_onStatusLine);
    }

    // The gate was free, yet a process from an earlier start is still there. It is neither killed
    // nor replaced, and the log is not reopened.
    if (m_deps.process.exists()) {
        m_deps.print(QStringLiteral("[Backend] startBackend: process already spawned by another caller — "
                                    "waiting for /ready before returning"));
        waitForConcurrentSpawn(std::move(launch), 1);
        return;
    }

    m_deps.recovery.stopWatchdog();
    try {
        if (m_deps.openLog)
            m_deps.openLog();
    } catch (...) {
        // This failure and the next go straight to complete: the supervisor is not told, and
        // m_startFailureToldRecovery stays false.
        return launch->complete(std::current_exception());
    }
    QPointer<CoachLauncher> self(this);
    m_deps.stopper.killExisting([self, launch](const std::exception_ptr &error) {
        if (!self)
            return;
        if (error)
            return launch->complete(error);
        // Forgets stop requests from before this launch, so the check after calibration answers
        // only to those made from here on.
        self->m_deps.process.clearStopRequest();
        self->resolveExecutable(launch);
    });
}

void CoachLauncher::waitForConcurrentSpawn(std::shared_ptr<Launch> launch, int attempt)
{
    QPointer<CoachLauncher> self(this);
    m_deps.control.checkBackendReady([self, launch, attempt](bool ready) {
        if (!self)
            return;
        if (ready) {
            // A nominal figure, attempts times interval, not a measured one: success on attempt 3
            // prints 1500ms.
            self->m_deps.print(
                QStringLiteral("[Backend] /ready returned 200 after %1ms (concurrent-spawn wait)")
                    .arg(qint64(attempt) * kReadyPollInterval.count()));
            return launch->complete(nullptr);
        }
        // The first check runs at once as attempt 1 and attempt 700 is the last, which gives 699
        // pauses of 500 ms, about 350 s, plus the time the checks themselves take.
        if (attempt >= kConcurrentSpawnReadyAttempts) {
            self->m_deps.print(QStringLiteral("[Backend] ⚠️ /ready never returned 200 within 350s during "
                                              "concurrent-spawn wait — throwing so "
                                              "caller knows NOT to assume ready"));
            return launch->complete(std::make_exception_ptr(BackendConcurrentSpawnTimeoutException()));
        }
        Timer::singleShot(self->m_deps.clock, kReadyPollInterval, self,
                          [self, launch, attempt] { self->waitForConcurrentSpawn(launch, attempt + 1); });
    });
}

void CoachLauncher::resolveExecutable(std::shared_ptr<Launch> launch)
{
    // The working directory is always the executable's own folder, for a custom binary as well;
    // prepareCoachBundle and the speech data path build on it.
    auto setExecutable = [launch](const QString &executable) {
        launch->executable = executable;
        launch->workingDirectory = QFileInfo(executable).absolutePath();
    };
    // A custom path wins outright: neither the installer nor the bundle folder is asked.
    if (m_customBinaryPath) {
        setExecutable(*m_customBinaryPath);
        m_deps.print(QStringLiteral("Using custom binary: ") + launch->executable);
        return prepareAndServe(std::move(launch));
    }
    QPointer<CoachLauncher> self(this);
    auto useAsset = [self, launch, setExecutable](const std::optional<QString> &asset) {
        if (!self)
            return;
        if (asset) {
            setExecutable(*asset);
            self->m_deps.print(QStringLiteral("Using asset binary: ") + launch->executable);
            self->m_deps.print(QStringLiteral("Working directory: ") + launch->workingDirectory);
        } else {
            // Nothing installed yet: the fixed layout, which the spawn then finds missing.
            setExecutable(coach_bundle::executableIn(self->bundleDirectory()));
        }
        self->prepareAndServe(launch);
    };
    if (m_deps.assetBinaryPath)
        return m_deps.assetBinaryPath(std::move(useAsset));
    // Without an installer: what the bundle's folder holds.
    const QString executable = coach_bundle::executableIn(bundleDirectory());
    // Both outcomes lead to the same path; a missing file only skips the "Using asset binary"
    // lines and is refused later by verifyCoachExecutable.
    useAsset(QFileInfo(executable).isFile() ? std::optional(executable) : std::nullopt);
}

void CoachLauncher::prepareAndServe(std::shared_ptr<Launch> launch)
{
    // Its problems are only printed; whether the file may run is decided just before the spawn.
    prepareCoachBundle(launch->executable, launch->workingDirectory, m_deps.print);
    m_deps.print(QStringLiteral("Starting backend: ") + launch->executable);
    m_deps.print(QStringLiteral("Working dir: ") + launch->workingDirectory);

    QPointer<CoachLauncher> self(this);
    m_deps.webhooks.startServer([self, launch](const std::exception_ptr &error) {
        if (!self)
            return;
        if (error)
            return launch->complete(error);
        try {
            // Must come before provisionGsiAuth, which passes the chosen game-state port to the
            // token provider and builds the environment from all three ports.
            CoachPorts::chooseLaunchPorts(self->m_deps.log);
        } catch (...) {
            return launch->complete(std::current_exception());
        }
        self->provisionGsiAuth(launch);
    });
}

void CoachLauncher::provisionGsiAuth(std::shared_ptr<Launch> launch)
{
    // The first of the answer and the time limit wins; a failure counts as no token.
    auto answered = std::make_shared<bool>(false);
    QPointer<CoachLauncher> self(this);
    auto proceed = [self, launch, answered](const std::optional<QString> &token) {
        // The flag is set by the first call, so a late answer, the timer firing after an answer,
        // or the catch below running after one cannot start a second spawn.
        if (!self || std::exchange(*answered, true))
            return;
        launch->gsiToken = token && !token->isEmpty() ? token : std::nullopt;
        self->m_deps.log(QStringLiteral("GSI auth for this launch: ") +
                         (launch->gsiToken ? QStringLiteral("provisioned")
                                           : QStringLiteral("not provisioned (cfg not migrated yet)")));
        // A missing or throwing setting counts as off and does not fail the launch.
        bool botLobbies = false;
        try {
            botLobbies = self->m_deps.coachInBotLobbies && self->m_deps.coachInBotLobbies();
        } catch (...) {
        }
        // The coach would publish its control token in a folder that is not privately ours.
        const CoachRuntimeDir &runtimeDir = self->m_deps.runtimeDir.get();
        // Nothing has been spawned here, but going through failAfterSpawnStep makes the supervisor
        // hear of the refusal.
        if (runtimeDir.refusal())
            return self->failAfterSpawnStep(launch, launchFailure(*runtimeDir.refusal()));
        launch->environment = buildCoachEnvironment(QProcessEnvironment::systemEnvironment(),
                                                    runtimeDir.path(), launch->workingDirectory, botLobbies);
        self->calibrateAndSpawn(launch);
    };
    // Armed before the provider is asked, so a provider that never answers delays the launch by 5
    // seconds at most.
    Timer::singleShot(m_deps.clock, kGsiAuthTimeout, this, [proceed] { proceed(std::nullopt); });
    try {
        if (!m_deps.gsiAuth)
            return proceed(std::nullopt);
        m_deps.gsiAuth(CoachPorts::gsi(), proceed);
    } catch (...) {
        proceed(std::nullopt);
    }
}

void CoachLauncher::calibrateAndSpawn(std::shared_ptr<Launch> launch)
{
    const std::optional<CalibrationResult> calibration = m_deps.calibration.run(launch->executable);
    m_deps.print(QStringLiteral("[Backend] calibration: ") +
                 (calibration ? calibration->toString() : QStringLiteral("none")));
    // The last look at the stop request before a process is created. It counts as a success
    // without a coach, and the stopped state is set here because there is no process whose exit
    // could report it.
    if (m_deps.process.stopRequested()) {
        m_deps.print(QStringLiteral("[Backend] stop requested during calibration — not spawning"));
        launch->status(QStringLiteral("UIMSG - Startup cancelled."));
        m_deps.lifecycle.set(CoachLifecycle::stopped);
        return launch->complete(nullptr);
    }
    // Only a fresh calibration is shown to the user; a cached result appears on the console line
    // above alone.
    if (calibration && !calibration->fromCache && !calibration->summary.isEmpty())
        launch->status(CoachCalibrationStep::userMessage(calibration->summary));

    launch->plan = resolveCoachSpawnPlan(launch->executable, false);
    const std::optional<QString> version = coachVersionFor(launch->executable);
    const WebhookTokenPolicy policy = webhookTokenPolicyForCoachVersion(version);
    // Has to run before spawn(), which takes the tokens for the child from m_deps.auth. Each
    // launch gets new control and webhook tokens, and the policy follows the version stamp of the
    // bundle.
    m_deps.auth.activate(CoachLaunchAuth::generate(launch->gsiToken), policy);
    m_deps.webhooks.guard().resetWarning();
    m_tokenlessTelemetry.onLaunch(policy, version);
    spawn(std::move(launch));
}

void CoachLauncher::spawn(std::shared_ptr<Launch> launch)
{
    // Checked right before the spawn, after prepareCoachBundle has had its chance to set the mode.
    try {
        verifyCoachExecutable(launch->plan.executable);
    } catch (...) {
        return failAfterSpawnStep(std::move(launch), std::current_exception());
    }
    ProcessSpec spec;
    spec.program = launch->plan.executable;
    spec.arguments = launch->plan.arguments;
    // The tokens enter only this copy; launch->environment stays without them.
    spec.environment = m_deps.auth.launchAuth()->applyTo(launch->environment);
    spec.workingDirectory = launch->workingDirectory;

    QPointer<CoachLauncher> self(this);
    m_deps.runner.spawn(spec, this, [self, launch](ChildProcess *child, const QString &error) {
        if (!self)
            return;
        // A null child means the spawn failed, and `error` then carries the reason.
        if (!child)
            return self->failAfterSpawnStep(launch, launchFailure(error));
        self->onSpawned(launch, child);
    });
}

void CoachLauncher::onSpawned(std::shared_ptr<Launch> launch, ChildProcess *child)
{
    // Comes first because the steps below depend on it: the heartbeat takes its process id from
    // m_deps.process, and waitForReady asks there whether the process exists.
    m_deps.process.adopt(child, launch->plan.executable, m_deps.clock.now());
    launch->spawned = true;
    m_deps.log(QStringLiteral("✅ Process started with PID: %1").arg(child->processId()));
    if (m_deps.heartbeat)
        m_deps.heartbeat->noteSignOfLife();

    m_deps.recovery.onSpawned();
    if (m_deps.heartbeat)
        m_deps.heartbeat->start(m_deps.process.processId());

    const StatusLine onStatusLine = launch->onStatusLine;
    QPointer<CoachLauncher> self(this);
    // Shared by the three connected handlers below, which keep the capture alive after this method
    // returns.
    auto output = std::make_shared<CoachOutputCapture>(
        CoachOutputCapture::Sinks{m_deps.log, onStatusLine, [self](const QString &chunk) {
                                      if (!self)
                                          return;
                                      self->m_deps.process.noteOutput(self->m_deps.clock.now());
                                      self->m_deps.calibration.noteRuntimeTtsProvider(chunk);
                                  }});
    connect(child, &ChildProcess::standardOutput, this,
            [output](const QByteArray &bytes) { output->standardOutput(bytes); });
    connect(child, &ChildProcess::standardError, this,
            [output](const QByteArray &bytes) { output->standardError(bytes); });
    connect(child, &ChildProcess::exited, this, [this, child, output, onStatusLine](int code, bool crashed) {
        // Finishes the capture before the tails are read from it for the exit handler.
        output->finish();
        m_deps.onExited(child, code, crashed, output->stdoutTail(), output->stderrTail(), onStatusLine);
    });

    m_deps.log(QStringLiteral("Waiting for backend to be ready..."));
    launch->readyWatch.emplace(m_deps.clock);
    waitForReady(std::move(launch));
}

// No overall deadline: the wait ends when the coach is ready or its process has stayed gone.
void CoachLauncher::waitForReady(std::shared_ptr<Launch> launch)
{
    // With 10 tolerated checks, looks 1 to 10 without a process raise `gone` from 0 to 10, and the
    // 11th fails the start, after roughly 5 seconds. /ready is still polled in between, so a
    // positive answer during that time ends the wait as a success.
    if (!m_deps.process.exists()) {
        if (launch->gone >= kGoneChecksTolerated) {
            recordOperation(QStringLiteral("coach.ready_wait"), millisecondsOf(launch->readyWatch->elapsed()),
                            true);
            return failAfterSpawnStep(
                std::move(launch), launchFailure(QStringLiteral("Backend process exited before becoming ready")));
        }
        ++launch->gone;
    } else {
        launch->gone = 0;
    }

    QPointer<CoachLauncher> self(this);
    Timer::singleShot(m_deps.clock, kReadyPollInterval, this, [self, launch] {
        self->m_deps.control.checkBackendReady([self, launch](bool ready) {
            if (!self)
                return;
            ++launch->checks;
            const qint64 elapsedMs = launch->readyWatch->elapsedMs().count();
            if (ready)
                return self->onReady(launch);
            // Every 4th check means about every 2 seconds, and the 120th below about a minute;
            // slow answers stretch both.
            if (launch->checks % 4 == 0)
                self->m_deps.log(QStringLiteral("Still waiting ....(%1ms)").arg(elapsedMs));
            if (launch->checks % 120 == 0)
                launch->status(QStringLiteral("UIMSG - Still starting up (first launch can take several "
                                              "minutes while Windows scans new files)..."));
            self->waitForReady(launch);
        });
    });
}

void CoachLauncher::onReady(std::shared_ptr<Launch> launch)
{
    // Read once so that the log line and the performance record agree.
    const Clock::Duration elapsed = launch->readyWatch->elapsed();
    m_deps.log(QStringLiteral("✅ Backend ready after %1ms (%2 checks)")
                   .arg(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count())
                   .arg(launch->checks));
    recordOperation(QStringLiteral("coach.ready_wait"), millisecondsOf(elapsed), false);
    m_deps.log(QStringLiteral("✅ Backend is running and ready"));

    m_deps.recovery.onReady();
    QPointer<CoachLauncher> self(this);
    // Being ready is not yet success: the start completes only after this step, and an error from
    // it fails the launch and terminates the running coach.
    m_deps.player.onCoachReady([self, launch](const std::exception_ptr &error) {
        if (!self)
            return;
        if (error)
            return self->failAfterSpawnStep(launch, error);
        if (self->m_deps.failures)
            self->m_deps.failures->relaySpoolAndForensics();
        launch->complete(nullptr);
    });
}

// Ends a launch that failed from the token step onward, whether or not a process exists. The
// child, if any, is terminated and the heartbeat stopped before the waiters are answered, so a
// waiter that starts again does not meet this launch's leftovers.
void CoachLauncher::failAfterSpawnStep(std::shared_ptr<Launch> launch, const std::exception_ptr &error)
{
    const QString message = errorText(error);
    m_deps.log(QStringLiteral("Failed to start backend: ") + message);
    if (!launch->spawned) {
        // After a spawn the exit handler has already told the supervisor.
        if (m_deps.failures)
            m_deps.failures->reportWontLaunch(launch->executable, message);
        m_deps.recovery.onLaunchFailed(message);
    }
    // Has to be worked out before release() below, while m_deps.process still describes this
    // launch. Never spawned: true, told just above. Spawned and gone: true, told by the exit
    // handler. Spawned and still running, as when the player step fails: false.
    m_startFailureToldRecovery = !launch->spawned || !m_deps.process.exists();
    // The pointer is fetched first, because terminate() needs it after m_deps.process has let go
    // of the child.
    if (ChildProcess *child = m_deps.process.child()) {
        m_deps.process.release();
        m_deps.stopper.terminate(child);
    }
    if (m_deps.heartbeat)
        m_deps.heartbeat->stop();
    launch->complete(error);
}

} // namespace kestrevan
