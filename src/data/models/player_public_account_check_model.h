#pragma once

#include "core/errors/failure.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrevan {

// The backend's answer to "is this player's match data public?". Read tolerantly: a missing or
// unreadable status is 0, a refresh delay below 1 is none, the flags hold only for a JSON true.
struct PlayerPublicAccountCheckModel {
    int status = 0;
    std::optional<QString> resultType; // carried, never interpreted
    std::optional<int> refreshAfterSeconds;
    bool refreshInProgress = false;
    bool retryable = false;

    static PlayerPublicAccountCheckModel fromJson(const QJsonObject &json);
    // 1 and 14 are the unlocked verdicts.
    static bool isUnlockedStatus(int status) { return status == 1 || status == 14; }
};

// A check's outcome: exactly one of model and failure. `isFromCache` only for a result rebuilt
// from a stored unlock.
struct PlayerPublicAccountCheckResult {
    std::optional<PlayerPublicAccountCheckModel> model;
    std::optional<Failure> failure;
    bool isFromCache = false;

    static PlayerPublicAccountCheckResult success(PlayerPublicAccountCheckModel model, bool cached = false)
    {
        return {std::move(model), std::nullopt, cached};
    }
    static PlayerPublicAccountCheckResult error(Failure failure) { return {std::nullopt, std::move(failure), false}; }
};

// An unlocked verdict kept per player, so the next start shows it without waiting.
struct PublicCheckUnlock {
    int status = 0;
    std::optional<QString> resultType;
    QDateTime checkedAt; // UTC; invalid when unknown

    // {"status", "result_type" (left out when none), "checked_at" (UTC ISO-8601)}, in that order.
    QString toJsonText() const;
    // None for empty text, a non-object, a non-integer status or an unparsable "checked_at".
    static std::optional<PublicCheckUnlock> tryParse(const std::optional<QString> &text);
};

} // namespace kestrevan
