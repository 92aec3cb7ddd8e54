/*
 * Chooses the statistics class that fits the player's role, lets that class parse the phase
 * object, and hands the result back as a shared pointer to const, so holders can share one
 * instance.
 */
#include "data/models/pga_detailed/phase_stats.h"

#include "core/utils/pga_v3_format.h"
#include "data/models/pga_detailed/carry_phase_stats.h"
#include "data/models/pga_detailed/hard_support_phase_stats.h"
#include "data/models/pga_detailed/mid_phase_stats.h"
#include "data/models/pga_detailed/offlane_phase_stats.h"
#include "data/models/pga_detailed/soft_support_phase_stats.h"

namespace kestrevan {

std::shared_ptr<const PhaseStats> PhaseStats::fromJson(const QJsonObject &json, QStringView position,
                                                       MatchPhase phase)
{
    // The same lookup picks the role's phase view, so the stats always fit the view.
    switch (PgaV3Format::role(position)) {
    // Leaves the switch for the return below it, which also serves any role value without a case
    // of its own.
    case CoachRole::carry:
        break;
    case CoachRole::mid:
        // Unlike the other roles, mid is not given the phase, so its reader works from the JSON
        // alone.
        return std::make_shared<const MidPhaseStats>(MidPhaseStats::fromJson(json));
    case CoachRole::offlane:
        return std::make_shared<const OfflanePhaseStats>(OfflanePhaseStats::fromJson(json, phase));
    case CoachRole::softSupport:
        return std::make_shared<const SoftSupportPhaseStats>(SoftSupportPhaseStats::fromJson(json, phase));
    case CoachRole::hardSupport:
        return std::make_shared<const HardSupportPhaseStats>(HardSupportPhaseStats::fromJson(json, phase));
    }
    return std::make_shared<const CarryPhaseStats>(CarryPhaseStats::fromJson(json, phase));
}

} // namespace kestrevan
