/*
 * Forwards the supervisor's recovery events to the failure reporter, turning causes into names and
 * seconds into durations; without a reporter, every call does nothing.
 */
#include "core/services/coach/recovery/reporting_recovery_telemetry.h"

#include "core/services/coach/forensics/coach_failure_reports.h"

#include <chrono>

namespace kestrevan {

void ReportingRecoveryTelemetry::crashed(int exitCode)
{
    if (m_reports)
        m_reports->reportCrashed(exitCode);
}

void ReportingRecoveryTelemetry::unresponsive(int failedProbes, qint64 silentSec)
{
    if (!m_reports)
        return;
    // The message text is fixed, so the two measured numbers travel only in the extras: 3 failed
    // probes and 95 s of silence give "failed_probes" 3 and "silent_sec" 95.
    CoachFailureReports::Hung hung;
    hung.message = QStringLiteral("Coach hung — HTTP server unresponsive while the process is alive");
    hung.extras = {{QStringLiteral("detector"), QStringLiteral("http_watchdog")},
                   {QStringLiteral("silent_sec"), silentSec},
                   {QStringLiteral("failed_probes"), failedProbes}};
    m_reports->reportHung(hung);
}

void ReportingRecoveryTelemetry::recovered(int attempts, CoachRecoveryCause cause, qint64 downtimeSec)
{
    // The supervisor passes a bare count of seconds; wrapping it here gives it a unit, so 42
    // arrives as 42 s.
    if (m_reports)
        m_reports->reportRecovered(attempts, coachRecoveryCauseName(cause),
                                   std::chrono::seconds(downtimeSec));
}

void ReportingRecoveryTelemetry::restartPaused(CoachRecoveryCause cause, const QString &limit,
                                               int restartsInWindow)
{
    if (m_reports)
        m_reports->reportRestartPaused(coachRecoveryCauseName(cause), limit, restartsInWindow);
}

} // namespace kestrevan
