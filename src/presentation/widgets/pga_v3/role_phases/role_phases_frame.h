#pragma once

#include "data/models/pga_detailed/pga_details_model.h"
#include "presentation/widgets/pga_v3/phase_shared/pga_v3_phase_shared.h"

#include <QString>

#include <array>
#include <functional>

// The frame every role phase view shares: the three phases in order, each the role's own block
// when the phase holds the role's statistics, else the empty card.
namespace kestrevan {

struct RolePhaseTitle {
    QString title;
    QString subtitle;
};

// "PHASE 1 · 0–10 MIN" / "Laning", "PHASE 2 · 10–30 MIN" / "Mid game", "PHASE 3 · 30+ MIN" /
// "Late game": the empty cards' texts, and the role blocks' titles.
const std::array<RolePhaseTitle, 3> &rolePhaseTitles();

// The blocks of one role; `late` also gets the match's duration in seconds.
template <typename Stats> struct RolePhaseBlocks {
    std::function<QWidget *(const Stats &)> laning;
    std::function<QWidget *(const Stats &)> mid;
    std::function<QWidget *(const Stats &, qint64 durationSeconds)> late;
};

// The phase's statistics when they are of the role's class.
template <typename Stats> const Stats *rolePhaseStats(const PhaseData &phase)
{
    if (phase.isEmpty || !phase.stats)
        return nullptr;
    return dynamic_cast<const Stats *>(phase.stats.get());
}

// Fills `column` with the three phases. A role block is followed by 14 px; the empty card keeps
// its own 14 px below itself, so blocks are 14 px apart either way and nothing follows the last.
template <typename Stats>
void buildRolePhases(PhaseColumn &column, const PGADetailsModel &model, const RolePhaseBlocks<Stats> &blocks)
{
    constexpr double kBlockGap = 14;
    const std::array<const PhaseData *, 3> phases{&model.phaseWiseStats.phase010, &model.phaseWiseStats.phase1030,
                                                  &model.phaseWiseStats.phase30Plus};
    double gap = 0;
    for (std::size_t i = 0; i < phases.size(); ++i) {
        const Stats *stats = rolePhaseStats<Stats>(*phases[i]);
        if (!stats) {
            column.add(new PhaseEmpty(rolePhaseTitles()[i].title, rolePhaseTitles()[i].subtitle), gap);
            gap = 0;
            continue;
        }
        QWidget *block = i == 0   ? blocks.laning(*stats)
                         : i == 1 ? blocks.mid(*stats)
                                  : blocks.late(*stats, model.generalMatchInfo.durationSeconds);
        column.add(block, gap);
        gap = kBlockGap;
    }
}

} // namespace kestrevan
