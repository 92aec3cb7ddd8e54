#include "core/services/coach/kestrevan_backend_service.h"

#include "core/di/process_instance.h"
#include "core/services/coach/control/coach_control_calls.h"
#include "core/services/coach/control/coach_http_client.h"
#include "core/services/coach/control/coach_local_auth.h"
#include "core/services/coach/exit/coach_exit_handler.h"
#include "core/services/coach/exit/coach_stopper.h"
#include "core/services/coach/forensics/coach_failure_reports.h"
#include "core/services/coach/launch/coach_calibration_step.h"
#include "core/services/coach/launch/coach_launcher.h"
#include "core/services/coach/logs/coach_log.h"
#include "core/services/coach/recovery/coach_heartbeat_monitor.h"
#include "core/services/coach/recovery/coach_recovery.h"
#include "core/services/coach/recovery/coach_recovery_supervisor.h"
#include "core/services/coach/recovery/reporting_recovery_telemetry.h"
#include "core/services/coach/status/coach_lifecycle_notifier.h"
#include "core/services/coach/status/coach_persisted_state.h"
#include "core/services/coach/webhook/coach_webhook_host.h"
#include "core/services/coach/webhook/live_match_webhook_gate.h"
#include "core/services/performance/proc_reader.h"
#include "core/utils/process_runner.h"
#include "core/utils/secret_redactor.h"

#include <QDebug>

#include <utility>

