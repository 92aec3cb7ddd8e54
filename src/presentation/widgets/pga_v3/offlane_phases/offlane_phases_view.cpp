/*
 * Builds the cards of the offlane breakdown for the three phases of a match. The constructor hands
 * three static builders to `buildRolePhases`; each builder takes one phase's `OfflanePhaseStats`,
 * makes its blocks and wraps them with `rolePhaseShell` under index 0, 1 or 2. The builders keep
 * no state, so what they show follows from their arguments. Where a card needs a plain number a
 * missing figure becomes 0, while the crowd control and damage blocks receive the optional itself,
 * so that they can show their own line for missing data.
 */
#include "presentation/widgets/pga_v3/offlane_phases/offlane_phases_view.h"

#include "presentation/widgets/pga_v3/mid_phases/mid_phase_blocks.h"
#include "presentation/widgets/pga_v3/offlane_phases/offlane_phase_blocks.h"
#include "presentation/widgets/pga_v3/phase_gauges/phase_gauges.h"
#include "presentation/widgets/pga_v3/phase_stat_cards/phase_stat_cards.h"
#include "presentation/widgets/pga_v3/role_phases/role_phases_frame.h"

namespace kestrevan {

OfflanePhasesView::OfflanePhasesView(const PGADetailsModel &model, QWidget *parent) : PhaseColumn(parent)
{
    // The builders stand in phase order, matching the shell indexes 0, 1 and 2 used below. `late`
    // also takes the match duration, so its signature differs from the other two.
    buildRolePhases<OfflanePhaseStats>(*this, model,
                                       {&OfflanePhasesView::laning, &OfflanePhasesView::mid, &OfflanePhasesView::late});
}

PhaseV3Shell *OfflanePhasesView::laning(const OfflanePhaseStats &stats)
{
    // An unrecorded figure reads the same as a real 0 here.
    auto *verdict = laneResultCard(stats.laneResult,
                                   {{QStringLiteral("LH @10"), QString::number(stats.lastHitsAt10.value_or(0))},
                                    {QStringLiteral("DN @10"), QString::number(stats.deniesAt10.value_or(0))},
                                    {QStringLiteral("Hero Dmg"), fmtN(stats.heroDamage010.value_or(0))}});
    auto *levelBlock = levelAtTenBlock(stats.levelAt10);
    QList<QWidget *> blocks{new PhaseRow2Hero(verdict, levelBlock)};
    // One known enemy figure is enough to show the comparison, and the other then enters as 0. The
    // test is for presence, not value: a recorded 0 still brings the card up, and the card is left
    // out when neither figure exists.
    if (stats.enemyCarryCsAt10 || stats.enemyCarryNwAt10)
        blocks.append(new OfflaneCarrySuppression(stats.lastHitsAt10.value_or(0), stats.networth010.value_or(0),
                                                  stats.enemyCarryCsAt10.value_or(0),
                                                  stats.enemyCarryNwAt10.value_or(0)));
    blocks.append(new PhaseKdaCard(QStringLiteral("Early Fights"), stats.killsAt10.value_or(0),
                                   stats.deathsAt10.value_or(0), stats.assists010.value_or(0)));
    return rolePhaseShell(0, QStringLiteral("Laning · Contest the carry"), blocks);
}

PhaseV3Shell *OfflanePhasesView::mid(const OfflanePhaseStats &stats)
{
    // Participation is passed on as it is, unknown or not, while the three counts fall back to 0.
    auto *kp = new MidKpCard(stats.killParticipation, stats.kills1030.value_or(0), stats.deaths1030.value_or(0),
                             stats.assists1030.value_or(0));
    auto *tf = new PhaseTfCard(QStringLiteral("Teamfight Presence"), stats.teamfightParticipation1030,
                               QStringLiteral("Fights attended"));
    // The optional is not unwrapped: without a value the block has a line of its own to show
    // instead of a bar.
    auto *cc = new PhaseSubBlock(QStringLiteral("Crowd Control Applied"), new OfflaneCcBlock(stats.ccDurationDealt1030));
    auto *absorption = new PhaseSubBlock(QStringLiteral("Frontline Absorption"),
                                         new OfflaneDamageTaken(stats.damageTaken1030, stats.heroDamage1030));
    const qint64 lastHits = stats.lastHits1030.value_or(0);
    const qint64 networth = stats.networth1030.value_or(0);
    const qint64 towers = stats.towerDamage1030.value_or(0);
    // Tower damage counts as good above 500, so 501 is good while 500 and 0 are both flat. The
    // other two chips leave the choice to `rolePhaseCountVariant`.
    auto *farm = new PhaseSubBlock(
        QStringLiteral("Pressure & Farm"),
        new PhaseChipRow(
            {{QString::number(lastHits), QStringLiteral("Last Hits"), std::nullopt, rolePhaseCountVariant(lastHits)},
             {fmtN(networth), QStringLiteral("Net Worth"), std::nullopt, rolePhaseCountVariant(networth)},
             {fmtN(towers), QStringLiteral("Tower Damage"), std::nullopt,
              towers > 500 ? PhaseChipVariant::good : PhaseChipVariant::flat}}));
    return rolePhaseShell(1, QStringLiteral("Mid game · Frontline & control"),
                          {new PhaseRow2Hero(kp, tf), new PhaseRow2Even(cc, absorption), farm});
}

PhaseV3Shell *OfflanePhasesView::late(const OfflanePhaseStats &stats, qint64 durationSeconds)
{
    auto *absorption = new PhaseSubBlock(QStringLiteral("Late Frontline Absorption"),
                                         new OfflaneDamageTaken(stats.damageTaken30Plus, stats.heroDamage30Plus));
    auto *fights = new PhaseKdaCard(QStringLiteral("Fight Impact"), stats.kills30Plus.value_or(0),
                                    stats.deaths30Plus.value_or(0), stats.assists30Plus.value_or(0));
    auto *cc = new PhaseSubBlock(QStringLiteral("Late-Game CC Applied"), new OfflaneCcBlock(stats.ccDurationDealt30Plus));
    const qint64 towers = stats.towerDamage30Plus.value_or(0);
    const qint64 lastHits = stats.lastHits30Plus.value_or(0);
    // Tested from the highest limit down: 3001 is good, 3000 and 1 are flat, and 0 or a missing
    // figure is muted. The mid game chip has no muted step.
    const PhaseChipVariant towerVariant = towers > 3000 ? PhaseChipVariant::good
                                          : towers >= 1 ? PhaseChipVariant::flat
                                                        : PhaseChipVariant::muted;
    auto *objectives = new PhaseSubBlock(
        QStringLiteral("Objective Pressure"),
        new PhaseChipRow(
            {{fmtN(towers), QStringLiteral("Tower Damage"), std::nullopt, towerVariant},
             {QString::number(lastHits), QStringLiteral("Last Hits"), std::nullopt, rolePhaseCountVariant(lastHits)}}));
    QList<QWidget *> blocks{new PhaseRow2Hero(absorption, fights), new PhaseRow2Even(cc, objectives)};
    // The buyback block may be null, in which case the phase ends with the objectives row. The
    // match duration is used for this block alone.
    if (PhaseSubBlock *buyback = roleBuybackBlock(stats.buybackReadiness, durationSeconds))
        blocks.append(buyback);
    return rolePhaseShell(2, QStringLiteral("Late game · Frontline anchor"), blocks);
}

} // namespace kestrevan
