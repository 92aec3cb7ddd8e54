#pragma once

#include "core/services/coach/forensics/coach_failure_report.h"
#include "core/services/coach/launch/coach_runtime_dir.h"
#include "core/services/storage_settings.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace kestrevan {

class KeyValueBox;
class SentryService;
struct CoachFailureEvidence;

// Turns every coach failure the application detects into one error report, enriched with what
// the coach left in its runtime directory at that moment (heartbeat, crash dump, failure episode,
// incident id, the last five minutes of the flight recorder), and relays the failure events the
// coach spooled. The files are read on a worker; every report is redacted and size-capped before
// it goes to the error-report service, which sends it only with consent. Operations never fail
// and are not waited for; `done` (optional) runs on this thread when one has finished. No
// deduplication: callers report each incident once.
class CoachFailureReporter {
public:
    // Names the desktop application (not the coach) as the reporter; the coach knows it.
    static constexpr char kReporterName[] = "kestrevan_app";
    static constexpr char kComponent[] = "frontend_monitor";
    // Where the last reported previous exit is remembered, so a restart does not report it again.
    static constexpr const char *kReportedPriorExitKey = storage::kCoachPriorExitReported.key;

    using Done = std::function<void()>;
    using OutboxAnswer = std::function<void(bool delivered)>;
    // Delivers one outbox entry ("endpoint", "payload") and answers whether it was delivered.
    using OutboxSender = std::function<void(const QJsonObject &entry, OutboxAnswer answer)>;

    struct Dependencies {
        QString runtimeDir; // empty: CoachRuntimeDir::resolve() on first use
        // The store box for kReportedPriorExitKey, or nullptr while there is none.
        std::function<KeyValueBox *()> memory;
    };

    // The named arguments of reportHung.
    struct Hung {
        std::optional<QString> coachState;
        QJsonObject extras;
        std::optional<double> heartbeatAgeSec;
        std::optional<QString> matchId;
        std::optional<QString> message; // default: the stalled-heartbeat message
    };

    explicit CoachFailureReporter(SentryService &sentry, Dependencies dependencies = {});
    ~CoachFailureReporter();
    CoachFailureReporter(const CoachFailureReporter &) = delete;
    CoachFailureReporter &operator=(const CoachFailureReporter &) = delete;

    static CoachFailureReporter &instance();

    // The coach process could not be started at all.
    void reportWontLaunch(const QString &executable, const QString &error, Done done = {});
    // The coach did not become ready within the start-up deadline.
    void reportWontStart(const std::optional<QString> &coachState = std::nullopt,
                         const std::optional<QString> &reason = std::nullopt, Done done = {});
    // The coach exited when nobody stopped it.
    void reportCrashed(int exitCode, Done done = {});
    void reportHung(const Hung &hung = {}, Done done = {});
    void reportSentinelDead(Done done = {});
    void reportObservabilityMisconfig(const QString &appRuntimeDir, const std::optional<QString> &coachRuntimeDir,
                                      const QStringList &problems, Done done = {});
    void reportRecovered(int attempts, const QString &cause, std::chrono::milliseconds downtime, Done done = {});
    void reportRestartPaused(const QString &cause, const QString &limit, int restartsInWindow, Done done = {});

    // Start-up: reports a previous coach that ended abnormally without announcing it, once.
    void reportAbnormalPriorExitIfAny(Done done = {});
    // Relays the coach's spooled failure events; with a sender, then delivers its outbox.
    void relaySpoolAndForensics(const OutboxSender &outboxSender = {}, Done done = {});

private:
    struct Parts;
    using Build = std::function<std::optional<Parts>(const CoachFailureEvidence &)>;

    const CoachRuntimeDir &runtimeDir();
    // Reads the directory on a worker, then builds (nothing: no report) and sends on this thread.
    void gatherThen(bool appExclusive, Build build, Done done);
    void send(const Parts &parts, const CoachFailureEvidence &evidence);
    void capture(const CoachFailureReport &report);
    bool alreadyReported(const QJsonObject &priorExit) const;
    void rememberReported(const QJsonObject &priorExit);

    SentryService &m_sentry;
    Dependencies m_dependencies;
    std::optional<CoachRuntimeDir> m_dir;
    QObject m_context; // results and drains come back only while the reporter lives
};

} // namespace kestrevan