namespace kestrevan {

KestrevanBackendService::KestrevanBackendService() : KestrevanBackendService(Dependencies{}) {}

// The initialisers read m_deps and not the parameter, which has already been moved from. That
// relies on m_deps being declared before m_clock, because members are initialised in declaration
// order.
KestrevanBackendService::KestrevanBackendService(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies)),
      m_clock(m_deps.clock ? *m_deps.clock : Clock::instance())
{
    // A runner is created only when none was injected. It is kept in a member because the launcher
    // receives a reference that must outlast this constructor.
    if (!m_deps.runner)
        m_ownRunner = std::make_unique<QProcessRunner>();
    ProcessRunner &runner = m_deps.runner ? *m_deps.runner : *m_ownRunner;
    // Both lambdas capture this and are handed to many of the parts below, so no part may call
    // them once the service is gone.
    const auto logLine = [this](const QString &line) { log(line); };
    const auto printLine = [this](const QString &line) { print(line); };

    // The control path is asked for through a lambda, so each lookup uses the runtime directory as
    // it is then, not as it was at construction.
    m_localAuth = std::make_unique<CoachLocalAuth>([this] { return m_runtimeDir.get().coachControlPath(); });
    m_controlClient = std::make_unique<CoachHttpClient>(*m_localAuth);

    m_lifecycleNotifier = std::make_unique<CoachLifecycleNotifier>();
    connect(m_lifecycleNotifier.get(), &CoachLifecycleNotifier::changed, this, [this] {
        if (std::exchange(m_lifecycle, m_lifecycleNotifier->value()) != m_lifecycle)
            emit lifecycleChanged(m_lifecycle);
    });
    // Recovery has to exist before the control calls, stopper, launcher and exit handler, all of
    // which dereference m_recovery while being built. Only the supervised branch creates a
    // heartbeat monitor, so the pointers handed out below are null in the other case.
    if (m_deps.supervised)
        makeSupervision();
    else
        m_recovery = std::make_unique<LifecycleOnlyRecovery>(
            [this](CoachLifecycle value) { m_lifecycleNotifier->set(value); });

    m_control = std::make_unique<CoachControlCalls>(*m_controlClient, *m_localAuth, *m_recovery, printLine);
    connect(m_control.get(), &CoachControlCalls::voiceWarmupChanged, this,
            &KestrevanBackendService::voiceWarmupChanged);

    CoachWebhookHost::Handlers handlers;
    // The on... callbacks are looked up when an event arrives, so they can be set or replaced
    // after construction. An event with no callback set is dropped.
    handlers.matchStarted = [this](const QString &matchId) {
        if (onMatchStarted)
            onMatchStarted(matchId);
    };
    handlers.matchEnded = [this](const QJsonObject &body, CoachWebhookHost::MatchEndAnswer answer) {
        // Without a callback the answer is still given, as nullopt, so the webhook host is not
        // left waiting. With one, the duty to answer moves to the callback along with the answer
        // object.
        if (!onMatchEnded)
            return answer(std::nullopt);
        onMatchEnded(body, std::move(answer));
    };
    handlers.sessionEnded = [this](const QJsonObject &body) {
        if (onSessionEnded)
            onSessionEnded(body);
    };
    m_webhooks = std::make_unique<CoachWebhookHost>(
        CoachWebhookHost::Dependencies{*m_localAuth, m_deps.gameMonitor, m_runtimeDir, m_clock, logLine,
                                       printLine},
        std::move(handlers));

    m_calibration = std::make_unique<CoachCalibrationStep>(
        CoachCalibrationStep::Dependencies{m_deps.calibrationStore, m_deps.appVersion, logLine, printLine},
        m_clock);

    // Takes the heartbeat pointer by value, so this must come after makeSupervision; built
    // earlier, the stopper would hold null for good. The launcher does not exist yet, which is why
    // its executables are fetched through a lambda when needed.
    m_stopper = std::make_unique<CoachStopper>(CoachStopper::Dependencies{
        .process = m_process,
        .client = *m_controlClient,
        .recovery = *m_recovery,
        .heartbeat = m_heartbeatMonitor.get(),
        .runtimeDir = m_runtimeDir,
        .clock = m_clock,
        .executables = [this] { return m_launcher->coachExecutables(); },
        .processes = m_deps.processes,
        .closeLog =
            [this] {
                // The log is optional, so opening and closing it are wrapped in lambdas that do
                // nothing without one.
                if (m_deps.log)
                    m_deps.log->close();
            },
        .log = logLine,
        .print = printLine,
    });

    m_player = std::make_unique<CoachPlayerConfig>(m_process, *m_controlClient, *m_control, m_clock, logLine);

    // Built after the stopper, webhooks, control, player and calibration parts because it
    // dereferences each of them here.
    m_launcher = std::make_unique<CoachLauncher>(CoachLauncher::Dependencies{
        .process = m_process,
        .auth = *m_localAuth,
        .stopper = *m_stopper,
        .webhooks = *m_webhooks,
        .control = *m_control,
        .player = *m_player,
        .calibration = *m_calibration,
        .recovery = *m_recovery,
        .lifecycle = *m_lifecycleNotifier,
        .heartbeat = m_heartbeatMonitor.get(),
        .runtimeDir = m_runtimeDir,
        .onExited =
            [this](ChildProcess *child, int exitCode, bool crashed, const QString &stdoutTail,
                   const QString &stderrTail, const StatusLine &onStatusLine) {
                // The launcher and the exit handler need each other. The handler takes the
                // launcher directly and is built after it, while the launcher reaches the handler
                // through this lambda, so no child may exit before the constructor has set
                // m_exits.
                m_exits->onProcessExited(child, exitCode, crashed, stdoutTail, stderrTail, onStatusLine);
            },
        .clock = m_clock,
        .runner = runner,
        .openLog =
            [this] {
                if (m_deps.log)
                    m_deps.log->open();
            },
        .log = logLine,
        .print = printLine,
        .assetBinaryPath = m_deps.assetBinaryPath,
        .bundleDirectory = m_deps.bundleDirectory,
        .gsiAuth = m_deps.gsiAuth,
        .coachInBotLobbies = m_deps.coachInBotLobbies,
        .failures = m_deps.failures,
        .perf = m_deps.perf,
        .telemetry = {m_deps.logEvent, m_deps.setErrorTag, logLine},
    });

    m_exits = std::make_unique<CoachExitHandler>(CoachExitHandler::Dependencies{
        .process = m_process,
        .launcher = *m_launcher,
        .recovery = *m_recovery,
        .heartbeat = m_heartbeatMonitor.get(),
        .auth = *m_localAuth,
        .failures = m_deps.failures,
        .runtimeDir = m_runtimeDir,
        .clock = m_clock,
        .log = logLine,
    });
    // Signal to signal: the handler's exit notice is re-emitted as the service's own, so listeners
    // need not know the handler.
    connect(m_exits.get(), &CoachExitHandler::coachExited, this, &KestrevanBackendService::coachExited);

    // Qt runs direct connections in the order they were made, so the performance hooks hear of a
    // change before the warm-up reset below and before listeners that connect after construction.
    connect(this, &KestrevanBackendService::lifecycleChanged, this,
            &KestrevanBackendService::syncPerfCoachReady);
    connect(this, &KestrevanBackendService::lifecycleChanged, this, [this](CoachLifecycle value) {
        // Warm-up progress belongs to a ready coach. Any other lifecycle value feeds in a null
        // JSON value, so that progress from the previous run is not carried into the next one.
        if (value != CoachLifecycle::ready)
            m_control->noteVoiceWarmup(QJsonValue());
    });
}

