// The coach service's recovery wiring: the supervisor's hooks, the readiness probe and the
// heartbeat-file monitor.
#include "core/services/coach/kestrevan_backend_service.h"

#include "core/di/process_instance.h"
#include "core/services/coach/control/coach_http_client.h"
#include "core/services/coach/forensics/coach_failure_reporter.h"
#include "core/services/coach/recovery/coach_heartbeat_monitor.h"
#include "core/services/coach/recovery/coach_recovery_supervisor.h"
#include "core/services/coach/status/coach_lifecycle_notifier.h"
#include "core/services/coach/status/coach_persisted_state.h"
#include "core/services/coach/webhook/live_match_webhook_gate.h"
#include "core/services/performance/perf_monitor.h"
#include "core/services/performance/proc_reader.h"
#include "core/utils/process_runner.h"

#include <QJsonDocument>

#include <chrono>

namespace kestrevan {

using namespace std::chrono_literals;

namespace {

// Looks the reporter up on every call instead of keeping a pointer, so a report uses whichever
// instance is registered at that moment. The result can be null, which is why every caller checks
// it and drops its report when there is none.
CoachFailureReporter *reporter()
{
    return ProcessInstance<CoachFailureReporter>::find();
}

// The supervisor's failure reports, forwarded to the coach failure reporter.
class ReporterRecoveryTelemetry final : public CoachRecoveryTelemetry {
public:
    void crashed(int exitCode) override
    {
        if (CoachFailureReporter *r = reporter())
            r->reportCrashed(exitCode);
    }
    void unresponsive(int failedProbes, qint64 silentSec) override
    {
        CoachFailureReporter *r = reporter();
        if (!r)
            return;
        // Fills only the message and the extras. The heartbeat fields stay at their defaults,
        // because this report rests on failed probes and not on a heartbeat's age; the monitor's
        // reportHung hook further down does the reverse.
        CoachFailureReporter::Hung hung;
        hung.message = QStringLiteral("Coach hung — HTTP server unresponsive while the process is alive");
        // For 3 failed probes and 45 silent seconds, the extras carry failed_probes 3 and
        // silent_sec 45 beside the detector name, which tells this report from one raised over the
        // heartbeat file.
        hung.extras = {{QStringLiteral("detector"), QStringLiteral("http_watchdog")},
                       {QStringLiteral("silent_sec"), silentSec},
                       {QStringLiteral("failed_probes"), failedProbes}};
        r->reportHung(hung);
    }
    void recovered(int attempts, CoachRecoveryCause cause, qint64 downtimeSec) override
    {
        // The cause travels as its name, and the plain count becomes a typed duration: a
        // downtimeSec of 90 is passed on as 90 seconds.
        if (CoachFailureReporter *r = reporter())
            r->reportRecovered(attempts, coachRecoveryCauseName(cause), std::chrono::seconds(downtimeSec));
    }
    void restartPaused(CoachRecoveryCause cause, const QString &limit, int restartsInWindow) override
    {
        if (CoachFailureReporter *r = reporter())
            r->reportRestartPaused(coachRecoveryCauseName(cause), limit, restartsInWindow);
    }
};

} // namespace

// Sorts one request into three outcomes and calls done exactly once per result. No answer gives
// noAnswer; a 503, or a 200 whose body does not confirm readiness, gives answered; only a 200 with
// {"ready": true} gives ready.
void KestrevanBackendService::probeCoachHttp(std::function<void(CoachProbeOutcome)> done)
{
    m_controlClient->get(QStringLiteral("/ready"), 5s, this, [done](const CoachHttpResult &result) {
        if (!result.isAnswer())
            return done(CoachProbeOutcome::noAnswer);
        if (result.status() != 200)
            return done(CoachProbeOutcome::answered);
        // The response may be dereferenced here only because the isAnswer check has already
        // returned for results without one. Text that is not valid JSON parses to a null document,
        // so isObject fails and the outcome is answered.
        const QJsonDocument body = QJsonDocument::fromJson(result.response->body);
        // The comparison is strict about type: the string "true", the number 1 and a missing key
        // all differ from the JSON boolean, so none of them counts as ready.
        const bool ready = body.isObject() && body.object().value(QStringLiteral("ready")) == QJsonValue(true);
        done(ready ? CoachProbeOutcome::ready : CoachProbeOutcome::answered);
    });
}

std::optional<QDateTime> KestrevanBackendService::lastLiveHeartbeatAt() const
{
    // The supervisor receives a hook to this method before the monitor is created, so a missing
    // monitor must read as no heartbeat seen.
    return m_heartbeatMonitor ? m_heartbeatMonitor->lastLiveHeartbeatAt() : std::nullopt;
}

void KestrevanBackendService::installRecoverySupervisor(std::function<bool()> isHibernating)
{
    // The supervisor is built first because the monitor's kill hook needs a pointer to it.
    CoachRecoverySupervisor::Hooks hooks;
    hooks.relaunch = [this](Done done) { relaunchAfterUnexpectedExit(std::move(done)); };
    hooks.hasProcess = [this] { return hasProcess(); };
    hooks.killProcess = [this] {
        // The process pointer is read when the hook runs, not when it is installed, so a kill
        // reaches the current process and does nothing when there is none.
        if (m_process)
            m_process->terminate();
    };
    hooks.probe = [this](std::function<void(CoachProbeOutcome)> done) { probeCoachHttp(std::move(done)); };
    hooks.isHibernating = std::move(isHibernating);
    hooks.lastLiveHeartbeatAt = [this] { return lastLiveHeartbeatAt(); };
    hooks.log = [this](const QString &line) { m_hooks.log(line); };
    auto supervisor = std::make_unique<CoachRecoverySupervisor>(
        *m_lifecycleNotifier, std::move(hooks), std::make_unique<ReporterRecoveryTelemetry>(), m_clock);
    // Only a callback stored before this call is handed over here.
    if (m_onStatusLine)
        supervisor->setStatusCallback(m_onStatusLine);
    // Taken before the move below empties the unique_ptr. The object itself stays at the same
    // address, so the pointer remains usable for as long as the new owner keeps the supervisor.
    CoachRecoverySupervisor *recovery = supervisor.get();
    setRecovery(std::move(supervisor));

    CoachHeartbeatMonitor::Hooks monitor;
    // Builds a new state object from the current runtime directory on each call.
    monitor.state = [this] { return std::optional(CoachPersistedState(coachRuntimeDir())); };
    monitor.hasProcess = [this] { return hasProcess(); };
    monitor.stopRequested = [this] { return m_stopRequested; };
    monitor.lifecycleReady = [this] { return m_lifecycle == CoachLifecycle::ready; };
    monitor.setCoachState = [this](const std::optional<QString> &state, const std::optional<QString> &) {
        m_hooks.setCoachState(state);
    };
    // A missing gate counts as having nothing deferred.
    monitor.gateHasDeferred = [this] { return m_webhookGate && m_webhookGate->hasDeferred(); };
    monitor.reevaluateGate = [this](const QString &reason) { m_webhookGate->reevaluate(reason); };
    monitor.appRuntimeDir = [this] { return coachRuntimeDir().path(); };
    monitor.pidAlive = [](qint64 pid) { return processExists(pid); };
    monitor.reportObservabilityMisconfig = [](const QString &app, const QString &coach, const QStringList &problems) {
        if (CoachFailureReporter *r = reporter())
            r->reportObservabilityMisconfig(app, coach, problems);
    };
    monitor.reportSentinelDead = [] {
        if (CoachFailureReporter *r = reporter())
            r->reportSentinelDead();
    };
    monitor.reportWontStart = [](const QString &state, const QString &reason) {
        if (CoachFailureReporter *r = reporter())
            r->reportWontStart(state, reason);
    };
    monitor.reportHung = [](double age, const std::optional<QString> &state, const std::optional<QString> &matchId) {
        CoachFailureReporter *r = reporter();
        if (!r)
            return;
        CoachFailureReporter::Hung hung;
        hung.heartbeatAgeSec = age;
        hung.coachState = state;
        hung.matchId = matchId;
        r->reportHung(hung);
    };
    monitor.killForRecovery = [recovery](CoachRecoveryCause cause) { recovery->killForRecovery(cause); };
    monitor.log = [this](const QString &line) { m_hooks.log(line); };
    // Deleting null is harmless on the first install. On a repeated one, the old monitor goes at
    // once instead of lingering as a child of this service until its destruction.
    delete m_heartbeatMonitor;
    m_heartbeatMonitor = new CoachHeartbeatMonitor(std::move(monitor), m_clock, this);
    // Both hooks go through the member, so they reach the monitor installed last, and the process
    // id is read at the moment monitoring starts.
    m_hooks.startHeartbeatMonitor = [this] { m_heartbeatMonitor->start(processId()); };
    m_hooks.stopHeartbeatMonitor = [this] { m_heartbeatMonitor->stop(); };
}

} // namespace kestrevan
