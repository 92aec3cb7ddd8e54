/*
 * Moves the coaching block between JSON and its structs one level at a time: the outer reader
 * unwraps "pasoll" and passes that object to the inner one, which fills both hero lists through a
 * single helper. The writers mirror this nesting under the same keys.
 */
#include "data/models/coaching_data.h"

#include "data/models/strict_json.h"

#include <QJsonArray>

namespace kestrevan {

namespace {

// A list or absent; elements of any type are taken in their text form.
QStringList textList(const QJsonObject &json, const QString &key)
{
    // A missing key comes back as Undefined, so it and an explicit null both end as an empty list.
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        throw JsonTypeError(strict::typeErrorMessage(key, QStringLiteral("a list")));
    QStringList texts;
    for (const QJsonValue item : value.toArray())
        texts.append(strict::textForm(item));
    return texts;
}

} // namespace

PasollData PasollData::fromJson(const QJsonObject &json)
{
    PasollData data;
    data.lowRankAlternates = textList(json, QStringLiteral("low_rank_alternates"));
    data.heroesToAvoid = textList(json, QStringLiteral("heroes_to_avoid"));
    return data;
}

OrderedJsonObject PasollData::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("low_rank_alternates"), QJsonArray::fromStringList(lowRankAlternates));
    json.insert(QStringLiteral("heroes_to_avoid"), QJsonArray::fromStringList(heroesToAvoid));
    return json;
}

CoachingData CoachingData::fromJson(const QJsonObject &json)
{
    CoachingData data;
    if (const auto pasoll = strict::optionalObject(json, QStringLiteral("pasoll")))
        data.pasoll = PasollData::fromJson(*pasoll);
    return data;
}

OrderedJsonObject CoachingData::toJson() const
{
    OrderedJsonObject json;
    // Written even when both lists are empty, as an object holding two empty lists.
    json.insert(QStringLiteral("pasoll"), pasoll.toJson());
    return json;
}

} // namespace kestrevan
