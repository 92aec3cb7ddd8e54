/*
 * Reads the meta document into the model and writes it back under the same keys, so that a cached
 * copy can go through fromJson again. A missing member leaves an empty or false value rather than
 * failing the read. The coaching block is handed to CoachingData in both directions.
 */
#include "data/models/meta_data_model.h"

#include "core/utils/date_formatter.h"
#include "core/utils/json_readers.h"
#include "data/models/strict_json.h"

#include <QJsonArray>

namespace kestrevan {

MetaDataModel MetaDataModel::fromJson(const QJsonObject &json)
{
    MetaDataModel model;
    model.game = strict::optionalString(json, QStringLiteral("game")).value_or(QString());
    model.version = strict::optionalString(json, QStringLiteral("version")).value_or(QString());
    if (const auto updated = strict::optionalString(json, QStringLiteral("updated_at")))
        model.updatedAt = parseIsoDateTime(*updated);
    model.selectedRole = strict::optionalString(json, QStringLiteral("selected_role")).value_or(QString());
    if (const auto heroes = strict::optionalObject(json, QStringLiteral("meta_heroes"))) {
        // A role whose list is null stays in the map with an empty list, so the role itself is not
        // lost.
        for (auto it = heroes->begin(); it != heroes->end(); ++it)
            model.metaHeroes.insert(it.key(), strict::optionalStringList(*heroes, it.key()).value_or(QStringList()));
    }
    if (const auto coaching = strict::optionalObject(json, QStringLiteral("coaching_data")))
        model.coachingData = CoachingData::fromJson(*coaching);
    model.dataAvailable = asBool(json.value(QStringLiteral("data_available"))).value_or(false);
    return model;
}

OrderedJsonObject MetaDataModel::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("game"), game);
    json.insert(QStringLiteral("version"), version);
    // An unset time is left out rather than written as a placeholder; fromJson takes the missing
    // key as no time.
    if (updatedAt)
        json.insert(QStringLiteral("updated_at"), isoDateTimeText(*updatedAt));
    json.insert(QStringLiteral("selected_role"), selectedRole);
    OrderedJsonObject heroes;
    // QMap iterates by sorted key, so the roles are written alphabetically whatever order the
    // source had.
    for (auto it = metaHeroes.begin(); it != metaHeroes.end(); ++it)
        heroes.insert(it.key(), QJsonArray::fromStringList(it.value()));
    json.insert(QStringLiteral("meta_heroes"), heroes);
    json.insert(QStringLiteral("coaching_data"), coachingData.toJson());
    json.insert(QStringLiteral("data_available"), dataAvailable);
    return json;
}

} // namespace kestrevan
