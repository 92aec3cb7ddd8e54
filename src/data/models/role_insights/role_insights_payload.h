#pragma once

#include "core/utils/json_order_index.h"
#include "data/models/role_insights/role_insights_data.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrevan {

class OrderedJsonObject;

// The outcome of reading a role-insights payload: the data, or the format error that stopped it.
struct RoleInsightsParseResult {
    std::optional<RoleInsightsData> data; // none after a format error
    QString error;                        // why the payload was refused; empty with data

    bool ok() const { return data.has_value(); }
};

// Reads the role-insights part of the player-statistics reply: the statistics map
// ("stat_classification", "role_distribution", "overview_summary", "player_name", "rank_name") and
// the insights map ("ai_insights"). Stats reach the views in the order the payload sends them, so
// the reader takes the statistics map's JsonOrderIndex; without one, keys count in sorted order.
//
// Missing values take their defaults and a few stray shapes are skipped (a role entry, stat,
// hero or coaching point that is not an object). Any other value of the wrong JSON type refuses
// the whole payload: the result then holds the error, never an exception.
class RoleInsightsPayload {
public:
    RoleInsightsPayload() = delete;

    static RoleInsightsParseResult parse(const QJsonObject &statistics, const QJsonObject &insights,
                                         const JsonOrderIndex &statisticsOrder = {});
    // The maps as the profile assembles them, members in the order they were inserted.
    static RoleInsightsParseResult parse(const OrderedJsonObject &statistics, const OrderedJsonObject &insights);
};

} // namespace kestrevan
