#pragma once

#include "core/utils/json_order_index.h"
#include "core/utils/ordered_json.h"
#include "data/models/pga_detailed/match_phase.h"
#include "data/models/pga_detailed/phase_stats.h"
#include "data/models/pga_detailed/stat_meta_data.h"

#include <QJsonObject>
#include <QStringView>

#include <memory>
#include <optional>

namespace kestrevan {

// One phase of the player's statistics: the role's stats with their labels, or nothing when the
// match ended before the phase (or the backend marked it so).
struct PhaseData {
    bool isEmpty = true;
    std::shared_ptr<const PhaseStats> stats; // null exactly when isEmpty
    std::optional<StatMetaData> metadata;    // "metadata"; never set on an empty phase

    // The one empty phase every empty marker reads as.
    static const PhaseData &empty();

    // Empty for {} and for an object with "Empty", with "error", or whose "hero_damage_dealt"
    // holds "Empty"; otherwise the stats of the role `position` names. Throws JsonTypeError when
    // a statistic or the metadata has the wrong type.
    static PhaseData fromJson(const QJsonObject &json, QStringView position, MatchPhase phase,
                              const JsonOrderIndex &order = {});
    // An empty phase as {"Empty": "Match ended before this phase"}; otherwise the stats' members
    // for `phase`, then "metadata" when set.
    OrderedJsonObject toJson(MatchPhase phase) const;

    friend bool operator==(const PhaseData &a, const PhaseData &b);
};

// The player's statistics in the three phases of the match ("phase_wise_stats").
struct PhaseWiseStatsModel {
    PhaseData phase010 = PhaseData::empty();
    PhaseData phase1030 = PhaseData::empty();
    PhaseData phase30Plus = PhaseData::empty();

    const PhaseData &phase(MatchPhase phase) const;

    // A phase that is not an object is empty. The last phase comes from "30+_min", or from
    // "30_plus_min" when that is absent or null. `position` picks the role's stats class.
    static PhaseWiseStatsModel fromJson(const QJsonObject &json, QStringView position,
                                        const JsonOrderIndex &order = {});
    // The three phases under "0-10_min", "10-30_min" and "30+_min".
    OrderedJsonObject toJson() const;

    friend bool operator==(const PhaseWiseStatsModel &, const PhaseWiseStatsModel &) = default;
};

} // namespace kestrevan
