#pragma once

#include "data/models/pga_detailed/hard_support_phase_stats.h"
#include "data/models/pga_detailed/pga_details_model.h"
#include "presentation/widgets/pga_v3/phase_shared/pga_v3_phase_shared.h"

#include <QJsonArray>

#include <optional>

namespace kestrevan {

// The hard support's phase-wise breakdown of one match: protect and deny in lane, the teamfight
// backbone in the mid game, and keeping the cores alive late. Made of the shared blocks only. A
// phase without hard-support statistics shows as empty.
class HardSupportPhasesView : public PhaseColumn {
    Q_OBJECT

public:
    explicit HardSupportPhasesView(const PGADetailsModel &model, QWidget *parent = nullptr);

    static PhaseV3Shell *laning(const HardSupportPhaseStats &stats);
    static PhaseV3Shell *mid(const HardSupportPhaseStats &stats);
    static PhaseV3Shell *late(const HardSupportPhaseStats &stats, qint64 durationSeconds);

    // The Shrines of Wisdom taken in a phase: how many, and when in the note.
    static PhaseChip shrinesChip(const QJsonArray &times);
    // The phase's last hits.
    static PhaseChip lastHitsChip(std::optional<qint64> lastHits);
    // The camps stacked in the mid game: good from two.
    static PhaseChip campsChip(std::optional<qint64> camps);
};

} // namespace kestrevan
