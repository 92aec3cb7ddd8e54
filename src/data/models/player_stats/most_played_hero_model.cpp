/*
 * Turns one entry of the most-played hero list into a typed row and back into the cache form.
 * Reader and writer each spell the keys themselves, so a key changed in one must change in the
 * other, or a cached row comes back with that field at its default. Reading follows the stats_json
 * rules, where a bad number becomes 0 but a bad text or role list throws.
 */
#include "data/models/player_stats/most_played_hero_model.h"

#include "data/models/player_stats/stats_read_rules.h"

#include <QJsonArray>

namespace kestrevan {

// The order index stays unnamed because nothing kept here depends on key order; the parameter
// exists so that readModels can call its models the same way.
MostPlayedHeroModel MostPlayedHeroModel::fromJson(const QJsonObject &json, const JsonOrderIndex &)
{
    MostPlayedHeroModel model;
    model.attackType = stats_json::readText(json, QStringLiteral("attack_type"));
    model.roles = stats_json::readTextList(json, QStringLiteral("roles"));
    model.avgA = stats_json::readReal(json, QStringLiteral("avg_a"));
    model.avgD = stats_json::readReal(json, QStringLiteral("avg_d"));
    model.avgDenies = stats_json::readReal(json, QStringLiteral("avg_denies"));
    model.avgGpm = stats_json::readReal(json, QStringLiteral("avg_gpm"));
    model.avgHeroDamage = stats_json::readReal(json, QStringLiteral("avg_hero_damage"));
    model.avgK = stats_json::readReal(json, QStringLiteral("avg_k"));
    model.avgLastHits = stats_json::readReal(json, QStringLiteral("avg_last_hits"));
    model.avgKestrevanScore = stats_json::readReal(json, QStringLiteral("avg_kestrevan_score"));
    model.avgNetWorth = stats_json::readReal(json, QStringLiteral("avg_net_worth"));
    model.avgTowerDamage = stats_json::readReal(json, QStringLiteral("avg_tower_damage"));
    model.avgXpm = stats_json::readReal(json, QStringLiteral("avg_xpm"));
    model.gamesPlayed = stats_json::readInt(json, QStringLiteral("games_played"));
    model.hero = stats_json::readText(json, QStringLiteral("hero"));
    model.heroId = stats_json::readInt(json, QStringLiteral("hero_id"));
    // Read as a text, not a number: a document that sends 3.5 here instead of "3.5" throws and
    // fails the read.
    model.kda = stats_json::readText(json, QStringLiteral("kda"));
    model.winRate = stats_json::readReal(json, QStringLiteral("win_rate"));
    return model;
}

OrderedJsonObject MostPlayedHeroModel::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("attack_type"), attackType);
    json.insert(QStringLiteral("roles"), QJsonArray::fromStringList(roles));
    // Reals go through writeReal so that 7 is written with a fraction part, while the qint64
    // counts below are inserted as plain integers.
    stats_json::writeReal(json, QStringLiteral("avg_a"), avgA);
    stats_json::writeReal(json, QStringLiteral("avg_d"), avgD);
    stats_json::writeReal(json, QStringLiteral("avg_denies"), avgDenies);
    stats_json::writeReal(json, QStringLiteral("avg_gpm"), avgGpm);
    stats_json::writeReal(json, QStringLiteral("avg_hero_damage"), avgHeroDamage);
    stats_json::writeReal(json, QStringLiteral("avg_k"), avgK);
    stats_json::writeReal(json, QStringLiteral("avg_last_hits"), avgLastHits);
    stats_json::writeReal(json, QStringLiteral("avg_kestrevan_score"), avgKestrevanScore);
    stats_json::writeReal(json, QStringLiteral("avg_net_worth"), avgNetWorth);
    stats_json::writeReal(json, QStringLiteral("avg_tower_damage"), avgTowerDamage);
    stats_json::writeReal(json, QStringLiteral("avg_xpm"), avgXpm);
    json.insert(QStringLiteral("games_played"), gamesPlayed);
    json.insert(QStringLiteral("hero"), hero);
    json.insert(QStringLiteral("hero_id"), heroId);
    json.insert(QStringLiteral("kda"), kda);
    stats_json::writeReal(json, QStringLiteral("win_rate"), winRate);
    return json;
}

} // namespace kestrevan
