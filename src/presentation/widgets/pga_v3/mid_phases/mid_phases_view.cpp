/*
 * Builds a mid player's match breakdown as three phase shells, each holding a list of cards, bars
 * and chips filled from MidPhaseStats. The constructor hands the three static builders to
 * buildRolePhases; each builder creates its blocks, pairs some of them in two-part rows and passes
 * the list to rolePhaseShell with the phase's index and title. The builders share no state, so a
 * phase depends on its arguments alone. Missing counts mostly become 0 on the way in, while some
 * optionals are passed on unchanged for the block to handle.
 */
#include "presentation/widgets/pga_v3/mid_phases/mid_phases_view.h"

#include "presentation/widgets/pga_v3/mid_phases/mid_phase_blocks.h"
#include "presentation/widgets/pga_v3/phase_gauges/phase_gauges.h"
#include "presentation/widgets/pga_v3/phase_stat_cards/phase_stat_cards.h"
#include "presentation/widgets/pga_v3/role_phases/role_phases_frame.h"

#include <cmath>

namespace kestrevan {

namespace {

// Cuts the fraction towards zero before formatting, so 1234.9 becomes 1234 and -1234.9 becomes
// -1234. The gold and XP gaps use it.
QString midIntegerText(double value)
{
    return fmtN(static_cast<qint64>(std::trunc(value)));
}

// Rounds to the nearest whole number with halves away from zero: 41.5 gives 42 and -41.5 gives
// -42.
QString midRoundedText(double value)
{
    return QString::number(static_cast<qint64>(std::round(value)));
}

} // namespace

MidPhasesView::MidPhasesView(const PGADetailsModel &model, QWidget *parent) : PhaseColumn(parent)
{
    // Being static, the builders can be passed as plain function pointers. They are listed in the
    // order of the indices 0, 1 and 2 that they give rolePhaseShell; late alone also takes the
    // match length.
    buildRolePhases<MidPhaseStats>(*this, model, {&MidPhasesView::laning, &MidPhasesView::mid, &MidPhasesView::late});
}

PhaseV3Shell *MidPhasesView::laning(const MidPhaseStats &stats)
{
    auto *verdict = laneResultCard(stats.laneResult,
                                   {{QStringLiteral("LH @10"), QString::number(stats.lastHitsAt10.value_or(0))},
                                    {QStringLiteral("DN @10"), QString::number(stats.deniesAt10.value_or(0))},
                                    {QStringLiteral("Hero Dmg"), fmtN(stats.heroDamage010.value_or(0))}});
    auto *levelBlock = levelAtTenBlock(stats.levelAt10);
    auto *vs = new MidVsBlock(
        QStringLiteral("Head-to-head @ 10 min"), QStringLiteral("vs enemy mid"),
        {{QStringLiteral("Gold"), static_cast<double>(stats.goldDiffVsOpponent.value_or(0)), 1500, &midIntegerText},
         {QStringLiteral("XP"), static_cast<double>(stats.xpDiffVsOpponent.value_or(0)), 1500, &midIntegerText}});
    auto *fights = new PhaseKdaCard(QStringLiteral("Early Fights"), stats.killsAt10.value_or(0),
                                    stats.deathsAt10.value_or(0), stats.assists010.value_or(0));
    auto *runes = new PhaseSubBlock(QStringLiteral("Rune Control · Laning"), new MidRuneDossier(stats.runesSecured010));
    return rolePhaseShell(0, QStringLiteral("Laning · 1v1 duel"),
                    {new PhaseRow2Hero(verdict, levelBlock), vs, new PhaseRow2Even(fights, runes)});
}

PhaseV3Shell *MidPhasesView::mid(const MidPhaseStats &stats)
{
    auto *kp = new MidKpCard(stats.killParticipation, stats.kills1030.value_or(0), stats.deaths1030.value_or(0),
                             stats.assists1030.value_or(0));
    auto *tf = new PhaseTfCard(QStringLiteral("Teamfight Presence"), stats.teamfightParticipation,
                               QStringLiteral("Fights attended"));
    auto *vs = new MidVsBlock(QStringLiteral("GPM advantage"), QStringLiteral("vs enemy mid · mid-game"),
                              {{QStringLiteral("GPM Diff"), stats.gpmDiffVsOpponent.value_or(0), 300, &midRoundedText}});
    // The fight damage is passed as unknown, not as 0, so the split bar has no segments in this
    // phase.
    auto *damage = new MidDamageDelivery(stats.heroDamage1030.value_or(0), std::nullopt, stats.towerDamage1030,
                                         std::nullopt, std::nullopt);
    const qint64 lastHits = stats.lastHits1030.value_or(0);
    const qint64 networth = stats.networth1030.value_or(0);
    const auto variant = &rolePhaseCountVariant;
    auto *farm = new PhaseSubBlock(
        QStringLiteral("Farm Sustain"),
        new PhaseChipRow({{QString::number(lastHits), QStringLiteral("Last Hits"), std::nullopt, variant(lastHits)},
                          {fmtN(networth), QStringLiteral("Net Worth"), std::nullopt, variant(networth)}}));
    auto *runes = new PhaseSubBlock(QStringLiteral("Rune Pressure"), new MidRuneDossier(stats.runesSecured1030));
    return rolePhaseShell(1, QStringLiteral("Mid game · Tempo & damage"),
                    {new PhaseRow2Hero(kp, tf), vs, damage, new PhaseRow2Even(runes, farm)});
}

PhaseV3Shell *MidPhasesView::late(const MidPhaseStats &stats, qint64 durationSeconds)
{
    // Read once because the fight card and the survival card both use deaths and assists and must
    // agree on the fallback of 0.
    const qint64 kills = stats.kills30Plus.value_or(0);
    const qint64 deaths = stats.deaths30Plus.value_or(0);
    const qint64 assists = stats.assists30Plus.value_or(0);
    QList<QWidget *> blocks{
        new MidDamageDelivery(stats.totalHeroDamage30Plus.value_or(0), stats.teamfightDamage, stats.towerDamage30Plus,
                              stats.buildingDamage, stats.roshanParticipation),
        new PhaseRow2Hero(new PhaseKdaCard(QStringLiteral("Fight Impact"), kills, deaths, assists),
                          new PhaseSurvivalCard(deaths, assists))};
    // roleBuybackBlock can return null, and a null must not reach the shell's list. The phase then
    // ends with the fight and survival row.
    if (PhaseSubBlock *buyback = roleBuybackBlock(stats.buybackReadiness, durationSeconds))
        blocks.append(buyback);
    return rolePhaseShell(2, QStringLiteral("Late game · Primary damage dealer"), blocks);
}

} // namespace kestrevan
