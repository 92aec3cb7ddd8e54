/*
 * Reads and writes the position of a history page. Each field falls back on its own, so one
 * unreadable value leaves the others as sent.
 */
#include "data/models/game_analysis/game_analysis_pagination_model.h"

#include "core/utils/json_readers.h"

namespace kestrevan {

GameAnalysisPaginationModel GameAnalysisPaginationModel::fromJson(const QJsonObject &json)
{
    GameAnalysisPaginationModel pagination;
    pagination.hasMore = asBool(json.value(QStringLiteral("has_more"))).value_or(false);
    // An unreadable or missing limit becomes 20, the same value a default-constructed page has,
    // and not 0 as for the offset and total.
    pagination.limit = asInt(json.value(QStringLiteral("limit"))).value_or(kDefaultLimit);
    pagination.offset = asInt(json.value(QStringLiteral("offset"))).value_or(0);
    pagination.total = asInt(json.value(QStringLiteral("total"))).value_or(0);
    return pagination;
}

OrderedJsonObject GameAnalysisPaginationModel::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("has_more"), hasMore);
    json.insert(QStringLiteral("limit"), limit);
    json.insert(QStringLiteral("offset"), offset);
    json.insert(QStringLiteral("total"), total);
    return json;
}

} // namespace kestrevan
