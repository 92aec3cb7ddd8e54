/*
 * Reads the universal metrics from JSON and writes them back, keeping two open-ended metric maps
 * in the order they arrived. QJsonObject sorts its keys, so the arrival order comes from the
 * JsonOrderIndex that is passed down beside the values. Writing uses only what reading kept, so
 * entries dropped from a map do not return.
 */
#include "data/models/pga_detailed/universal_metrics.h"

#include "data/models/pga_detailed/pga_read_modes.h"

namespace kestrevan {

namespace {

// An empty map gives an empty object, so toJson writes both map keys even when nothing was read
// for them.
OrderedJsonObject metricMapJson(const UniversalMetrics::MetricMap &map)
{
    OrderedJsonObject json;
    for (const auto &[name, value] : map)
        json.insert(name, JsonDecimal::shortest(value));
    return json;
}

} // namespace

UniversalMetrics::MetricMap UniversalMetrics::parseDynamicMap(const QJsonValue &value,
                                                              const JsonOrderIndex &order)
{
    MetricMap map;
    if (!value.isObject())
        return map;
    const QJsonObject object = value.toObject();
    // With the arrival order b, metadata, a, c, the object {"b": 2, "metadata": {}, "a": 1.5, "c":
    // "3"} gives (b, 2), (a, 1.5): the text "3" is not converted.
    for (const QString &key : order.orderedKeys(object)) {
        const QJsonValue entry = object.value(key);
        if (key != u"metadata" && entry.isDouble())
            map.append({key, entry.toDouble()});
    }
    return map;
}

UniversalMetrics UniversalMetrics::fromJson(const QJsonObject &json, const JsonOrderIndex &order)
{
    const QString combat = QStringLiteral("combat_effectiveness");
    const QString economic = QStringLiteral("economic_efficiency");
    UniversalMetrics metrics;
    // The index of the member must go with the value of the same key, hence one string for both.
    metrics.combatEffectiveness = parseDynamicMap(json.value(combat), order.member(combat));
    metrics.economicEfficiency = parseDynamicMap(json.value(economic), order.member(economic));
    metrics.strategicDecisionMaking = pga::readReal(json, QStringLiteral("strategic_decision_making"));
    metrics.metadata = pga::readObject(json, QStringLiteral("metadata"));
    return metrics;
}

OrderedJsonObject UniversalMetrics::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("combat_effectiveness"), metricMapJson(combatEffectiveness));
    json.insert(QStringLiteral("economic_efficiency"), metricMapJson(economicEfficiency));
    json.insert(QStringLiteral("strategic_decision_making"), JsonDecimal::shortest(strategicDecisionMaking));
    json.insert(QStringLiteral("metadata"), metadata);
    return json;
}

} // namespace kestrevan
