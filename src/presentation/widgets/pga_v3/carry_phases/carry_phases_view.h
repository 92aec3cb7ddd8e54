#pragma once

#include "data/models/pga_detailed/carry_phase_stats.h"
#include "data/models/pga_detailed/pga_details_model.h"
#include "presentation/widgets/pga_v3/phase_shared/pga_v3_phase_shared.h"

namespace kestrevan {

// The carry's phase-wise breakdown of one match: laning (lane verdict, farm at 10), mid game
// (net-worth race, farm and fights, death situation) and late game (teamfight verdict, objective
// focus, buyback timeline, post-Aegis comparison). Built once from the analysis; a phase that does
// not hold carry statistics shows as empty.
class CarryPhasesView : public PhaseColumn {
    Q_OBJECT

public:
    static constexpr qint64 kLateStart = 1800;

    explicit CarryPhasesView(const PGADetailsModel &model, QWidget *parent = nullptr);

    static PhaseV3Shell *laning(const CarryPhaseStats &stats);
    static PhaseV3Shell *mid(const CarryPhaseStats &stats);
    static PhaseV3Shell *late(const CarryPhaseStats &stats, qint64 durationSeconds);

    // Where the late buyback timeline ends: the duration when known; else the last death + 60 s,
    // at least 1860; 3600 without deaths.
    static qint64 timelineEnd(qint64 durationSeconds, const QList<DeathLog> &deaths);
    // Whether the late block shows the post-Aegis comparison for this "post_aegis_objective".
    static bool showsPostAegis(const QJsonObject &postAegis);
};

} // namespace kestrevan
