/*
 * Reads one hero row from a JSON value with Qt's own tolerant conversions.
 */
#include "data/models/role_hero_stats_model.h"

#include <QJsonObject>

namespace kestrevan {

RoleHeroStatsModel RoleHeroStatsModel::fromJson(const QJsonValue &json)
{
    // A value that is not an object gives an empty one here, so the three fields all read as 0.
    const QJsonObject o = json.toObject();
    RoleHeroStatsModel model;
    model.heroId = static_cast<qint64>(o.value(QStringLiteral("hero_id")).toDouble());
    model.gamesPlayed = static_cast<qint64>(o.value(QStringLiteral("games_played")).toDouble());
    model.winRate = o.value(QStringLiteral("win_rate")).toDouble();
    return model;
}

} // namespace kestrevan
