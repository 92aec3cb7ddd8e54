#pragma once

#include "core/services/coach/status/coach_lifecycle.h"

#include <QString>

namespace kestrevan {

// The failure reports the recovery supervisor sends. They go out without waiting.
class CoachRecoveryTelemetry {
public:
    virtual ~CoachRecoveryTelemetry() = default;

    virtual void crashed(int exitCode) = 0;
    virtual void unresponsive(int failedProbes, qint64 silentSec) = 0;
    virtual void recovered(int attempts, CoachRecoveryCause cause, qint64 downtimeSec) = 0;
    // `limit` is "burst", "hourly" or "plugin_restart".
    virtual void restartPaused(CoachRecoveryCause cause, const QString &limit, int restartsInWindow) = 0;
};

} // namespace kestrevan
