#pragma once

#include <QString>

#include <optional>

namespace kestrevan {

// What the installed coach's version says about the per-launch webhook token: coaches from
// 1.8.3 on always send it; older or unversioned ones may not, and their webhooks are taken
// without it until they show they know it.
enum class WebhookTokenPolicy {
    requiredFromStart,
    compatOlderCoach,
    compatVersionUnknown,
};

// The first coach version that sends the webhook token.
inline constexpr char kMinTokenCoachVersion[] = "1.8.3";

// The reason code that logs, tags and telemetry use: "token_required", "tokenless_older_coach",
// "tokenless_version_unknown".
QString webhookTokenPolicyReason(WebhookTokenPolicy policy);

// The leading major.minor.patch of a version text, after leading blanks: "1.8.3+45" → "1.8.3",
// " 1.10.0-beta" → "1.10.0"; none for an absent text or one that starts otherwise.
std::optional<QString> coachVersionCore(const std::optional<QString> &version);

// No core → compatVersionUnknown; a core below 1.8.3 → compatOlderCoach; else requiredFromStart.
WebhookTokenPolicy webhookTokenPolicyForCoachVersion(const std::optional<QString> &version);

} // namespace kestrevan
