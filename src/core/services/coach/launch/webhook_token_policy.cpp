/*
 * Reduces a version text to its three-number core, compares that with the minimum to pick a
 * policy, and maps policies to fixed reason codes.
 */
#include "core/services/coach/launch/webhook_token_policy.h"

#include "core/utils/version_helpers.h"

#include <QRegularExpression>

namespace kestrevan {

QString webhookTokenPolicyReason(WebhookTokenPolicy policy)
{
    switch (policy) {
    case WebhookTokenPolicy::requiredFromStart:
        return QStringLiteral("token_required");
    case WebhookTokenPolicy::compatOlderCoach:
        return QStringLiteral("tokenless_older_coach");
    case WebhookTokenPolicy::compatVersionUnknown:
        return QStringLiteral("tokenless_version_unknown");
    }
    // Reached only by a value outside the enumerators, which then counts as an unknown version.
    return QStringLiteral("tokenless_version_unknown");
}

std::optional<QString> coachVersionCore(const std::optional<QString> &version)
{
    if (!version)
        return std::nullopt;
    static const QRegularExpression core(QStringLiteral("^\\s*(\\d+\\.\\d+\\.\\d+)"));
    const QRegularExpressionMatch match = core.match(*version);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

WebhookTokenPolicy webhookTokenPolicyForCoachVersion(const std::optional<QString> &version)
{
    const std::optional<QString> core = coachVersionCore(version);
    if (!core)
        return WebhookTokenPolicy::compatVersionUnknown;
    // The suffix is already gone, so "1.8.3-beta" compares as "1.8.3" and the token is required.
    if (compareCoachVersions(*core, QString::fromLatin1(kMinTokenCoachVersion)) < 0)
        return WebhookTokenPolicy::compatOlderCoach;
    return WebhookTokenPolicy::requiredFromStart;
}

} // namespace kestrevan
