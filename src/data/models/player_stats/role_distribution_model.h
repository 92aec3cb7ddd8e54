#pragma once

#include "core/utils/json_order_index.h"
#include "core/utils/ordered_json.h"
#include "data/models/coach_roles.h"
#include "data/models/player_stats/role_hero_stats_model.h"

#include <QJsonObject>
#include <QList>

#include <optional>

namespace kestrevan {

// The player's games in one role.
struct RoleStatsModel {
    double percentage = 0; // share of the player's games
    qint64 games = 0;
    QList<RoleHeroStatsModel> heroes;
    std::optional<double> winRate; // none when missing or unreadable, and then not written

    // The mean of the heroes' win rates; 0 without heroes. The role's own win rate plays no part.
    double averageWinRate() const;

    // Throws JsonTypeError when "heroes" is not a list of objects.
    static RoleStatsModel fromJson(const QJsonObject &json, const JsonOrderIndex &order = {});
    OrderedJsonObject toJson() const;

    friend bool operator==(const RoleStatsModel &, const RoleStatsModel &) = default;
};

// The player's games by role; a role the player never played is none.
struct RoleDistributionModel {
    std::optional<RoleStatsModel> carry;
    std::optional<RoleStatsModel> mid;
    std::optional<RoleStatsModel> offlane;
    std::optional<RoleStatsModel> softSupport;
    std::optional<RoleStatsModel> hardSupport;

    const std::optional<RoleStatsModel> &of(CoachRole role) const;

    // Keys are matched lower-cased with "_" as a space ("Soft Support", "soft_support"); of two
    // keys that match alike the later one in the document wins, so `order` (the index of `json`)
    // matters. A role whose value is not an object is absent.
    static RoleDistributionModel fromJson(const QJsonObject &json, const JsonOrderIndex &order = {});
    // Each present role under its display key ("Carry", "Mid", "Offlane", "Soft Support",
    // "Hard Support").
    OrderedJsonObject toJson() const;

    friend bool operator==(const RoleDistributionModel &, const RoleDistributionModel &) = default;
};

} // namespace kestrevan