// Defaulted here and not in the header because destroying a unique_ptr needs the complete type,
// which the includes above supply.
KestrevanBackendService::~KestrevanBackendService() = default;

KestrevanBackendService &KestrevanBackendService::instance()
{
    return ProcessInstance<KestrevanBackendService>::get();
}

void KestrevanBackendService::log(const QString &line) const
{
    // Without a log the line is dropped; it does not fall back to print.
    if (m_deps.log)
        m_deps.log->write(line);
}

void KestrevanBackendService::print(const QString &line) const
{
    // An injected printer replaces the default output entirely and gets the line as passed in; the
    // redaction below applies to the qInfo path.
    if (m_deps.print)
        return m_deps.print(line);
    qInfo().noquote() << SecretRedactor::redact(line);
}

// The supervisor restarts the coach and runs the HTTP watchdog; the heartbeat monitor watches
// the coach's heartbeat file from each spawn. Both ask for kills through the supervisor.
void KestrevanBackendService::makeSupervision()
{
    // This runs in the middle of the constructor, before m_control, m_webhooks and m_exits are
    // set. The hooks therefore capture this and look those members up when called; capturing the
    // parts themselves here would store null pointers.
    CoachRecoverySupervisor::Hooks hooks;
    hooks.relaunch = [this](Done done) { m_exits->relaunchAfterUnexpectedExit(std::move(done)); };
    hooks.hasProcess = [this] { return m_process.exists(); };
    hooks.killProcess = [this] {
        // The child is fetched at the time of the kill and may be gone by then, in which case
        // nothing is terminated.
        if (ChildProcess *child = m_process.child())
            child->terminate();
    };
    hooks.probe = [this](std::function<void(CoachProbeOutcome)> done) { m_control->probe(std::move(done)); };
    hooks.isHibernating = m_deps.isHibernating;
    hooks.lastLiveHeartbeatAt = [this] { return lastLiveHeartbeatAt(); };
    hooks.log = [this](const QString &line) { log(line); };
    auto supervisor = std::make_unique<CoachRecoverySupervisor>(
        *m_lifecycleNotifier, std::move(hooks), std::make_unique<ReportingRecoveryTelemetry>(m_deps.failures),
        m_clock);
    // The monitor's kill hook needs the concrete supervisor, while m_recovery takes over ownership
    // on the next line. Moving the unique_ptr does not move the object, so this pointer holds as
    // long as m_recovery keeps it.
    CoachRecoverySupervisor *recovery = supervisor.get();
    m_recovery = std::move(supervisor);

    CoachFailureReports *failures = m_deps.failures;
    CoachHeartbeatMonitor::Hooks monitor;
    // Reads the runtime directory afresh on each call, so a changed directory is picked up without
    // rebuilding the monitor.
    monitor.state = [this] { return std::optional(CoachPersistedState(m_runtimeDir.get())); };
    monitor.hasProcess = [this] { return m_process.exists(); };
    monitor.stopRequested = [this] { return m_process.stopRequested(); };
    monitor.lifecycleReady = [this] { return m_lifecycle == CoachLifecycle::ready; };
    // The second argument is deliberately left unnamed: only the state goes on to the performance
    // hook.
    monitor.setCoachState = [this](const std::optional<QString> &state, const std::optional<QString> &) {
        setPerfCoachState(state);
    };
    monitor.gateHasDeferred = [this] { return m_webhooks->gate().hasDeferred(); };
    monitor.reevaluateGate = [this](const QString &reason) { m_webhooks->gate().reevaluate(reason); };
    monitor.appRuntimeDir = [this] { return m_runtimeDir.get().path(); };
    monitor.pidAlive = [](qint64 pid) { return processExists(pid); };
    // Without a failure sink these four hooks stay unset. With one, they capture the bare pointer,
    // so the sink must outlive the monitor.
    if (failures) {
        monitor.reportObservabilityMisconfig = [failures](const QString &app, const QString &coach,
                                                          const QStringList &problems) {
            failures->reportObservabilityMisconfig(app, coach, problems);
        };
        monitor.reportSentinelDead = [failures] { failures->reportSentinelDead(); };
        monitor.reportWontStart = [failures](const QString &state, const QString &reason) {
            failures->reportWontStart(state, reason);
        };
        monitor.reportHung = [failures](double age, const std::optional<QString> &state,
                                        const std::optional<QString> &matchId) {
            // Carries the heartbeat's age with the state and match it was reported for; message
            // and extras keep their defaults.
            CoachFailureReports::Hung hung;
            hung.heartbeatAgeSec = age;
            hung.coachState = state;
            hung.matchId = matchId;
            failures->reportHung(hung);
        };
    }
    monitor.killForRecovery = [recovery](CoachRecoveryCause cause) { recovery->killForRecovery(cause); };
    monitor.log = [this](const QString &line) { log(line); };
    m_heartbeatMonitor = std::make_unique<CoachHeartbeatMonitor>(std::move(monitor), m_clock);
}

