/*
 * Turns the token policy of a launch into a tag and, for an older coach only, a single log line
 * and analytics event. Exceptions from the tag and analytics hooks are dropped here; those from
 * the log hook reach the caller.
 */
#include "core/services/coach/launch/tokenless_coach_telemetry.h"

namespace kestrevan {

void TokenlessCoachTelemetry::onLaunch(WebhookTokenPolicy policy, const std::optional<QString> &version)
{
    const QString reason = webhookTokenPolicyReason(policy);
    try {
        if (m_hooks.tag)
            m_hooks.tag(QStringLiteral("coach_webhook_auth"), reason);
    } catch (...) {
    }
    // Only a coach known to be older may post without the token; an unversioned one may not, so
    // there is nothing to warn about.
    if (policy != WebhookTokenPolicy::compatOlderCoach || m_warned)
        return;
    // Set before the hooks run, so one that throws does not bring the warning back at the next
    // launch.
    m_warned = true;

    // The core leaves out any suffix: "1.8.2+7" is reported as "1.8.2".
    const std::optional<QString> core = coachVersionCore(version);
    const QString minimum = QString::fromLatin1(kMinTokenCoachVersion);
    if (m_hooks.log)
        m_hooks.log(QStringLiteral("[Webhook] WARNING: coach %1 predates the webhook token (needs %2); tokenless "
                                   "webhooks are accepted until it advertises \"webhook_token\".")
                        .arg(core.value_or(QStringLiteral("(version unknown)")), minimum));
    try {
        if (m_hooks.analytics)
            m_hooks.analytics(QStringLiteral("coach_webhook_tokenless"),
                              {{QStringLiteral("coach_version"), core.value_or(QStringLiteral("unknown"))},
                               {QStringLiteral("reason"), reason},
                               {QStringLiteral("min_token_coach_version"), minimum}});
    } catch (...) {
    }
}

} // namespace kestrevan
