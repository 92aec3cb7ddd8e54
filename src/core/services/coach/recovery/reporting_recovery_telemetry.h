#pragma once

#include "core/services/coach/recovery/coach_recovery_telemetry.h"

namespace kestrevan {

class CoachFailureReports;

// The supervisor's failure reports, as coach failure reports; none without a reporter.
class ReportingRecoveryTelemetry final : public CoachRecoveryTelemetry {
public:
    explicit ReportingRecoveryTelemetry(CoachFailureReports *reports) : m_reports(reports) {}

    void crashed(int exitCode) override;
    void unresponsive(int failedProbes, qint64 silentSec) override;
    void recovered(int attempts, CoachRecoveryCause cause, qint64 downtimeSec) override;
    void restartPaused(CoachRecoveryCause cause, const QString &limit, int restartsInWindow) override;

private:
    CoachFailureReports *m_reports;
};

} // namespace kestrevan
