/*
 * Gives the lifecycle and cause enums their text names. The switches have no default branch, so a
 * compiler that warns about unhandled enumerators can point to a new one that lacks a name.
 */
#include "core/services/coach/status/coach_lifecycle.h"

namespace kestrevan {

QString coachLifecycleName(CoachLifecycle value)
{
    switch (value) {
    case CoachLifecycle::starting:
        return QStringLiteral("starting");
    case CoachLifecycle::ready:
        return QStringLiteral("ready");
    case CoachLifecycle::reconnecting:
        return QStringLiteral("reconnecting");
    case CoachLifecycle::degraded:
        return QStringLiteral("degraded");
    case CoachLifecycle::stopped:
        return QStringLiteral("stopped");
    }
    // Reached only by a value outside the enum, such as a cast integer, which then reads as
    // stopped.
    return QStringLiteral("stopped");
}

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
    // A value outside the enum gives a null string, which would leave coachRecoveryCauseText with
    // only its prefix.
    return {};
}

QString coachRecoveryCauseText(CoachRecoveryCause cause)
{
    return QStringLiteral("CoachRecoveryCause.") + coachRecoveryCauseName(cause);
}

} // namespace kestrevan
