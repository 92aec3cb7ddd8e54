/*
 * Builds the three phase shells of a hard support's match from ready-made cards, chips and rows.
 * The constructor hands the static builders to buildRolePhases together with the model, and each
 * builder turns one HardSupportPhaseStats into one shell. The small helpers above them replace an
 * absent optional with a default value before a card or chip is made, so a gap in the data changes
 * what a block shows, not whether it is there. The buyback block in the late phase is the
 * exception and can be left out.
 */
#include "presentation/widgets/pga_v3/hard_support_phases/hard_support_phases_view.h"

#include "presentation/widgets/pga_v3/phase_stat_cards/phase_stat_cards.h"
#include "presentation/widgets/pga_v3/phase_vision_bar/phase_vision_bar.h"
#include "presentation/widgets/pga_v3/role_phases/role_phases_frame.h"

namespace kestrevan {

namespace {

// An absent KDA becomes a default-constructed KdaInfo. The card is built either way, so the
// two-part row it goes into keeps both its halves.
PhaseKdaCard *hardKdaCard(const QString &title, const std::optional<KdaInfo> &kda)
{
    const KdaInfo counts = kda.value_or(KdaInfo());
    return new PhaseKdaCard(title, counts.kills, counts.deaths, counts.assists);
}

// Works like hardKdaCard for wards, and also wraps the bar in a titled block, because the vision
// bar itself is given no title.
PhaseSubBlock *hardVision(const QString &title, const std::optional<WardsInformation> &wards)
{
    const WardsInformation counts = wards.value_or(WardsInformation());
    return new PhaseSubBlock(title, new PhaseVisionBar(counts.obsPlanted, counts.senPlanted, counts.dewarded));
}

// The two labels follow the order of the two amounts, damage first and healing second, so swapping
// one pair means swapping the other.
PhaseDmgHealCard *hardDmgHeal(const QString &title, const std::optional<DamageAndHealing> &amounts)
{
    const DamageAndHealing values = amounts.value_or(DamageAndHealing());
    return new PhaseDmgHealCard(title, values.heroDamage, values.heroHealing, QStringLiteral("Hero Dmg"),
                                QStringLiteral("Healing"));
}

} // namespace

// The builders are listed in match order, which agrees with the indexes 0, 1 and 2 they pass to
// rolePhaseShell. Keep the list and those indexes in step when a phase is added or moved.
HardSupportPhasesView::HardSupportPhasesView(const PGADetailsModel &model, QWidget *parent) : PhaseColumn(parent)
{
    buildRolePhases<HardSupportPhaseStats>(
        *this, model, {&HardSupportPhasesView::laning, &HardSupportPhasesView::mid, &HardSupportPhasesView::late});
}

// Count, label, note and colour come from the same array. One entry gives "1 Shrine" and two give
// "2 Shrines", both good, while an empty array gives "0 Shrines" in the muted variant.
PhaseChip HardSupportPhasesView::shrinesChip(const QJsonArray &times)
{
    const qsizetype count = times.size();
    return {QString::number(count), count == 1 ? QStringLiteral("Shrine") : QStringLiteral("Shrines"),
            rolePhaseTimesNote(times), count == 0 ? PhaseChipVariant::muted : PhaseChipVariant::good};
}

// An absent value and a real 0 look the same: "0 Last Hits", muted. A positive count is only ever
// flat, as last hits are not graded here.
PhaseChip HardSupportPhasesView::lastHitsChip(std::optional<qint64> lastHits)
{
    const qint64 count = lastHits.value_or(0);
    return {QString::number(count), QStringLiteral("Last Hits"), std::nullopt,
            count > 0 ? PhaseChipVariant::flat : PhaseChipVariant::muted};
}

PhaseChip HardSupportPhasesView::campsChip(std::optional<qint64> camps)
{
    const qint64 count = camps.value_or(0);
    // Tested from the top down: 2 or more is good, exactly 1 is flat, and the rest, including an
    // absent value, is muted.
    const PhaseChipVariant variant = count >= 2   ? PhaseChipVariant::good
                                     : count == 1 ? PhaseChipVariant::flat
                                                  : PhaseChipVariant::muted;
    return {QString::number(count), QStringLiteral("Camps Stacked"), std::nullopt, variant};
}

// Covers the fields ending in 010. The stacked camps appear here as a plain figure in the verdict
// card, not through campsChip, so its thresholds do not colour them.
PhaseV3Shell *HardSupportPhasesView::laning(const HardSupportPhaseStats &stats)
{
    const DamageAndHealing amounts = stats.damageAndHealing010.value_or(DamageAndHealing());
    auto *verdict =
        laneResultCard(stats.laneResult, {{QStringLiteral("Hero Dmg"), fmtN(amounts.heroDamage)},
                                          {QStringLiteral("Healing"), fmtN(amounts.heroHealing)},
                                          {QStringLiteral("Stacks"), QString::number(stats.campsStacked010.value_or(0))}});
    auto *supplemental =
        new PhaseSubBlock(QStringLiteral("Lane Supplemental"),
                          new PhaseChipRow({lastHitsChip(stats.lastHits010), shrinesChip(stats.shrineOfWisdomTime010)}));
    return rolePhaseShell(
        0, QStringLiteral("Laning · Protect & deny"),
        {new PhaseRow2Hero(verdict, hardKdaCard(QStringLiteral("Early Fights"), stats.kdaInfo010)),
         new PhaseRow2Even(hardVision(QStringLiteral("Vision Backbone"), stats.wardsInformation010), supplemental)});
}

PhaseV3Shell *HardSupportPhasesView::mid(const HardSupportPhaseStats &stats)
{
    // Teamfight participation is handed over as it stands, with no default filled in here, unlike
    // the KDA, ward and damage values around it.
    auto *tf = new PhaseTfCard(QStringLiteral("Teamfight Presence"), stats.teamfightParticipation1030,
                               QStringLiteral("Fights attended · the anchor"));
    auto *farm = new PhaseSubBlock(QStringLiteral("Farm for Cores"),
                                   new PhaseChipRow({campsChip(stats.campsStacked1030), lastHitsChip(stats.lastHits1030)}));
    auto *shrines = new PhaseSubBlock(QStringLiteral("Shrines Secured"),
                                      new PhaseChipRow({shrinesChip(stats.shrineOfWisdomTime1030)}));
    return rolePhaseShell(
        1, QStringLiteral("Mid game · Teamfight backbone"),
        {new PhaseRow2Hero(tf, hardKdaCard(QStringLiteral("Fight Impact"), stats.kdaInfo1030)),
         new PhaseRow2Even(hardDmgHeal(QStringLiteral("Damage & Healing"), stats.damageAndHealing1030),
                           hardVision(QStringLiteral("Vision Dominance"), stats.wardsInformation1030)),
         new PhaseRow2Even(farm, shrines)});
}

PhaseV3Shell *HardSupportPhasesView::late(const HardSupportPhaseStats &stats, qint64 durationSeconds)
{
    // The survival card takes plain numbers, so the default is filled in here. hardKdaCard does
    // the same for itself from the same optional, and both cards therefore agree on deaths and
    // assists.
    const KdaInfo kda = stats.kdaInfo30Plus.value_or(KdaInfo());
    QList<QWidget *> blocks{new PhaseRow2Hero(new PhaseSurvivalCard(kda.deaths, kda.assists),
                                              hardKdaCard(QStringLiteral("Fight Impact"), stats.kdaInfo30Plus))};
    // A null result means there is no buyback block to show. It must not enter the list, which
    // then holds three blocks instead of four.
    if (PhaseSubBlock *buyback = roleBuybackBlock(stats.buybackReadiness, durationSeconds))
        blocks.append(buyback);
    blocks.append(new PhaseRow2Even(hardDmgHeal(QStringLiteral("Late Damage & Healing"), stats.damageAndHealing30Plus),
                                    hardVision(QStringLiteral("Endgame Vision"), stats.wardsInformation30Plus)));
    blocks.append(new PhaseSubBlock(
        QStringLiteral("Supplemental"),
        new PhaseChipRow({shrinesChip(stats.shrineOfWisdomTime30Plus), lastHitsChip(stats.lastHits30Plus)})));
    return rolePhaseShell(2, QStringLiteral("Late game · Keep cores alive"), blocks);
}

} // namespace kestrevan
