#include "data/models/coaching_data.h"

#include "data/models/strict_json.h"

#include <QJsonArray>

namespace kestrevan {

CoachingData CoachingData::fromJson(const QJsonObject &json)
{
    CoachingData data;
    const auto pasoll = strict::optionalObject(json, QStringLiteral("pasoll"));
    if (!pasoll)
        return data;
    data.lowRankAlternates = strict::optionalStringList(*pasoll, QStringLiteral("low_rank_alternates")).value_or(QStringList());
    data.heroesToAvoid = strict::optionalStringList(*pasoll, QStringLiteral("heroes_to_avoid")).value_or(QStringList());
    return data;
}

OrderedJsonObject CoachingData::toJson() const
{
    OrderedJsonObject pasoll;
    pasoll.insert(QStringLiteral("low_rank_alternates"), QJsonArray::fromStringList(lowRankAlternates));
    pasoll.insert(QStringLiteral("heroes_to_avoid"), QJsonArray::fromStringList(heroesToAvoid));
    OrderedJsonObject json;
    json.insert(QStringLiteral("pasoll"), pasoll);
    return json;
}

} // namespace kestrevan
