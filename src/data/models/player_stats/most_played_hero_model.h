#pragma once

#include "core/utils/json_order_index.h"
#include "core/utils/ordered_json.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace kestrevan {

// One row of the player's most-played heroes. Numbers are read tolerantly (missing or
// unreadable: 0); a text or the role list of another JSON kind fails the read (JsonTypeError).
struct MostPlayedHeroModel {
    qint64 gamesPlayed = 0;
    double winRate = 0;
    QString attackType;
    QStringList roles; // role names as the service spells them
    double avgA = 0;   // kills, deaths and assists go by these short keys here
    double avgD = 0;
    double avgDenies = 0;
    double avgGpm = 0;
    double avgHeroDamage = 0;
    double avgK = 0;
    double avgLastHits = 0;
    double avgKestrevanScore = 0;
    double avgNetWorth = 0;
    double avgTowerDamage = 0;
    double avgXpm = 0;
    QString hero; // display name
    qint64 heroId = 0;
    QString kda; // preformatted by the service

    static MostPlayedHeroModel fromJson(const QJsonObject &json, const JsonOrderIndex &order = {});
    OrderedJsonObject toJson() const;

    friend bool operator==(const MostPlayedHeroModel &, const MostPlayedHeroModel &) = default;
};

} // namespace kestrevan