void KestrevanBackendService::syncPerfCoachReady(CoachLifecycle value)
{
    // Both forms of the value are passed: for ready, true and its name; for any other lifecycle
    // value, false and the name that tells which one.
    if (m_deps.setCoachReady)
        m_deps.setCoachReady(value == CoachLifecycle::ready, coachLifecycleName(value));
    // The state comes from the heartbeat monitor and describes a running coach, so it is cleared
    // on leaving ready; otherwise the last reported state would stand until the next report.
    if (value != CoachLifecycle::ready)
        setPerfCoachState(std::nullopt);
}

void KestrevanBackendService::setPerfCoachState(const std::optional<QString> &state)
{
    if (m_deps.setCoachState)
        m_deps.setCoachState(state);
}

std::optional<QDateTime> KestrevanBackendService::lastLiveHeartbeatAt() const
{
    // There is no monitor in an unsupervised service, and none yet while the supervisor is being
    // built, so both cases answer nullopt.
    return m_heartbeatMonitor ? m_heartbeatMonitor->lastLiveHeartbeatAt() : std::nullopt;
}

bool KestrevanBackendService::canRetryCoach() const
{
    // The answer depends on which recovery object the constructor chose, supervised or
    // lifecycle-only.
    return m_recovery->canRetry();
}

void KestrevanBackendService::retryCoach()
{
    m_recovery->retry();
}

// --- Launch, stop and exit ----------------------------------------------------------------------

void KestrevanBackendService::setCustomBinaryPath(const QString &path)
{
    m_launcher->setCustomBinaryPath(path);
}

std::optional<QString> KestrevanBackendService::customBinaryPath() const
{
    return m_launcher->customBinaryPath();
}

void KestrevanBackendService::startBackend(Done done, bool isRespawn, StatusLine onStatusLine)
{
    // The first request runs the queued work before the launcher starts. The flag is set first, so
    // work that itself calls whenFirstStartRequested runs at once, and the exchange detaches the
    // queue, so nothing can alter the list being walked. With two queued items, the first start
    // runs both in order and a second start runs neither.
    if (!m_startRequested) {
        m_startRequested = true;
        for (auto &work : std::exchange(m_onFirstStart, {}))
            work();
    }
    m_launcher->start(std::move(done), isRespawn, std::move(onStatusLine));
}

void KestrevanBackendService::whenFirstStartRequested(std::function<void()> work)
{
    // An empty function is refused here because calling it later would throw in the middle of a
    // start.
    if (!work)
        return;
    // Once a start has been requested, late callers run immediately and synchronously, inside this
    // call. Nothing in the class code here resets the flag, so a stop does not bring the queueing
    // back.
    if (m_startRequested)
        return work();
    m_onFirstStart.push_back(std::move(work));
}

void KestrevanBackendService::stopBackend(Done done)
{
    m_stopper->stop(std::move(done));
}

void KestrevanBackendService::killExistingBackendProcess(Done done)
{
    m_stopper->killExisting(std::move(done));
}

int KestrevanBackendService::pluginRestartCount() const
{
    // The restart count and its window live in the exit handler, not in the service, so they last
    // across stops and starts of the coach for as long as the handler keeps them.
    return m_exits->pluginRestartCount();
}

std::optional<Clock::TimePoint> KestrevanBackendService::pluginRestartWindowStart() const
{
    return m_exits->pluginRestartWindowStart();
}

const std::optional<CoachLaunchAuth> &KestrevanBackendService::launchAuth() const
{
    // Returned by reference, so copy the value if it has to outlive the service or a later change.
    return m_localAuth->launchAuth();
}

// --- Webhooks -----------------------------------------------------------------------------------

