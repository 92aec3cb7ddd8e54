#pragma once

#include "data/models/player_stats/role_distribution_model.h"

#include <QList>
#include <QString>

#include <optional>

namespace kestrevan {

// One box of the custom role grid: the role and the player's numbers in it.
struct RoleModel {
    QString name; // lower case: "soft support"
    QString key;  // "soft_support"
    QString iconPath;
    int winRate = 0; // the heroes' mean win rate, rounded half away from zero
    int games = 0;
    QList<RoleHeroStatsModel> heroes;

    // "Soft support".
    QString displayName() const;
    // "<games>G  <winRate>%".
    QString statLine() const;
};

// The five roles in grid order (carry, offlane, mid, soft support, hard support), whatever the
// distribution holds; a missing distribution or role gives zeros and no heroes.
QList<RoleModel> buildRoleListFromDistribution(const std::optional<RoleDistributionModel> &distribution);

} // namespace kestrevan
