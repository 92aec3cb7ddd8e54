#pragma once

#include "data/models/pga_detailed/buyback_readiness.h"
#include "data/models/pga_detailed/level_at_ten.h"
#include "data/models/pga_detailed/pga_details_model.h"
#include "presentation/widgets/pga_v3/phase_shared/pga_v3_phase_shared.h"

#include <QJsonArray>
#include <QList>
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

// The late game's buyback timeline runs from here to the match's end, or to the fallback end
// when the duration is unknown.
inline constexpr qint64 kRolePhaseLateStart = 1800;
inline constexpr qint64 kRolePhaseLateFallbackEnd = 3600;

// The card of phase `phase` (0, 1 or 2) with its title, `subtitle` and `blocks` 12 px apart.
PhaseV3Shell *rolePhaseShell(int phase, const QString &subtitle, const QList<QWidget *> &blocks);

// The lane verdict's tone for a lower-cased "lane_result": up for "won", down for "lost", no trimming.
PhaseTone laneResultTone(const QString &result);
// "Lane Result": the lower-cased result upper-cased again ("—" when absent or empty) in its tone,
// over `stats`.
PhaseVerdictCard *laneResultCard(const std::optional<QString> &laneResult, const QList<PhaseVerdictStat> &stats);

class PhaseLevelBlock;

// "Level @ 10 min" of the laning phase; without values when the level is unknown.
PhaseLevelBlock *levelAtTenBlock(const std::optional<LevelAtTen> &level);

// "Buyback Readiness" with the late game's deaths on the timeline and the legend; none without
// deaths. The timeline ends at `durationSeconds`, or at the fallback end when it is 0 or less.
PhaseSubBlock *roleBuybackBlock(const std::optional<BuybackReadiness> &readiness, qint64 durationSeconds);

// Times of match seconds as "m:ss", joined with " · "; an element that is not a number is left
// out. None when nothing is left.
std::optional<QString> rolePhaseTimesNote(const QJsonArray &times);

// A count chip's look: muted below 1, else flat.
PhaseChipVariant rolePhaseCountVariant(qint64 count);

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
