/*
 * Asks the two immediate sources first and answers within the call when one of them holds. Only
 * otherwise does it start the probe, whose answer then reaches done through the probe's own
 * callback.
 */
#include "core/services/app_update/binary_update_blocked_reason.h"

namespace kestrevan {

void binaryUpdateApplyBlockedReason(const ApplyBlockSources &sources,
                                    std::function<void(const std::optional<QString> &reason)> done)
{
    if (sources.isHibernating && sources.isHibernating())
        return done(QStringLiteral("a match is in progress"));
    const QString running = QStringLiteral("Dota 2 is running");
    if (sources.gameKnownRunning && sources.gameKnownRunning())
        return done(running);
    if (!sources.probeGame)
        return done(std::nullopt);
    sources.probeGame([done, running](bool found) { done(found ? std::optional(running) : std::nullopt); });
}

} // namespace kestrevan
