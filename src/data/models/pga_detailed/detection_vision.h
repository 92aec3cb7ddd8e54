#pragma once

#include "core/utils/ordered_json.h"

#include <QJsonObject>

namespace kestrevan {

// The vision purchases of an analysis ("detection_vision").
struct DetectionVision {
    qint64 dustPurchased = 0;
    qint64 gemPurchased = 0;
    qint64 obsDewarded = 0;
    qint64 smokeUsage = 0;
    qint64 totalObsPlaced = 0;
    qint64 totalSenPlaced = 0;

    // Throws JsonTypeError when a present count is not a number.
    static DetectionVision fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;

    friend bool operator==(const DetectionVision &, const DetectionVision &) = default;
};

} // namespace kestrevan
