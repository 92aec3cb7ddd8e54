/*
 * Reads and writes the score figures of the profile. The two scores become doubles, while the
 * improvement percentage is carried as a raw value so that it can be written as it was sent.
 */
#include "data/models/player_stats/kestrevan_metrics_model.h"

#include "core/utils/json_readers.h"
#include "data/models/player_stats/stats_read_rules.h"

namespace kestrevan {

KestrevanMetricsModel KestrevanMetricsModel::fromJson(const QJsonObject &json, const JsonOrderIndex &order)
{
    KestrevanMetricsModel model;
    model.avgKestrevanScore = stats_json::readReal(json, QStringLiteral("avg_kestrevan_score"));
    model.lastKestrevanScore = stats_json::readReal(json, QStringLiteral("last_kestrevan_score"));
    const RawJsonValue improvement =
        RawJsonValue::member(json, QStringLiteral("kestrevan_improvement_percentage"), order);
    // Assigned only when there is a value; otherwise the member's default, the integer 0, stays
    // and is what toJson writes.
    if (!improvement.isNone())
        model.kestrevanImprovementPercentage = improvement;
    // An unreadable flag counts as not hidden, so the fallback shows the figures.
    model.hidden = asBool(json.value(QStringLiteral("hidden"))).value_or(false);
    return model;
}

OrderedJsonObject KestrevanMetricsModel::toJson() const
{
    OrderedJsonObject json;
    stats_json::writeReal(json, QStringLiteral("avg_kestrevan_score"), avgKestrevanScore);
    stats_json::writeReal(json, QStringLiteral("last_kestrevan_score"), lastKestrevanScore);
    kestrevanImprovementPercentage.writeTo(json, QStringLiteral("kestrevan_improvement_percentage"));
    json.insert(QStringLiteral("hidden"), hidden);
    return json;
}

} // namespace kestrevan
