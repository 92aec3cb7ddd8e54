/*
 * Converts the vision counts between JSON and DetectionVision by looping over one table of keys
 * and members, which both directions share.
 */
#include "data/models/pga_detailed/detection_vision.h"

#include "data/models/pga_detailed/pga_read_modes.h"

namespace kestrevan {

namespace {

struct VisionField {
    QLatin1StringView key;
    qint64 DetectionVision::*member;
};

// The row order is the order of the written keys. A count added to the struct also needs a row
// here, or it stays 0 on reading and is missing from the output.
constexpr VisionField kVisionFields[] = {
    {QLatin1StringView("dust_purchased"), &DetectionVision::dustPurchased},
    {QLatin1StringView("gem_purchased"), &DetectionVision::gemPurchased},
    {QLatin1StringView("obs_dewarded"), &DetectionVision::obsDewarded},
    {QLatin1StringView("smoke_usage"), &DetectionVision::smokeUsage},
    {QLatin1StringView("total_obs_placed"), &DetectionVision::totalObsPlaced},
    {QLatin1StringView("total_sen_placed"), &DetectionVision::totalSenPlaced},
};

} // namespace

DetectionVision DetectionVision::fromJson(const QJsonObject &json)
{
    DetectionVision vision;
    for (const VisionField &field : kVisionFields)
        vision.*field.member = pga::readInt(json, field.key);
    return vision;
}

OrderedJsonObject DetectionVision::toJson() const
{
    OrderedJsonObject json;
    // Each count is written, zeros included, so the key set does not depend on the data.
    for (const VisionField &field : kVisionFields)
        json.insert(field.key, this->*field.member);
    return json;
}

} // namespace kestrevan
