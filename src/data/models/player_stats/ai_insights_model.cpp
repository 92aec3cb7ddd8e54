/*
 * Reads and writes the coaching insights, using one table that ties each role's JSON key to its
 * member. Both directions loop over that table, so a role is handled the same way in each, and the
 * table's order is the order in which roles are written.
 */
#include "data/models/player_stats/ai_insights_model.h"

#include "data/models/player_stats/stats_read_rules.h"

#include <QJsonArray>

#include <array>

namespace kestrevan {

namespace {

// The pointer to member names a field without an object; each loop applies it to the model at
// hand.
struct InsightsRole {
    std::optional<RoleInsightsModel> AiInsightsModel::*member;
    const char *key;
};

// A new role needs a row here and a larger size. A size without its row would leave a null member
// pointer, which toJson would follow.
constexpr std::array<InsightsRole, 5> kInsightsRoles{{
    {&AiInsightsModel::carry, "carry"},
    {&AiInsightsModel::mid, "mid"},
    {&AiInsightsModel::offlane, "offlane"},
    {&AiInsightsModel::softSupport, "soft_support"},
    {&AiInsightsModel::hardSupport, "hard_support"},
}};

} // namespace

RoleInsightsModel RoleInsightsModel::fromJson(const QJsonObject &json, const JsonOrderIndex &)
{
    // The order index goes unused, since arrays keep their own order.
    return {stats_json::readTextList(json, QStringLiteral("strengths")),
            stats_json::readTextList(json, QStringLiteral("areas_to_improve"))};
}

OrderedJsonObject RoleInsightsModel::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("strengths"), QJsonArray::fromStringList(strengths));
    json.insert(QStringLiteral("areas_to_improve"), QJsonArray::fromStringList(areasToImprove));
    return json;
}

AiInsightsModel AiInsightsModel::fromJson(const QJsonObject &json, const JsonOrderIndex &order)
{
    AiInsightsModel model;
    model.performanceSummary = stats_json::readText(json, QStringLiteral("performance_summary"));
    for (const InsightsRole &role : kInsightsRoles) {
        const QString key = QString::fromLatin1(role.key);
        // An absent role is skipped and its member stays empty; an empty object {} still counts as
        // present.
        if (const std::optional<QJsonObject> insights = stats_json::readObject(json, key))
            model.*role.member = RoleInsightsModel::fromJson(*insights, order.member(key));
    }
    return model;
}

OrderedJsonObject AiInsightsModel::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("performance_summary"), performanceSummary);
    for (const InsightsRole &role : kInsightsRoles) {
        // The condition binds the member by reference and then tests whether it holds a value.
        if (const std::optional<RoleInsightsModel> &insights = this->*role.member)
            json.insert(QString::fromLatin1(role.key), insights->toJson());
    }
    return json;
}

} // namespace kestrevan
