#pragma once

#include "core/utils/ordered_json.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace kestrevan {

// One death of the player and what happened with buyback.
struct DeathLog {
    qint64 deathTime = 0; // seconds of match time
    bool hadBuyback = false;
    bool usedBuyback = false;
    std::optional<QString> buybackTime;

    // The flags are read tolerantly (true, 1, "yes" in any case). Throws JsonTypeError when
    // "death_time" is not a number or "buyback_time" not a text.
    static DeathLog fromJson(const QJsonObject &json);
    // Every key, "buyback_time" as null when absent.
    OrderedJsonObject toJson() const;

    friend bool operator==(const DeathLog &, const DeathLog &) = default;
};

// The buyback block of a phase ("buyback_readiness").
struct BuybackReadiness {
    qint64 totalDeaths = 0;
    qint64 hadBuyback = 0;  // "buyback_status"."had_buyback"
    qint64 usedBuyback = 0; // "buyback_status"."used_buyback"
    QList<DeathLog> deathLogs;

    // The shared block of zeros without deaths; what an object holding "Empty" reads as.
    static const BuybackReadiness &empty();

    // Throws JsonTypeError for a count that is not a number, a "buyback_status" that is not an
    // object, or a "death_logs" that is not a list of objects.
    static BuybackReadiness fromJson(const QJsonObject &json);
    // Every key, always.
    OrderedJsonObject toJson() const;

    friend bool operator==(const BuybackReadiness &, const BuybackReadiness &) = default;
};

} // namespace kestrevan
