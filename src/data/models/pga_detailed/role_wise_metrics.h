#pragma once

#include "core/utils/json_order_index.h"
#include "core/utils/ordered_json.h"
#include "data/models/pga_detailed/stat_meta_data.h"

#include <QJsonObject>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

namespace kestrevan {

// The scores of the role the player played ("role_wise_metrics"): one class for the three cores,
// one for soft support, one for hard support. The Scorecard walks the written form, so each
// class's key order and which absent keys it writes as null are part of its contract.
class RoleWiseMetrics {
public:
    virtual ~RoleWiseMetrics() = default;

    // The class the role text names (lower-cased, trimmed, spaces removed, then the position
    // aliases); the core class, with a console line, when it names none. The metrics classes
    // ignore "metadata". Throws JsonTypeError when a strictly read score has another type.
    static std::shared_ptr<const RoleWiseMetrics> fromJson(const QJsonObject &json, QStringView role);

    virtual OrderedJsonObject toJson() const = 0;
    // The same class holding the same values.
    virtual bool equals(const RoleWiseMetrics &other) const = 0;

    // Compares nothing; there for the subclasses' defaulted comparisons. Use equals.
    friend bool operator==(const RoleWiseMetrics &, const RoleWiseMetrics &) = default;

protected:
    RoleWiseMetrics() = default;
    RoleWiseMetrics(const RoleWiseMetrics &) = default;
    RoleWiseMetrics &operator=(const RoleWiseMetrics &) = default;

    template <typename Metrics> static bool sameMetrics(const Metrics &self, const RoleWiseMetrics &other)
    {
        const auto *same = dynamic_cast<const Metrics *>(&other);
        return same && *same == self;
    }
};

// A negative score as 0.0; anything else (zero and NaN too) unchanged, absent stays absent.
std::optional<double> _nonNegativeDouble(std::optional<double> value);

// The section: the role's metrics and the labels of its rows.
struct RoleWiseMetricsModel {
    std::shared_ptr<const RoleWiseMetrics> metrics; // never null
    std::optional<StatMetaData> metadata;           // "metadata"; absent when missing or null

    // The section of an analysis without one: the core metrics, all absent.
    RoleWiseMetricsModel();

    // Throws JsonTypeError when a score or "metadata" (not an object) has the wrong type.
    static RoleWiseMetricsModel fromJson(const QJsonObject &json, QStringView role,
                                         const JsonOrderIndex &order = {});
    // The metrics' members, then "metadata" when present.
    OrderedJsonObject toJson() const;

    friend bool operator==(const RoleWiseMetricsModel &a, const RoleWiseMetricsModel &b);
};

} // namespace kestrevan
