/*
 * Averages the hero win rates of a role and looks up a role's games by its CoachRole value.
 */
#include "data/models/role_distribution_model.h"

namespace kestrevan {

double RoleStatsModel::averageWinRate() const
{
    // Returning early keeps the division below from being 0 by 0, which would give NaN.
    if (heroes.isEmpty())
        return 0;
    double sum = 0;
    for (const RoleHeroStatsModel &hero : heroes)
        sum += hero.winRate;
    return sum / static_cast<double>(heroes.size());
}

const std::optional<RoleStatsModel> &RoleDistributionModel::of(CoachRole role) const
{
    switch (role) {
    case CoachRole::carry:
        return carry;
    case CoachRole::mid:
        return mid;
    case CoachRole::offlane:
        return offlane;
    case CoachRole::softSupport:
        return softSupport;
    case CoachRole::hardSupport:
        return hardSupport;
    }
    return carry;
}

} // namespace kestrevan
