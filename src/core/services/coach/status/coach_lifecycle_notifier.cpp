#include "core/services/coach/status/coach_lifecycle_notifier.h"

namespace kestrevan {

QString coachRecoveryCauseName(CoachRecoveryCause cause)
{
    switch (cause) {
    case CoachRecoveryCause::crashed:
        return QStringLiteral("crashed");
    case CoachRecoveryCause::hung:
        return QStringLiteral("hung");
    case CoachRecoveryCause::wontStart:
        return QStringLiteral("wontStart");
    case CoachRecoveryCause::wontLaunch:
        return QStringLiteral("wontLaunch");
    case CoachRecoveryCause::pluginLoop:
        return QStringLiteral("pluginLoop");
    }
    return {};
}

QString coachRecoveryCauseText(CoachRecoveryCause cause)
{
    return QStringLiteral("CoachRecoveryCause.") + coachRecoveryCauseName(cause);
}

void CoachLifecycleNotifier::set(CoachLifecycle value, std::optional<CoachRecoveryCause> cause)
{
    if (value != CoachLifecycle::reconnecting && value != CoachLifecycle::degraded)
        cause.reset();
    if (value == m_value && cause == m_cause)
        return;
    m_cause = cause;
    m_value = value;
    emit changed();
}

} // namespace kestrevan
