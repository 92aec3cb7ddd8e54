#pragma once

#include "data/models/pga_detailed/pga_details_model.h"
#include "data/models/pga_detailed/soft_support_phase_stats.h"
#include "presentation/widgets/pga_v3/phase_shared/pga_v3_phase_shared.h"

#include <optional>

namespace kestrevan {

// The soft support's phase-wise breakdown of one match: setup and pressure in lane, tempo and
// impact in the mid game, and closing presence late. A phase without soft-support statistics
// shows as empty.
class SoftSupportPhasesView : public PhaseColumn {
    Q_OBJECT

public:
    static constexpr double kSavesRowGap = 16;
    static constexpr double kSavesCaptionGap = 4;
    static constexpr double kPillSpacing = 6;
    // The kill-participation card's row labels are set lighter than the mid view's.
    static constexpr int kKpLabelWeight = 500;

    explicit SoftSupportPhasesView(const PGADetailsModel &model, QWidget *parent = nullptr);

    static PhaseV3Shell *laning(const SoftSupportPhaseStats &stats);
    static PhaseV3Shell *mid(const SoftSupportPhaseStats &stats);
    static PhaseV3Shell *late(const SoftSupportPhaseStats &stats, qint64 durationSeconds);

    // The wisdom runes of a phase: the count, the times in the note.
    static PhaseChip wisdomChip(const std::optional<WisdomRunesSecured> &runes);
    // The smokes used; the mid game wants two for a good mark, laning one.
    static PhaseChip smokesChip(qint64 smokes, bool midGame);
    // "Saves & Utility": the saves landed and a pill per save item bought. Keys "saves-count",
    // "saves-none" and "saves-pill-<i>".
    static PhaseSubBlock *savesBlock(const SaveItemsOnAllies &saves);
    // The pill text of a bought item: its name, or its internal name, and the time when above 0.
    static QString savePillText(const SaveItemPurchased &item);
};

} // namespace kestrevan
