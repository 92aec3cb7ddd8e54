/*
 * Turns the free-text role of a player into the score class that fits it and wraps the result
 * together with the labels of its rows. Role text is normalized first and then looked up as an
 * alias; the two supports have a class each, and all other outcomes end in the core class. The
 * section model hands the same JSON object to the metrics reader and to the label reader, and
 * writes the metrics' members before "metadata". Because the metrics sit behind a base-class
 * pointer, comparing two sections goes through the virtual equals.
 */
#include "data/models/pga_detailed/role_wise_metrics.h"

#include "core/utils/pga_v3_format.h"
#include "core/utils/secret_redactor.h"
#include "data/models/pga_detailed/core_role_metrics.h"
#include "data/models/pga_detailed/support_role_metrics.h"
#include "data/models/strict_json.h"

#include <QDebug>

namespace kestrevan {

namespace {

const QString kRoleMetadataKey = QStringLiteral("metadata");

// An unknown role still gets the core scores, which every role has; the line says which text
// missed so a new backend spelling is easy to spot.
void _handleFallback(const QString &normalized)
{
    const QString line = QStringLiteral("[PGA] DEBUG RoleWiseMetrics: Role '") + normalized
        + QStringLiteral("' did not match any. Defaulting to CoreRoleMetrics.");
    qDebug().noquote() << SecretRedactor::redact(line);
}

} // namespace

std::optional<double> _nonNegativeDouble(std::optional<double> value)
{
    if (value && *value < 0)
        return 0.0;
    return value;
}

std::shared_ptr<const RoleWiseMetrics> RoleWiseMetrics::fromJson(const QJsonObject &json, QStringView role)
{
    // Without spaces every alias still names its role ("pos 4" is also "pos4"), and "Soft  Support"
    // matches too.
    const QString normalized = role.toString().toLower().trimmed().remove(u' ');
    const std::optional<CoachRole> matched = PgaV3Format::roleForAlias(normalized);
    if (!matched)
        _handleFallback(normalized);
    // An unmatched role is treated as carry, so it takes the same way out as the three core roles,
    // to the return below the switch. There is no default label, so a compiler with switch
    // warnings on can point out a newly added CoachRole that has no case here.
    switch (matched.value_or(CoachRole::carry)) {
    case CoachRole::softSupport:
        return std::make_shared<const SoftSupportRoleMetrics>(SoftSupportRoleMetrics::fromJson(json));
    case CoachRole::hardSupport:
        return std::make_shared<const HardSupportRoleMetrics>(HardSupportRoleMetrics::fromJson(json));
    case CoachRole::carry:
    case CoachRole::mid:
    case CoachRole::offlane:
        break;
    }
    return std::make_shared<const CoreRoleMetrics>(CoreRoleMetrics::fromJson(json));
}

// Starts with an empty core object instead of a null pointer, because toJson calls through metrics
// without checking it.
RoleWiseMetricsModel::RoleWiseMetricsModel() : metrics(std::make_shared<const CoreRoleMetrics>()) {}

RoleWiseMetricsModel RoleWiseMetricsModel::fromJson(const QJsonObject &json, QStringView role,
                                                    const JsonOrderIndex &order)
{
    RoleWiseMetricsModel model;
    model.metrics = RoleWiseMetrics::fromJson(json, role);
    if (const std::optional<QJsonObject> metadata = strict::optionalObject(json, kRoleMetadataKey))
        model.metadata = StatMetaData::fromJson(*metadata, order.member(kRoleMetadataKey));
    return model;
}

OrderedJsonObject RoleWiseMetricsModel::toJson() const
{
    OrderedJsonObject json = metrics->toJson();
    if (metadata)
        json.insert(kRoleMetadataKey, metadata->toJson());
    return json;
}

bool operator==(const RoleWiseMetricsModel &a, const RoleWiseMetricsModel &b)
{
    // Equal pointers settle it without a deep comparison and make two null pointers equal; the
    // null checks then keep equals from being called through a null pointer on either side.
    const bool sameMetrics = a.metrics == b.metrics || (a.metrics && b.metrics && a.metrics->equals(*b.metrics));
    return sameMetrics && a.metadata == b.metadata;
}

} // namespace kestrevan
