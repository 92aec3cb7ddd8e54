#pragma once

#include "data/models/pga_detailed/mid_phase_stats.h"
#include "data/models/pga_detailed/pga_details_model.h"
#include "presentation/widgets/pga_v3/phase_shared/pga_v3_phase_shared.h"

namespace kestrevan {

// The mid's phase-wise breakdown of one match: the 1v1 duel, tempo and damage in the mid game,
// and the late game as primary damage dealer. A phase without mid statistics shows as empty.
class MidPhasesView : public PhaseColumn {
    Q_OBJECT

public:
    explicit MidPhasesView(const PGADetailsModel &model, QWidget *parent = nullptr);

    static PhaseV3Shell *laning(const MidPhaseStats &stats);
    static PhaseV3Shell *mid(const MidPhaseStats &stats);
    static PhaseV3Shell *late(const MidPhaseStats &stats, qint64 durationSeconds);
};

} // namespace kestrevan
