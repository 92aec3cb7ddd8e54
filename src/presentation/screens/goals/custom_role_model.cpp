/*
 * Converts an optional role distribution into display rows, one for each grid index from 0 to
 * coach_roles::kCount - 1. Each index gives a role, from which the name, key and icon path follow;
 * the win rate, games and heroes are filled in only where the distribution has an entry.
 */
#include "presentation/screens/goals/custom_role_model.h"

#include "core/utils/string_extensions.h"

#include <cmath>

namespace kestrevan {

namespace {

QString nameOf(CoachRole role)
{
    return coach_roles::label(role).toLower();
}

QString iconOf(CoachRole role)
{
    return QStringLiteral(":/assets/images/roles/%1.svg").arg(coach_roles::key(role));
}

} // namespace

QString RoleModel::displayName() const
{
    return StringExtensions::capitalize(name);
}

QString RoleModel::statLine() const
{
    // 12 games at a win rate of 55 give "12G  55%": the last percent sign has no digit after it,
    // so arg() leaves it as text.
    return QStringLiteral("%1G  %2%").arg(games).arg(winRate);
}

QList<RoleModel> buildRoleListFromDistribution(const std::optional<RoleDistributionModel> &distribution)
{
    QList<RoleModel> roles;
    for (int index = 0; index < coach_roles::kCount; ++index) {
        const CoachRole role = coach_roles::fromGridIndex(index);
        RoleModel model;
        model.name = nameOf(role);
        model.key = mapUiIndexToRoleKey(index);
        model.iconPath = iconOf(role);
        if (distribution) {
            if (const std::optional<RoleStatsModel> &stats = distribution->of(role)) {
                // std::round rounds halves away from zero.
                model.winRate = static_cast<int>(std::round(stats->averageWinRate()));
                model.games = static_cast<int>(stats->games);
                model.heroes = stats->heroes;
            }
        }
        roles.append(model);
    }
    return roles;
}

} // namespace kestrevan
