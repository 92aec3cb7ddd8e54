#pragma once

#include "data/models/coach_roles.h"
#include "data/models/role_hero_stats_model.h"

#include <QList>

#include <optional>

namespace kestrevan {

// The player's games in one role.
struct RoleStatsModel {
    double percentage = 0; // share of the player's games
    qint64 games = 0;
    QList<RoleHeroStatsModel> heroes;

    // The mean of the heroes' win rates; 0 without heroes.
    double averageWinRate() const;
};

// The player's games by role; a role the player never played is none.
struct RoleDistributionModel {
    std::optional<RoleStatsModel> carry;
    std::optional<RoleStatsModel> mid;
    std::optional<RoleStatsModel> offlane;
    std::optional<RoleStatsModel> softSupport;
    std::optional<RoleStatsModel> hardSupport;

    const std::optional<RoleStatsModel> &of(CoachRole role) const;
};

} // namespace kestrevan
