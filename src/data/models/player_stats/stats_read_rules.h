#pragma once

#include "core/utils/json_order_index.h"
#include "core/utils/ordered_json.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrevan::stats_json {

// The reading rules of the player-statistics models. Numbers are read tolerantly; a text, object
// or list of the wrong JSON kind throws JsonTypeError, which fails the whole document.

// asInt; missing or unreadable: 0.
qint64 readInt(const QJsonObject &json, const QString &key);
// asDouble; missing or unreadable: 0.0.
double readReal(const QJsonObject &json, const QString &key);
// A string; missing or null: "".
QString readText(const QJsonObject &json, const QString &key);
// An object; missing or null: none.
std::optional<QJsonObject> readObject(const QJsonObject &json, const QString &key);
// A list whose every element is an object; missing or null: empty.
QList<QJsonObject> readObjectList(const QJsonObject &json, const QString &key);
// The models of a list of objects; `order` is the index of `json`.
template <class Model>
QList<Model> readModels(const QJsonObject &json, const QString &key, const JsonOrderIndex &order)
{
    const QList<QJsonObject> objects = readObjectList(json, key);
    const JsonOrderIndex list = order.member(key);
    QList<Model> models;
    models.reserve(objects.size());
    for (qsizetype i = 0; i < objects.size(); ++i)
        models.append(Model::fromJson(objects.at(i), list.at(i)));
    return models;
}
// A list whose every element is a text; missing or null: empty.
QStringList readTextList(const QJsonObject &json, const QString &key);

// Reals in the cache form always carry a fraction part.
inline void writeReal(OrderedJsonObject &json, const QString &key, double value)
{
    json.insert(key, JsonDecimal::shortest(value));
}

// The models' lists in the cache form.
template <class Model> OrderedJsonArray writeList(const QList<Model> &models)
{
    OrderedJsonArray list;
    for (const Model &model : models)
        list.append(model.toJson());
    return list;
}

} // namespace kestrevan::stats_json
