/*
 * Converts the focus goals of each role between JSON and structs, in both directions. Reading is
 * strict about containers and tolerant about counts and flags. AreasToFocusResponse::fromJson
 * walks the goals object and hands each object entry to RoleGoals::fromJson, so one role with a
 * wrongly typed list makes the whole parse throw. Writing follows the same nesting and uses the
 * same keys.
 */
#include "data/models/areas_to_focus_response.h"

#include "core/utils/json_readers.h"
#include "data/models/strict_json.h"

#include <QJsonArray>

namespace kestrevan {

RoleGoals RoleGoals::fromJson(const QJsonObject &json)
{
    RoleGoals goals;
    const QJsonValue areas = json.value(QStringLiteral("focus_areas"));
    // Absent and null both leave the list empty; only a present value of another type, such as a
    // text, reaches the throw.
    if (!areas.isUndefined() && !areas.isNull()) {
        if (!areas.isArray())
            throw JsonTypeError(strict::typeErrorMessage(QStringLiteral("focus_areas"), QStringLiteral("a list")));
        for (const QJsonValue item : areas.toArray())
            goals.focusAreas.append(strict::textForm(item));
    }
    goals.gamesAnalyzed = asInt(json.value(QStringLiteral("games_analyzed"))).value_or(0);
    goals.personalized = asBool(json.value(QStringLiteral("personalized"))).value_or(false);
    return goals;
}

OrderedJsonObject RoleGoals::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("focus_areas"), QJsonArray::fromStringList(focusAreas));
    json.insert(QStringLiteral("games_analyzed"), gamesAnalyzed);
    json.insert(QStringLiteral("personalized"), personalized);
    return json;
}

AreasToFocusResponse AreasToFocusResponse::fromJson(const QJsonObject &json)
{
    AreasToFocusResponse response;
    if (const auto goals = strict::optionalObject(json, QStringLiteral("goals"))) {
        for (auto it = goals->begin(); it != goals->end(); ++it) {
            if (it.value().isObject())
                response.goals.insert(it.key(), RoleGoals::fromJson(it.value().toObject()));
        }
    }
    response.steamId = strict::textForm(json.value(QStringLiteral("steam_id")));
    response.success = asBool(json.value(QStringLiteral("success"))).value_or(false);
    return response;
}

OrderedJsonObject AreasToFocusResponse::toJson() const
{
    OrderedJsonObject goalsJson;
    // QMap iterates in key order, so the roles are written sorted by key, whatever order they had
    // in the JSON that was read.
    for (auto it = goals.begin(); it != goals.end(); ++it)
        goalsJson.insert(it.key(), it.value().toJson());
    OrderedJsonObject json;
    json.insert(QStringLiteral("goals"), goalsJson);
    json.insert(QStringLiteral("steam_id"), steamId);
    json.insert(QStringLiteral("success"), success);
    return json;
}

} // namespace kestrevan
