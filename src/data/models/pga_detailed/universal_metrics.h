#pragma once

#include "core/utils/json_order_index.h"
#include "core/utils/ordered_json.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

namespace kestrevan {

// The universal metrics of an analysis ("universal_metrics").
struct UniversalMetrics {
    // Metric name to value, in the order the server sent them.
    using MetricMap = QList<QPair<QString, double>>;

    MetricMap combatEffectiveness;
    MetricMap economicEfficiency;
    double strategicDecisionMaking = 0;
    // Descriptions and tool tips by metric path, as received.
    QJsonObject metadata;

    // The numeric entries of an object except "metadata", in the object's order (from `order`);
    // every other entry is dropped, and a value that is not an object gives an empty map.
    static MetricMap parseDynamicMap(const QJsonValue &value, const JsonOrderIndex &order);

    // Throws JsonTypeError when "strategic_decision_making" is present and not a number, or
    // "metadata" present and not an object. The maps never fail.
    static UniversalMetrics fromJson(const QJsonObject &json, const JsonOrderIndex &order = {});
    OrderedJsonObject toJson() const;

    friend bool operator==(const UniversalMetrics &, const UniversalMetrics &) = default;
};

} // namespace kestrevan
