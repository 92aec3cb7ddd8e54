#pragma once

#include "data/models/pga_detailed/offlane_phase_stats.h"
#include "data/models/pga_detailed/pga_details_model.h"
#include "presentation/widgets/pga_v3/phase_shared/pga_v3_phase_shared.h"

namespace kestrevan {

// The offlaner's phase-wise breakdown of one match: contesting the carry in lane, frontline and
// control in the mid game, and the late game as frontline anchor. A phase without offlane
// statistics shows as empty.
class OfflanePhasesView : public PhaseColumn {
    Q_OBJECT

public:
    explicit OfflanePhasesView(const PGADetailsModel &model, QWidget *parent = nullptr);

    static PhaseV3Shell *laning(const OfflanePhaseStats &stats);
    static PhaseV3Shell *mid(const OfflanePhaseStats &stats);
    static PhaseV3Shell *late(const OfflanePhaseStats &stats, qint64 durationSeconds);
};

} // namespace kestrevan