void KestrevanBackendService::initialize(Done done)
{
    m_webhooks->initialize(std::move(done));
}

void KestrevanBackendService::startWebhookServer(Done done)
{
    m_webhooks->startServer(std::move(done));
}

WebhookServer *KestrevanBackendService::webhookServer() const
{
    return m_webhooks->server();
}

// --- The control API ----------------------------------------------------------------------------

void KestrevanBackendService::checkBackendReady(BoolDone done)
{
    m_control->checkBackendReady(std::move(done));
}

void KestrevanBackendService::getPlayerInfo(Answer<QJsonObject> done)
{
    m_control->getPlayerInfo(std::move(done));
}

void KestrevanBackendService::setVolume(int volume, Done done)
{
    m_control->setVolume(volume, std::move(done));
}

void KestrevanBackendService::getVolume(Answer<int> done)
{
    m_control->getVolume(std::move(done));
}

void KestrevanBackendService::setVoice(const QString &voice, Done done)
{
    m_control->setVoice(voice, std::move(done));
}

void KestrevanBackendService::getVoice(Answer<QString> done)
{
    m_control->getVoice(std::move(done));
}

void KestrevanBackendService::getVoiceList(Answer<QJsonObject> done)
{
    m_control->getVoiceList(std::move(done));
}

void KestrevanBackendService::previewVoice(const QString &voice, BoolDone done)
{
    m_control->previewVoice(voice, std::move(done));
}

void KestrevanBackendService::previewCallout(const QString &text, BoolDone done)
{
    m_control->previewCallout(text, std::move(done));
}

void KestrevanBackendService::toggleTTS(bool enabled, Answer<bool> done)
{
    m_control->toggleTTS(enabled, std::move(done));
}

void KestrevanBackendService::isTTSEnabled(Answer<bool> done)
{
    m_control->isTTSEnabled(std::move(done));
}

void KestrevanBackendService::callRoleOverride(const QString &role, BoolDone done)
{
    m_control->callRoleOverride(role, std::move(done));
}

void KestrevanBackendService::callRoleOverrideStatic(const QString &role, BoolDone done)
{
    // Static entry for callers without a service pointer. It acts on the process-wide instance,
    // which need not be a service that a caller built itself.
    KestrevanBackendService::instance().callRoleOverride(role, std::move(done));
}

void KestrevanBackendService::pushHotkeyConfig(const HotkeyBindingModel &model, BoolDone done)
{
    m_control->pushHotkeyConfig(model, std::move(done));
}

void KestrevanBackendService::getWatcherDotaDetected(BoolDone done)
{
    m_control->getWatcherDotaDetected(std::move(done));
}

void KestrevanBackendService::getDotaKeybinds(Answer<QList<DotaBinding>> done)
{
    m_control->getDotaKeybinds(std::move(done));
}

const std::optional<VoiceWarmupProgress> &KestrevanBackendService::voiceWarmup() const
{
    // This and the three getters below return at once with what the control part currently holds,
    // whereas calls such as getVolume deliver their answer through a callback. The references
    // point into that part and must not be kept beyond the service's life.
    return m_control->voiceWarmup();
}

const std::optional<QString> &KestrevanBackendService::roleOverride() const
{
    return m_control->roleOverride();
}

const std::optional<int> &KestrevanBackendService::volume() const
{
    return m_control->volume();
}

const std::optional<HotkeyBindingModel> &KestrevanBackendService::hotkeyConfig() const
{
    return m_control->hotkeyConfig();
}

// --- The player ---------------------------------------------------------------------------------

void KestrevanBackendService::setPlayer(const QString &apiKey, bool matchLogAutoUpload,
                                        const QString &steamId, const PlayerOptions &options, ReplyDone done)
{
    // Player settings are held by the player part, so this and the calls below pass straight
    // through, and done is moved along because the reply is given from there.
    m_player->setPlayer(apiKey, matchLogAutoUpload, steamId, options, std::move(done));
}

void KestrevanBackendService::clearCoachPlayer(std::function<void(ClearPlayerOutcome)> done)
{
    m_player->clearCoachPlayer(std::move(done));
}

void KestrevanBackendService::forgetUserSettings()
{
    m_player->forgetUserSettings();
}

bool KestrevanBackendService::clearPlayerPending() const
{
    return m_player->clearPlayerPending();
}

bool KestrevanBackendService::wasReadyBefore() const
{
    return m_player->wasReadyBefore();
}

} // namespace kestrevan
