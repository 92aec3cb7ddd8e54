/*
 * Holds the coach's lifecycle and cause, and signals only when the pair really changes.
 */
#include "core/services/coach/status/coach_lifecycle_notifier.h"

namespace kestrevan {

void CoachLifecycleNotifier::set(CoachLifecycle value, std::optional<CoachRecoveryCause> cause)
{
    // Clearing comes before the comparison, so `ready` with a stray cause equals a stored `ready`
    // and emits nothing.
    if (value != CoachLifecycle::reconnecting && value != CoachLifecycle::degraded)
        cause.reset();
    if (value == m_value && cause == m_cause)
        return;
    // Both fields are set before the signal because directly connected listeners read them while
    // it runs.
    m_cause = cause;
    m_value = value;
    emit changed();
}

} // namespace kestrevan
