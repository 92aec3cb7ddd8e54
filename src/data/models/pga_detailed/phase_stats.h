#pragma once

#include "core/utils/ordered_json.h"
#include "data/models/pga_detailed/match_phase.h"

#include <QJsonObject>
#include <QStringView>

#include <memory>

namespace kestrevan {

// The statistics of one phase for the role the player played. Each role has its own subclass;
// an instance is built once when the analysis is read and never changed.
class PhaseStats {
public:
    virtual ~PhaseStats() = default;

    // The class of the role that `position` names through the position aliases (carry when it
    // names none), read from the phase object. Throws JsonTypeError when a statistic has another
    // JSON type than its own.
    static std::shared_ptr<const PhaseStats> fromJson(const QJsonObject &json, QStringView position,
                                                      MatchPhase phase);

    // The phase's JSON object as kept in the cache; `phase` decides which phase-bound fields are
    // written.
    virtual OrderedJsonObject toJson(MatchPhase phase) const = 0;
    // The same role class holding the same values.
    virtual bool equals(const PhaseStats &other) const = 0;

    // Compares nothing: it is there for the role classes' defaulted comparisons (it cannot be
    // protected for them). Compare two PhaseStats through equals.
    friend bool operator==(const PhaseStats &, const PhaseStats &) = default;

protected:
    PhaseStats() = default;
    PhaseStats(const PhaseStats &) = default;
    PhaseStats &operator=(const PhaseStats &) = default;

    // What a role class's equals does: `self` equals `other` when `other` is a Stats too.
    template <typename Stats> static bool sameStats(const Stats &self, const PhaseStats &other)
    {
        const auto *same = dynamic_cast<const Stats *>(&other);
        return same && *same == self;
    }
};

} // namespace kestrevan
