#pragma once

#include "core/services/coach/forensics/coach_failure_report.h"
#include "core/services/coach/forensics/coach_failure_reports.h"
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
class CoachFailureReporter final : public CoachFailureReports {
public:
    // Names the desktop application (not the coach) as the reporter; the coach knows it.
    static constexpr char kReporterName[] = "kestrevan_app";
    static constexpr char kComponent[] = "frontend_monitor";
    // Where the last reported previous exit is remembered, so a restart does not report it again.
    static constexpr const char *kReportedPriorExitKey = storage::kCoachPriorExitReported.key;

    struct Dependencies {
        QString runtimeDir; // empty: CoachRuntimeDir::resolve() on first use
        // The store box for kReportedPriorExitKey, or nullptr while there is none.
        std::function<KeyValueBox *()> memory;
    };

    explicit CoachFailureReporter(SentryService &sentry, Dependencies dependencies = {});
    ~CoachFailureReporter() override;
    CoachFailureReporter(const CoachFailureReporter &) = delete;
    CoachFailureReporter &operator=(const CoachFailureReporter &) = delete;

    static CoachFailureReporter &instance();

    void reportWontLaunch(const QString &executable, const QString &error, Done done = {}) override;
    void reportWontStart(const std::optional<QString> &coachState = std::nullopt,
                         const std::optional<QString> &reason = std::nullopt, Done done = {}) override;
    void reportCrashed(int exitCode, Done done = {}) override;
    void reportHung(const Hung &hung = {}, Done done = {}) override;
    void reportSentinelDead(Done done = {}) override;
    void reportObservabilityMisconfig(const QString &appRuntimeDir, const std::optional<QString> &coachRuntimeDir,
                                      const QStringList &problems, Done done = {}) override;
    void reportRecovered(int attempts, const QString &cause, std::chrono::milliseconds downtime,
                         Done done = {}) override;
    void reportRestartPaused(const QString &cause, const QString &limit, int restartsInWindow,
                             Done done = {}) override;

    // Start-up: reports a previous coach that ended abnormally without announcing it, once.
    void reportAbnormalPriorExitIfAny(Done done = {});
    void relaySpoolAndForensics(const OutboxSender &outboxSender = {}, Done done = {}) override;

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
