#include "core/services/coach/kestrevan_backend_service.h"

#include "core/di/process_instance.h"
#include "core/errors/error_text.h"
#include "core/services/analytics_service.h"
#include "core/services/coach/control/coach_http_client.h"
#include "core/services/coach/control/coach_local_auth.h"
#include "core/services/coach/forensics/coach_failure_reporter.h"
#include "core/services/coach/forensics/coach_hand_over_drain.h"
#include "core/services/coach/forensics/coach_outbox_sender.h"
#include "core/services/coach/game/game_monitor.h"
#include "core/services/coach/launch/coach_output_buffer.h"
#include "core/services/coach/launch/coach_ports.h"
#include "core/services/coach/logs/coach_log.h"
#include "core/services/coach/recovery/coach_heartbeat_monitor.h"
#include "core/services/coach/status/coach_lifecycle_notifier.h"
#include "core/services/coach/status/coach_persisted_state.h"
#include "core/services/coach/webhook/live_match_webhook_gate.h"
#include "core/services/coach/webhook/webhook_request_guard.h"
#include "core/services/coach/webhook/webhook_server.h"
#include "core/services/performance/perf_monitor.h"
#include "core/services/sentry_service.h"
#include "core/services/storage_paths.h"
#include "core/services/storage_service.h"
#include "core/utils/process_runner.h"
#include "core/utils/secret_redactor.h"
#include "core/utils/timer.h"
#include "core/utils/version_helpers.h"
#include "platform/package_info.h"
#include "platform/platform_registry.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QStringDecoder>

namespace kestrevan {

namespace {

std::exception_ptr failure(const QString &message)
{
    return std::make_exception_ptr(std::runtime_error(message.toStdString()));
}

double millisecondsOf(Clock::Duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

} // namespace

QString coachLifecycleName(CoachLifecycle value)
{
    switch (value) {
    case CoachLifecycle::starting:
        return QStringLiteral("starting");
    case CoachLifecycle::ready:
        return QStringLiteral("ready");
    case CoachLifecycle::reconnecting:
        return QStringLiteral("reconnecting");
    case CoachLifecycle::degraded:
        return QStringLiteral("degraded");
    case CoachLifecycle::stopped:
        return QStringLiteral("stopped");
    }
    return QStringLiteral("stopped");
}

BackendConcurrentSpawnTimeoutException::BackendConcurrentSpawnTimeoutException()
    : std::runtime_error("BackendConcurrentSpawnTimeoutException: /ready never returned 200 within 350s during "
                         "concurrent-spawn wait")
{
}

// One call of the launch routine, carried from step to step.
struct KestrevanBackendService::Launch {
    bool isRespawn = false;
    StatusLine onStatusLine;
    Done finish; // exactly once

    QString executable;
    QString workingDirectory;
    std::optional<QString> gsiToken;
    QProcessEnvironment environment;
    CoachSpawnPlan plan;
    bool spawned = false;

    std::optional<Stopwatch> readyWatch;
    int gone = 0;
    int checks = 0;

    void complete(const std::exception_ptr &error)
    {
        if (finish)
            std::exchange(finish, nullptr)(error);
    }
    void status(const QString &line) const
    {
        if (onStatusLine)
            onStatusLine(line);
    }
};

// One output stream of a coach process.
struct KestrevanBackendService::Stream {
    explicit Stream(const char *name) : label(name) {}

