/*
 * Builds a hero row from a JSON object, with zero standing in for a count or rate that gives no
 * number.
 */
#include "data/models/most_played_hero_model.h"

#include "core/utils/json_readers.h"

namespace kestrevan {

MostPlayedHeroModel MostPlayedHeroModel::fromJson(const QJsonObject &json)
{
    MostPlayedHeroModel model;
    model.gamesPlayed = asInt(json.value(QStringLiteral("games_played"))).value_or(0);
    model.winRate = asDouble(json.value(QStringLiteral("win_rate"))).value_or(0.0);
    return model;
}

} // namespace kestrevan
