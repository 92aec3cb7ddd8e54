/*
 * Hands out both services through ProcessInstance. The reporting, relaying and run calls have
 * empty bodies: they return at once, ignore their arguments and do not invoke the sender.
 */
#include "core/services/coach/coach_failure_reporter.h"

#include "core/di/process_instance.h"

namespace kestrevan {

CoachFailureReporter &CoachFailureReporter::instance()
{
    return ProcessInstance<CoachFailureReporter>::get();
}

void CoachFailureReporter::reportAbnormalPriorExitIfAny() {}

void CoachFailureReporter::reportWontLaunch(const QString &, const QString &) {}

void CoachFailureReporter::relaySpoolAndForensics(const OutboxSender &) {}

BootForensicsService &BootForensicsService::instance()
{
    return ProcessInstance<BootForensicsService>::get();
}

void BootForensicsService::run() {}

} // namespace kestrevan