    const char *label; // "stdout" or "stderr"
    BoundedOutputBuffer buffer;
    QStringDecoder decoder{QStringDecoder::Utf8};
    QString pendingLine; // logged once its line ends, so a secret is never cut in two
};

// One process's output, shared by its listeners and its exit handler.
struct KestrevanBackendService::Output {
    Stream out{"stdout"};
    Stream err{"stderr"};
};

KestrevanBackendService::KestrevanBackendService(Clock &clock, ProcessRunner *runner, QObject *parent)
    : QObject(parent), m_clock(clock), m_runner(runner)
{
    m_localAuth = std::make_unique<CoachLocalAuth>([this] { return coachRuntimeDir().coachControlPath(); });
    m_controlClient = std::make_unique<CoachHttpClient>(*m_localAuth);
    installDefaultHooks();
    m_calibrationCache = std::make_unique<CalibrationCache>(
        [this] { return m_hooks.calibrationStore ? m_hooks.calibrationStore() : nullptr; }, m_clock,
        [this](const QString &line) { m_hooks.print(line); });
    m_lifecycleNotifier = new CoachLifecycleNotifier(this);
    connect(m_lifecycleNotifier, &CoachLifecycleNotifier::changed, this, [this] {
        if (std::exchange(m_lifecycle, m_lifecycleNotifier->value()) != m_lifecycle)
            emit lifecycleChanged(m_lifecycle);
    });
    m_recovery = std::make_unique<LifecycleOnlyRecovery>([this](CoachLifecycle value) { setLifecycle(value); });
    connect(this, &KestrevanBackendService::lifecycleChanged, this, &KestrevanBackendService::syncPerfCoachReady);
    connect(this, &KestrevanBackendService::lifecycleChanged, this, [this](CoachLifecycle value) {
        if (value != CoachLifecycle::ready)
            noteVoiceWarmup(QJsonValue());
    });
}

KestrevanBackendService::~KestrevanBackendService() = default;

KestrevanBackendService &KestrevanBackendService::instance()
{
    return ProcessInstance<KestrevanBackendService>::get();
}

void KestrevanBackendService::installDefaultHooks()
{
    m_hooks.openLog = [] {
        if (CoachLog *log = ProcessInstance<CoachLog>::find())
            log->open();
    };
    m_hooks.log = [](const QString &line) {
        if (CoachLog *log = ProcessInstance<CoachLog>::find())
            log->write(line);
    };
    m_hooks.closeLog = [] {
        if (CoachLog *log = ProcessInstance<CoachLog>::find())
            log->close();
    };
    m_hooks.print = [](const QString &line) { qInfo().noquote() << SecretRedactor::redact(line); };
    m_hooks.killExistingBackendProcess = [this](Done done) { killExistingBackendProcess(std::move(done)); };
    m_hooks.startWebhookServer = [this](Done done) { startWebhookServer(std::move(done)); };
    m_hooks.prepareGsiAuth = [](int, std::function<void(std::optional<QString>)> answer) { answer(std::nullopt); };
    m_hooks.runCalibrationStep = [this](const QString &executable, bool isRespawn, const StatusLine &onStatusLine,
                                        std::function<void(std::optional<CalibrationResult>)> answer) {
        answer(runCalibrationStep(executable, isRespawn, onStatusLine));
    };
    m_hooks.cancelCalibrationProbe = [] {};
    m_hooks.appVersion = []() -> std::optional<QString> {
        const auto *package = platform::PlatformRegistry::instance().find<platform::PackageInfo>(
            platform::ServiceKind::PackageInfo);
        if (!package)
            return std::nullopt;
        return formatAppVersion(package->version(), package->buildNumber());
    };
    m_hooks.calibrationStore = []() -> KeyValueBox * {
        StorageService *storage = ProcessInstance<StorageService>::find();
        return storage && storage->isInitialized() ? &storage->coachUpdaterBox() : nullptr;
    };
    m_hooks.checkBackendReady = [this](std::function<void(bool)> answer) { checkBackendReady(std::move(answer)); };
    m_hooks.onCoachReady = [this](Done done) { onCoachReady(std::move(done)); };
    m_hooks.startHeartbeatMonitor = [] {};
    m_hooks.stopHeartbeatMonitor = [] {};
    m_hooks.noteRuntimeTtsProvider = [this](const QString &chunk) { noteRuntimeTtsProvider(chunk); };
    m_hooks.bundleDirectory = [] {
        const QString directory = coach_bundle::bundleDirectory(applicationSupportDirectory());
        QDir().mkpath(directory);
        return directory;
    };
    m_hooks.assetBinaryPath = [this](std::function<void(std::optional<QString>)> answer) {
        const QString executable = coach_bundle::executableIn(m_hooks.bundleDirectory());
        answer(QFileInfo(executable).isFile() ? std::optional(executable) : std::nullopt);
    };
    m_hooks.coachInBotLobbies = [] {
        StorageService *storage = ProcessInstance<StorageService>::find();
        try {
            return storage && storage->coachInBotLobbies();
        } catch (...) {
            return false;
        }
    };
    m_hooks.activateLaunchAuth = [this](const CoachLaunchAuth &auth, WebhookTokenPolicy policy) {
        m_localAuth->activate(auth, policy);
    };
    m_hooks.resetWebhookGuardWarning = [this] { webhookGuard().resetWarning(); };
    m_hooks.reportWontLaunch = [](const QString &executable, const QString &error) {
        if (CoachFailureReporter *reporter = ProcessInstance<CoachFailureReporter>::find())
            reporter->reportWontLaunch(executable, error);
    };
    m_hooks.relaySpoolAndForensics = [] {
        if (CoachFailureReporter *reporter = ProcessInstance<CoachFailureReporter>::find())
            reporter->relaySpoolAndForensics();
    };
    m_hooks.relaySpoolAndOutbox = [this](OutboxSend send) {
        if (CoachFailureReporter *reporter = ProcessInstance<CoachFailureReporter>::find())
            return reporter->relaySpoolAndForensics(std::move(send));
        // Without a reporter there is no spool to relay, but the outbox still goes out.
        CoachHandOverDrain::start(
            coachRuntimeDir().outboxDirPath(),
            [send](const QJsonObject &entry, CoachHandOverDrain::Answer answer) { send(entry, std::move(answer)); }, this,
            [this](int handled) {
                if (handled > 0)
                    m_hooks.log(QStringLiteral("Coach outbox: %1 entries handled").arg(handled));
            });
    };
    m_hooks.recordOperation = [](const QString &operation, double ms, bool failed) {
        if (PerfMonitor *perf = ProcessInstance<PerfMonitor>::find())
            perf->recordOperation(operation, ms, failed);
    };
    m_hooks.setCoachReady = [](bool ready, const std::optional<QString> &name) {
        if (PerfMonitor *perf = ProcessInstance<PerfMonitor>::find())
            perf->setCoachReady(ready, name);
    };
    m_hooks.setCoachState = [](const std::optional<QString> &state) {
        if (PerfMonitor *perf = ProcessInstance<PerfMonitor>::find())
            perf->setCoachState(state);
    };
}

void KestrevanBackendService::setRecovery(std::unique_ptr<CoachRecovery> recovery)
{
    m_recovery = std::move(recovery);
}

void KestrevanBackendService::setCustomBinaryPath(const QString &path)
{
    m_customBinaryPath = path;
    m_hooks.print(QStringLiteral("[Kestrevan] Using custom binary: ") + path);
}

void KestrevanBackendService::setLifecycle(CoachLifecycle value)
{
    m_lifecycleNotifier->set(value);
}

void KestrevanBackendService::syncPerfCoachReady(CoachLifecycle value)
{
    m_hooks.setCoachReady(value == CoachLifecycle::ready, coachLifecycleName(value));
    if (value != CoachLifecycle::ready)
        m_hooks.setCoachState(std::nullopt);
}

qint64 KestrevanBackendService::processId() const
{
    return m_process ? m_process->processId() : 0;
}

const CoachRuntimeDir &KestrevanBackendService::coachRuntimeDir()
{
    if (!m_runtimeDir)
        m_runtimeDir = CoachRuntimeDir::resolve();
    return *m_runtimeDir;
}

TokenlessCoachTelemetry &KestrevanBackendService::tokenlessCoachTelemetry()
{
    if (!m_tokenlessTelemetry) {
        m_tokenlessTelemetry.emplace(TokenlessCoachTelemetry::Hooks{
            [](const QString &event, const QVariantMap &parameters) {
                if (AnalyticsService *analytics = ProcessInstance<AnalyticsService>::find())
                    analytics->logEvent(event, parameters);
            },
            [](const QString &key, const QString &value) {
                if (SentryService *sentry = ProcessInstance<SentryService>::find())
                    sentry->setTag(key, value);
            },
            [this](const QString &line) { m_hooks.log(line); },
        });
    }
    return *m_tokenlessTelemetry;
}

// --- The webhook server ------------------------------------------------------------------------

void KestrevanBackendService::initialize(Done done)
{
    // Once: the game's exit releases what the gate holds.
    if (GameMonitor *monitor = ProcessInstance<GameMonitor>::find(); monitor && !m_gameRunningSubscribed) {
        m_gameRunningSubscribed = true;
        connect(monitor, &GameMonitor::onGameRunningChanged, this, [this](bool running) {
            if (!running)
                webhookGate().reevaluate(QStringLiteral("Dota exited"));
        });
    }
    startWebhookServer(std::move(done));
}

WebhookRequestGuard &KestrevanBackendService::webhookGuard()
{
    if (!m_webhookGuard)
        m_webhookGuard = std::make_unique<WebhookRequestGuard>(*m_localAuth, [this](const QString &line) { m_hooks.log(line); });
    return *m_webhookGuard;
}

LiveMatchWebhookGate &KestrevanBackendService::webhookGate()
{
    if (m_webhookGate)
        return *m_webhookGate;
    auto matchEnd = [this](const QJsonObject &body, std::function<void(MatchEndDisposition)> answer) {
        if (!onMatchEnded)
            return answer(MatchEndDisposition::noHandler);
        onMatchEnded(body, [answer](const std::optional<MatchEndDisposition> &disposition) {
            answer(disposition.value_or(MatchEndDisposition::noHandler));
        });
    };
    auto sessionEnd = [this](const QJsonObject &body) {
        if (onSessionEnded)
            onSessionEnded(body);
    };
    // The game's process and the coach's heartbeat, as they are now.
    auto evidence = [this](std::function<void(const std::optional<LiveMatchEvidence> &, const QString &)> answer) {
        QPointer<KestrevanBackendService> self(this);
        auto gather = [self, answer](bool running) {
            if (!self)
                return;
            std::optional<CoachHeartbeat> heartbeat;
            try {
                heartbeat = CoachPersistedState(self->coachRuntimeDir()).readHeartbeat();
            } catch (...) {
            }
            answer(LiveMatchEvidence{running, heartbeat, self->m_clock.wallNow()}, QString());
        };
        GameMonitor *monitor = ProcessInstance<GameMonitor>::find();
        if (!monitor)
            return gather(false);
        monitor->checkRunning([monitor, gather](std::optional<bool> running) {
            gather(running.value_or(monitor->lastRunning())); // a failed look: the last known state
        });
    };
    m_webhookGate = std::make_unique<LiveMatchWebhookGate>(
        std::move(matchEnd), std::move(sessionEnd), std::move(evidence),
        [this](const QString &line) { m_hooks.log(QStringLiteral("[Webhook] ") + line); }, m_clock);
    return *m_webhookGate;
}

void KestrevanBackendService::startWebhookServer(Done done)
{
    if (m_webhookServer) {
        m_hooks.print(QStringLiteral("Webhook server already running"));
        return done(nullptr);
    }
    WebhookServer::Events events;
    events.matchStarted = [this](const QString &matchId) {
        if (onMatchStarted)
            onMatchStarted(matchId);
    };
    events.matchEnd = [this](const QJsonObject &body, std::function<void(const GatedMatchEndResult &)> answer) {
        webhookGate().onMatchEnd(body, std::move(answer));
    };
    events.sessionEnd = [this](const QJsonObject &body, std::function<void(GatedSessionEnd)> answer) {
        webhookGate().onSessionEnd(body, std::move(answer));
    };
    auto server = std::make_unique<WebhookServer>(
        webhookGuard(), std::move(events), m_clock, [this](const QString &line) { m_hooks.log(line); },
        [this](const QString &line) { m_hooks.print(line); });
    try {
        server->listen();
    } catch (...) {
        return done(std::current_exception());
    }
    m_webhookServer = std::move(server);
    done(nullptr);
}

// --- The single-flight gate ---------------------------------------------------------------------

void KestrevanBackendService::startBackend(Done done, bool isRespawn, StatusLine onStatusLine)
{
    if (!done)
        done = [](const std::exception_ptr &) {};
    if (m_spawnGate) {
        m_hooks.print(QStringLiteral(
            "[Backend] startBackend: another start is in progress — waiting for it instead of racing it"));
        m_spawnGateWaiters.push_back(std::move(done));
        return;
    }
    m_spawnGate = true;
    m_startFailureToldRecovery = false;
    m_spawnGateWaiters.push_back(std::move(done));

    auto launch = std::make_shared<Launch>();
    launch->isRespawn = isRespawn;
    launch->onStatusLine = std::move(onStatusLine);
    QPointer<KestrevanBackendService> self(this);
    launch->finish = [self](const std::exception_ptr &error) {
        if (self)
            self->releaseSpawnGate(error);
    };
    startBackendInner(std::move(launch));
}

// Everyone who waited on the start learns its outcome: ready, cancelled or its failure.
void KestrevanBackendService::releaseSpawnGate(const std::exception_ptr &error)
{
    m_spawnGate = false;
    const std::vector<Done> waiters = std::exchange(m_spawnGateWaiters, {});
    for (const Done &waiter : waiters)
        waiter(error);
}

// --- The launch ---------------------------------------------------------------------------------

void KestrevanBackendService::startBackendInner(std::shared_ptr<Launch> launch)
{
    if (launch->onStatusLine) {
        m_onStatusLine = launch->onStatusLine;
        m_recovery->setStatusCallback(m_onStatusLine);
    }

    if (m_process) {
        m_hooks.print(QStringLiteral(
            "[Backend] startBackend: process already spawned by another caller — waiting for /ready before returning"));
        waitForConcurrentSpawn(std::move(launch), 1);
        return;
    }

    m_recovery->stopWatchdog();
    try {
        m_hooks.openLog();
    } catch (...) {
        return launch->complete(std::current_exception());
    }
    QPointer<KestrevanBackendService> self(this);
    m_hooks.killExistingBackendProcess([self, launch](const std::exception_ptr &error) {
        if (!self)
            return;
        if (error)
            return launch->complete(error);
        self->m_stopRequested = false;
        self->resolveExecutable(launch);
    });
}

void KestrevanBackendService::waitForConcurrentSpawn(std::shared_ptr<Launch> launch, int attempt)
{
    QPointer<KestrevanBackendService> self(this);
    m_hooks.checkBackendReady([self, launch, attempt](bool ready) {
        if (!self)
            return;
        if (ready) {
            self->m_hooks.print(QStringLiteral("[Backend] /ready returned 200 after %1ms (concurrent-spawn wait)")
                                    .arg(qint64(attempt) * kReadyPollInterval.count()));
            return launch->complete(nullptr);
        }
        if (attempt >= kConcurrentSpawnReadyAttempts) {
            self->m_hooks.print(QStringLiteral(
                "[Backend] ⚠️ /ready never returned 200 within 350s during concurrent-spawn wait — throwing so "
                "caller knows NOT to assume ready"));
            return launch->complete(std::make_exception_ptr(BackendConcurrentSpawnTimeoutException()));
        }
        Timer::singleShot(self->m_clock, kReadyPollInterval, self,
                          [self, launch, attempt] { self->waitForConcurrentSpawn(launch, attempt + 1); });
    });
}

void KestrevanBackendService::resolveExecutable(std::shared_ptr<Launch> launch)
{
    auto setExecutable = [launch](const QString &executable) {
        launch->executable = executable;
        launch->workingDirectory = QFileInfo(executable).absolutePath();
    };
    if (m_customBinaryPath) {
        setExecutable(*m_customBinaryPath);
        m_hooks.print(QStringLiteral("Using custom binary: ") + launch->executable);
        return prepareAndServe(std::move(launch));
    }
    QPointer<KestrevanBackendService> self(this);
    m_hooks.assetBinaryPath([self, launch, setExecutable](const std::optional<QString> &asset) {
        if (!self)
            return;
        if (asset) {
            setExecutable(*asset);
            self->m_hooks.print(QStringLiteral("Using asset binary: ") + launch->executable);
            self->m_hooks.print(QStringLiteral("Working directory: ") + launch->workingDirectory);
        } else {
            // Nothing installed yet: the fixed layout, which the spawn then finds missing.
            setExecutable(coach_bundle::executableIn(self->m_hooks.bundleDirectory()));
        }
        self->prepareAndServe(launch);
    });
}

void KestrevanBackendService::prepareAndServe(std::shared_ptr<Launch> launch)
{
    prepareCoachBundle(launch->executable, launch->workingDirectory, m_hooks.print);
    m_hooks.print(QStringLiteral("Starting backend: ") + launch->executable);
    m_hooks.print(QStringLiteral("Working dir: ") + launch->workingDirectory);

    QPointer<KestrevanBackendService> self(this);
    m_hooks.startWebhookServer([self, launch](const std::exception_ptr &error) {
        if (!self)
            return;
        if (error)
            return launch->complete(error);
        try {
            CoachPorts::chooseLaunchPorts(self->m_hooks.log);
        } catch (...) {
            return launch->complete(std::current_exception());
        }
        self->provisionGsiAuth(launch);
    });
}

void KestrevanBackendService::provisionGsiAuth(std::shared_ptr<Launch> launch)
{
    // The first of the answer and the time limit wins; a failure counts as no token.
    auto answered = std::make_shared<bool>(false);
    QPointer<KestrevanBackendService> self(this);
    auto proceed = [self, launch, answered](const std::optional<QString> &token) {
        if (!self || std::exchange(*answered, true))
            return;
        launch->gsiToken = token && !token->isEmpty() ? token : std::nullopt;
        self->m_hooks.log(QStringLiteral("GSI auth for this launch: ") +
                          (launch->gsiToken ? QStringLiteral("provisioned")
                                            : QStringLiteral("not provisioned (cfg not migrated yet)")));
        launch->environment =
            buildCoachEnvironment(QProcessEnvironment::systemEnvironment(), self->coachRuntimeDir().path(),
                                  launch->workingDirectory, self->m_hooks.coachInBotLobbies());
        self->calibrateAndSpawn(launch);
    };
    Timer::singleShot(m_clock, kGsiAuthTimeout, this, [proceed] { proceed(std::nullopt); });
    try {
        m_hooks.prepareGsiAuth(CoachPorts::gsi(), proceed);
    } catch (...) {
        proceed(std::nullopt);
    }
}

void KestrevanBackendService::calibrateAndSpawn(std::shared_ptr<Launch> launch)
{
    QPointer<KestrevanBackendService> self(this);
    m_hooks.runCalibrationStep(
        launch->executable, launch->isRespawn, launch->onStatusLine,
        [self, launch](const std::optional<CalibrationResult> &calibration) {
            if (!self)
                return;
            self->m_hooks.print(QStringLiteral("[Backend] calibration: ") +
                                (calibration ? calibration->toString() : QStringLiteral("none")));
            if (self->m_stopRequested) {
                self->m_hooks.print(QStringLiteral("[Backend] stop requested during calibration — not spawning"));
                launch->status(QStringLiteral("UIMSG - Startup cancelled."));
                self->setLifecycle(CoachLifecycle::stopped);
                return launch->complete(nullptr);
            }
            if (calibration && !calibration->fromCache && !calibration->summary.isEmpty())
                launch->status(userMessage(calibration->summary));

            launch->plan = resolveCoachSpawnPlan(launch->executable, false);
            const std::optional<QString> version = coachVersionFor(launch->executable);
            const WebhookTokenPolicy policy = webhookTokenPolicyForCoachVersion(version);
            self->m_launchAuth = CoachLaunchAuth::generate(launch->gsiToken);
            self->m_hooks.activateLaunchAuth(*self->m_launchAuth, policy);
            self->m_hooks.resetWebhookGuardWarning();
            self->tokenlessCoachTelemetry().onLaunch(policy, version);
            self->spawn(launch);
        });
}

void KestrevanBackendService::spawn(std::shared_ptr<Launch> launch)
{
    try {
        verifyCoachExecutable(launch->plan.executable);
    } catch (...) {
        return failAfterSpawnStep(std::move(launch), std::current_exception());
    }
    ProcessSpec spec;
    spec.program = launch->plan.executable;
    spec.arguments = launch->plan.arguments;
    spec.environment = m_launchAuth->applyTo(launch->environment);
    spec.workingDirectory = launch->workingDirectory;

    QPointer<KestrevanBackendService> self(this);
    ProcessRunner &runner = m_runner ? *m_runner : ProcessRunner::instance();
    runner.spawn(spec, this, [self, launch](ChildProcess *child, const QString &error) {
        if (!self)
            return;
        if (!child)
            return self->failAfterSpawnStep(launch, failure(error));
        self->onSpawned(launch, child);
    });
}

void KestrevanBackendService::onSpawned(std::shared_ptr<Launch> launch, ChildProcess *child)
{
    m_process = child;
    m_lastExecutable = launch->plan.executable;
    launch->spawned = true;
    m_hooks.log(QStringLiteral("✅ Process started with PID: %1").arg(child->processId()));

    const Clock::TimePoint now = m_clock.now();
    m_spawnedAt = now;
    m_lastSignOfLifeAt = now;
    if (m_heartbeatMonitor)
        m_heartbeatMonitor->noteSignOfLife();
    m_lastOutputAt.reset();

    m_recovery->onSpawned();
    m_hooks.startHeartbeatMonitor();

    auto output = std::make_shared<Output>();
    const StatusLine onStatusLine = launch->onStatusLine;
    connect(child, &ChildProcess::standardOutput, this,
            [this, output, onStatusLine](const QByteArray &bytes) { onOutput(output->out, bytes, onStatusLine); });
    connect(child, &ChildProcess::standardError, this,
            [this, output, onStatusLine](const QByteArray &bytes) { onOutput(output->err, bytes, onStatusLine); });
    connect(child, &ChildProcess::exited, this, [this, child, output, onStatusLine](int code, bool crashed) {
        for (Stream *stream : {&output->out, &output->err})
            logOutputLines(*stream, std::exchange(stream->pendingLine, {}), onStatusLine);
        const auto tail = [](const Stream &stream) {
            return stream.buffer.isNotEmpty() ? stream.buffer.toString() : QString();
        };
        onProcessExited(child, code, crashed, tail(output->out), tail(output->err), onStatusLine);
    });

    m_hooks.log(QStringLiteral("Waiting for backend to be ready..."));
    launch->readyWatch.emplace(m_clock);
    waitForReady(std::move(launch));
}

// No overall deadline: the wait ends when the coach is ready or its process has stayed gone.
void KestrevanBackendService::waitForReady(std::shared_ptr<Launch> launch)
{
    if (!m_process) {
        if (launch->gone >= kGoneChecksTolerated) {
            m_hooks.recordOperation(QStringLiteral("coach.ready_wait"), millisecondsOf(launch->readyWatch->elapsed()),
                                    true);
            return failAfterSpawnStep(std::move(launch), failure(QStringLiteral("Backend process exited before becoming ready")));
        }
        ++launch->gone;
    } else {
        launch->gone = 0;
    }

    QPointer<KestrevanBackendService> self(this);
    Timer::singleShot(m_clock, kReadyPollInterval, this, [self, launch] {
        self->m_hooks.checkBackendReady([self, launch](bool ready) {
            if (!self)
                return;
            ++launch->checks;
            const qint64 elapsedMs = launch->readyWatch->elapsedMs().count();
            if (ready)
                return self->onReady(launch);
            if (launch->checks % 4 == 0)
                self->m_hooks.log(QStringLiteral("Still waiting ....(%1ms)").arg(elapsedMs));
            if (launch->checks % 120 == 0)
                launch->status(QStringLiteral(
                    "UIMSG - Still starting up (first launch can take several minutes while Windows scans new files)..."));
            self->waitForReady(launch);
        });
    });
}

void KestrevanBackendService::onReady(std::shared_ptr<Launch> launch)
{
    const Clock::Duration elapsed = launch->readyWatch->elapsed();
    m_hooks.log(QStringLiteral("✅ Backend ready after %1ms (%2 checks)")
                    .arg(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count())
                    .arg(launch->checks));
    m_hooks.recordOperation(QStringLiteral("coach.ready_wait"), millisecondsOf(elapsed), false);
    m_hooks.log(QStringLiteral("✅ Backend is running and ready"));

    m_recovery->onReady();
    QPointer<KestrevanBackendService> self(this);
    m_hooks.onCoachReady([self, launch](const std::exception_ptr &error) {
        if (!self)
            return;
        if (error)
            return self->failAfterSpawnStep(launch, error);
        self->m_hooks.relaySpoolAndForensics();
        launch->complete(nullptr);
    });
}

void KestrevanBackendService::failAfterSpawnStep(std::shared_ptr<Launch> launch, const std::exception_ptr &error)
{
    const QString message = errorText(error);
    m_hooks.log(QStringLiteral("Failed to start backend: ") + message);
    if (!launch->spawned) {
        // After a spawn the exit handler has already told the supervisor.
        m_hooks.reportWontLaunch(launch->executable, message);
        m_recovery->onLaunchFailed(message);
    }
    m_startFailureToldRecovery = !launch->spawned || !m_process;
    if (ChildProcess *child = m_process.data()) {
        m_process.clear();
        terminateChild(child);
    }
    m_hooks.stopHeartbeatMonitor();
    launch->complete(error);
}

// --- Output ----------------------------------------------------------------------------------------

void KestrevanBackendService::onOutput(Stream &stream, const QByteArray &bytes, const StatusLine &onStatusLine)
{
    const QString chunk = stream.decoder.decode(bytes);
    stream.buffer.write(chunk);
    const Clock::TimePoint now = m_clock.now();
    m_lastOutputAt = now;
    m_lastSignOfLifeAt = now;
    m_hooks.noteRuntimeTtsProvider(chunk);

    // Whole lines go to the log; a line still being written waits, unless it grew past the cap.
    stream.pendingLine += chunk;
    qsizetype end = stream.pendingLine.lastIndexOf(QLatin1Char('\n')) + 1;
    if (stream.pendingLine.size() - end > BoundedOutputBuffer::kMaxLineChars)
        end = stream.pendingLine.size();
    if (end == 0)
        return;
    const QString lines = stream.pendingLine.left(end);
    stream.pendingLine.remove(0, end);
    logOutputLines(stream, lines, onStatusLine);
}

void KestrevanBackendService::logOutputLines(const Stream &stream, const QString &lines, const StatusLine &onStatusLine)
{
    if (lines.isEmpty())
        return;
    const QString redacted = SecretRedactor::redact(lines);
    m_hooks.log(QStringLiteral("Backend %1: ").arg(QLatin1String(stream.label)) + redacted);
    if (!onStatusLine)
        return;
    // A read can carry several lines; listeners get them one at a time.
    for (const QStringView line : QStringView(redacted).split(QLatin1Char('\n'))) {
        const QStringView trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            onStatusLine(trimmed.toString());
    }
}

} // namespace kestrevan
