#pragma once

#include "core/utils/json_order_index.h"
#include "core/utils/ordered_json.h"
#include "core/utils/raw_json_value.h"

#include <QJsonObject>

namespace kestrevan {

// The product score figures of the profile.
struct KestrevanMetricsModel {
    double avgKestrevanScore = 0;
    double lastKestrevanScore = 0;
    // As sent; missing or null is the integer 0.
    RawJsonValue kestrevanImprovementPercentage = RawJsonValue::of(QJsonValue(qint64(0)));
    bool hidden = false; // asBool; missing or unreadable: false

    static KestrevanMetricsModel fromJson(const QJsonObject &json, const JsonOrderIndex &order = {});
    OrderedJsonObject toJson() const;

    friend bool operator==(const KestrevanMetricsModel &, const KestrevanMetricsModel &) = default;
};

} // namespace kestrevan
