#pragma once

#include "core/utils/ordered_json.h"

#include <QJsonObject>
#include <QStringList>

namespace kestrevan {

// The coaching block of the meta-hero data: heroes to try instead at lower ranks, and to avoid.
struct CoachingData {
    QStringList lowRankAlternates;
    QStringList heroesToAvoid;

    bool isEmpty() const { return lowRankAlternates.isEmpty() && heroesToAvoid.isEmpty(); }

    // Reads "pasoll": {"low_rank_alternates": [...], "heroes_to_avoid": [...]}. Missing lists are
    // empty; a value of the wrong type throws JsonTypeError.
    static CoachingData fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;

    friend bool operator==(const CoachingData &, const CoachingData &) = default;
};

} // namespace kestrevan
