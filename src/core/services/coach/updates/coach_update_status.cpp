/*
 * Moves the updater from one state to the next, leaving a breadcrumb and then notifying, so a
 * listener finds the new state already in place.
 */
#include "core/services/coach/updates/coach_update_status.h"

namespace kestrevan {

void CoachUpdateStatus::setState(CoachUpdaterState next)
{
    // An unchanged state sends no notification, so a caller that altered other fields must call
    // notify() itself.
    if (next == state)
        return;
    const CoachUpdaterState old = state;
    state = next;
    if (reports && reports->breadcrumb) {
        QVariantMap data{{QStringLiteral("installed"), installedVersion.value_or(QString())}};
        if (entry)
            data.insert(QStringLiteral("available"), entry->version);
        if (lastError)
            data.insert(QStringLiteral("last_error"), *lastError);
        reports->breadcrumb(QStringLiteral("state: ") + coachUpdaterStateName(old) + QStringLiteral(" → ") +
                                coachUpdaterStateName(next),
                            data);
    }
    notify();
}

void CoachUpdateStatus::notify() const
{
    if (changed)
        changed();
}

} // namespace kestrevan
