#pragma once

#include "core/utils/json_order_index.h"
#include "core/utils/ordered_json.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrevan {

// The coaching insights for one role.
struct RoleInsightsModel {
    QStringList strengths;
    QStringList areasToImprove;

    // Throws JsonTypeError when a list is not a list of texts.
    static RoleInsightsModel fromJson(const QJsonObject &json, const JsonOrderIndex &order = {});
    OrderedJsonObject toJson() const;

    friend bool operator==(const RoleInsightsModel &, const RoleInsightsModel &) = default;
};

// The coaching insights of the profile ("ai_insights"): a summary and the insights per role.
struct AiInsightsModel {
    QString performanceSummary;
    std::optional<RoleInsightsModel> carry;
    std::optional<RoleInsightsModel> mid;
    std::optional<RoleInsightsModel> offlane;
    std::optional<RoleInsightsModel> softSupport;
    std::optional<RoleInsightsModel> hardSupport;

    // A role missing or null is absent; a role that is not an object, or a summary that is not a
    // text, throws JsonTypeError.
    static AiInsightsModel fromJson(const QJsonObject &json, const JsonOrderIndex &order = {});
    // The summary always, each role only when present.
    OrderedJsonObject toJson() const;

    friend bool operator==(const AiInsightsModel &, const AiInsightsModel &) = default;
};

} // namespace kestrevan
