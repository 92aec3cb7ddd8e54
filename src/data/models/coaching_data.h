#pragma once

#include "core/utils/ordered_json.h"

#include <QJsonObject>
#include <QStringList>

namespace kestrevan {

// Heroes to try instead at lower ranks, and heroes to avoid.
struct PasollData {
    QStringList lowRankAlternates;
    QStringList heroesToAvoid;

    bool isEmpty() const { return lowRankAlternates.isEmpty() && heroesToAvoid.isEmpty(); }

    // "low_rank_alternates" and "heroes_to_avoid": lists or absent (empty); every element is
    // taken in its text form. A value that is not a list throws JsonTypeError.
    static PasollData fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;

    friend bool operator==(const PasollData &, const PasollData &) = default;
};

// The coaching block of the meta-hero data. No view reads it: it is cached and written back with
// the meta model.
struct CoachingData {
    PasollData pasoll;

    bool isEmpty() const { return pasoll.isEmpty(); }

    // Reads "pasoll", an object or absent (both lists empty); any other value throws JsonTypeError.
    static CoachingData fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;

    friend bool operator==(const CoachingData &, const CoachingData &) = default;
};

} // namespace kestrevan
