/*
 * Lays out the soft support's laning, mid game and late game as three shells in a column. The
 * constructor gives buildRolePhases one builder for each phase, and each builder turns that
 * phase's stats into rows of cards. Small helpers make the vision, participation and teamfight
 * cards, so the phases differ in fields, titles and extra blocks. Absent counts are shown as 0,
 * while absent percentages are passed on as absent.
 */
#include "presentation/widgets/pga_v3/soft_support_phases/soft_support_phases_view.h"

#include "core/theme/bundled_fonts.h"
#include "core/theme/pga_v3_kit_styles.h"
#include "core/theme/pga_v3_text_styles.h"
#include "presentation/widgets/pga_v3/mid_phases/mid_phase_blocks.h"
#include "presentation/widgets/pga_v3/phase_stat_cards/phase_stat_cards.h"
#include "presentation/widgets/pga_v3/phase_vision_bar/phase_vision_bar.h"
#include "presentation/widgets/pga_v3/role_phases/role_phases_frame.h"

namespace kestrevan {

namespace {

const PgaV3PhaseStyle &softStyle()
{
    return pgaV3KitStyle().phase;
}

// The bar takes plain numbers, so a missing count cannot be told from a real 0 in it.
PhaseSubBlock *softVision(const QString &title, std::optional<qint64> observers, std::optional<qint64> sentries,
                          std::optional<qint64> dewarded)
{
    return new PhaseSubBlock(title,
                             new PhaseVisionBar(observers.value_or(0), sentries.value_or(0), dewarded.value_or(0)));
}

// The participation stays optional so that the card can tell no data from 0%, whereas missing
// kills, deaths and assists become 0.
MidKpCard *softKpCard(std::optional<double> killParticipation, std::optional<qint64> kills,
                      std::optional<qint64> deaths, std::optional<qint64> assists)
{
    return new MidKpCard(killParticipation, kills.value_or(0), deaths.value_or(0), assists.value_or(0),
                         SoftSupportPhasesView::kKpLabelWeight);
}

PhaseTfCard *softTfCard(std::optional<double> percent)
{
    return new PhaseTfCard(QStringLiteral("Teamfight Presence"), percent, QStringLiteral("Teamfights attended"));
}

// Draws a single text through MidFigureLine by leaving its second text empty. The key becomes the
// object name, under which the line can be found among the block's children.
MidFigureLine *softLine(const QString &key, const QString &text, const TextStyle &style,
                        std::optional<QRgb> border = std::nullopt)
{
    auto *line = new MidFigureLine(text, style, 0, QString(), style, border);
    line->setObjectName(key);
    return line;
}

} // namespace

// The order of the builders is the order of the phases, and it has to agree with the indices 0, 1
// and 2 they pass to rolePhaseShell. The late builder also takes the match duration, which its
// buyback block needs.
SoftSupportPhasesView::SoftSupportPhasesView(const PGADetailsModel &model, QWidget *parent) : PhaseColumn(parent)
{
    buildRolePhases<SoftSupportPhaseStats>(
        *this, model, {&SoftSupportPhasesView::laning, &SoftSupportPhasesView::mid, &SoftSupportPhasesView::late});
}

// A missing record reads as a count of 0 with no times. One rune gives "1 Wisdom Rune" in the good
// variant; 0 gives "0 Wisdom Runes", muted.
PhaseChip SoftSupportPhasesView::wisdomChip(const std::optional<WisdomRunesSecured> &runes)
{
    const qint64 count = runes ? runes->count : 0;
    return {QString::number(count), count == 1 ? QStringLiteral("Wisdom Rune") : QStringLiteral("Wisdom Runes"),
            rolePhaseTimesNote(runes ? runes->times : QJsonArray()),
            count >= 1 ? PhaseChipVariant::good : PhaseChipVariant::muted};
}

PhaseChip SoftSupportPhasesView::smokesChip(qint64 smokes, bool midGame)
{
    PhaseChipVariant variant = PhaseChipVariant::muted;
    // The bar for good is one smoke in laning and two in the mid game. A single smoke is therefore
    // good in laning but flat in the mid game, and 0 is muted in both.
    if (smokes >= (midGame ? 2 : 1))
        variant = PhaseChipVariant::good;
    else if (midGame && smokes == 1)
        variant = PhaseChipVariant::flat;
    return {QString::number(smokes), QStringLiteral("Smokes"), std::nullopt, variant};
}

// Falls back to the internal name when the item has no display name. A purchase time of 0 or below
// adds no time, so the pill shows the name alone.
QString SoftSupportPhasesView::savePillText(const SaveItemPurchased &item)
{
    QString text = item.item.isEmpty() ? item.internalName : item.item;
    if (item.purchaseTime > 0)
        text += QStringLiteral(" · ") + PgaV3Format::fmtTime(static_cast<double>(item.purchaseTime));
    return text;
}

// Puts the number of saves landed, with its caption, beside the items bought. The two come from
// separate fields, so either may be empty while the other is not.
PhaseSubBlock *SoftSupportPhasesView::savesBlock(const SaveItemsOnAllies &saves)
{
    const PgaV3PhaseStyle &st = softStyle();
    auto *landed = new PhaseColumn;
    landed->add(softLine(QStringLiteral("saves-count"), QString::number(saves.itemsUsedOnAlliesCount),
                         PgaV3TextStyles::numberLg({.color = st.good})));
    landed->add(softLine(QStringLiteral("saves-caption"), QStringLiteral("SAVES LANDED"),
                         phaseFace(fonts::kRajdhani, 10, 500, st.textSecondary, 1.2)),
                kSavesCaptionGap);
    QWidget *items = nullptr;
    // The right side is filled in both cases: a line of text stands in for the pills when nothing
    // was bought.
    if (saves.itemsPurchased.isEmpty()) {
        TextStyle none = phaseFace(fonts::kGeist, 11, 400, st.textSecondary);
        none.height = 16.0 / 11.0;
        items = softLine(QStringLiteral("saves-none"), QStringLiteral("No save items purchased"), none);
    } else {
        const TextStyle pill = phaseFace(fonts::kRajdhani, 10, 600, st.textSecondary, 0.3);
        QList<QWidget *> pills;
        // The index in the object name keeps the pills apart even when the same item was bought
        // twice.
        for (qsizetype i = 0; i < saves.itemsPurchased.size(); ++i)
            pills.append(softLine(QStringLiteral("saves-pill-%1").arg(i), savePillText(saves.itemsPurchased[i]), pill,
                                  st.pillBorder));
        items = midWrap(pills, kPillSpacing);
    }
    return new PhaseSubBlock(QStringLiteral("Saves & Utility"), new MidLeadRow(landed, items, kSavesRowGap));
}

// Two rows: the lane result beside the early fights, then vision beside smokes and runes. Any
// count missing from the stats is shown as 0, so the layout stays the same for an incomplete
// record.
PhaseV3Shell *SoftSupportPhasesView::laning(const SoftSupportPhaseStats &stats)
{
    auto *verdict = laneResultCard(stats.laneResult,
                                   {{QStringLiteral("Hero Dmg"), fmtN(stats.heroDamage010.value_or(0))},
                                    {QStringLiteral("LH @10"), QString::number(stats.lastHits010.value_or(0))},
                                    {QStringLiteral("Stacks"), QString::number(stats.campsStacked010.value_or(0))}});
    auto *fights = new PhaseKdaCard(QStringLiteral("Early Fights"), stats.killsAt10.value_or(0),
                                    stats.deathsAt10.value_or(0), stats.assistsAt10.value_or(0));
    // The false flag selects the laning threshold of smokesChip, where one smoke is already good.
    auto *runes = new PhaseSubBlock(
        QStringLiteral("Rotations & Runes"),
        new PhaseChipRow({smokesChip(stats.smokeUsed010.value_or(0), false), wisdomChip(stats.wisdomRunesSecured010)}));
    return rolePhaseShell(
        0, QStringLiteral("Laning · Setup & pressure"),
        {new PhaseRow2Hero(verdict, fights),
         new PhaseRow2Even(softVision(QStringLiteral("Vision Setup"), stats.obsPlaced010, stats.senPlaced010,
                                      stats.dewarded010),
                           runes)});
}

// Starts with the same two rows for each match and adds the saves block at the end when there is
// something to show in it.
PhaseV3Shell *SoftSupportPhasesView::mid(const SoftSupportPhaseStats &stats)
{
    auto *runes = new PhaseSubBlock(
        QStringLiteral("Tempo & Runes"),
        new PhaseChipRow({smokesChip(stats.smokeUsed1030.value_or(0), true), wisdomChip(stats.wisdomRunesSecured1030)}));
    QList<QWidget *> blocks{
        new PhaseRow2Hero(softKpCard(stats.killParticipation1030, stats.kills1030, stats.deaths1030, stats.assists1030),
                          softTfCard(stats.teamfightParticipation1030)),
        new PhaseRow2Even(softVision(QStringLiteral("Vision Control"), stats.obsPlaced1030, stats.senPlaced1030,
                                     stats.dewarded1030),
                          runes)};
    const std::optional<SaveItemsOnAllies> &saves = stats.saveItemsOnAllies1030;
    // A record that is present but holds neither uses nor purchases adds no block. One item bought
    // and 0 uses still shows it, and so do 2 uses with nothing bought, then with the line saying
    // so.
    if (saves && (saves->itemsUsedOnAlliesCount > 0 || !saves->itemsPurchased.isEmpty()))
        blocks.append(savesBlock(*saves));
    return rolePhaseShell(1, QStringLiteral("Mid game · Tempo & impact"), blocks);
}

// Has no smokes chip, so the runes chip stands alone in its row.
PhaseV3Shell *SoftSupportPhasesView::late(const SoftSupportPhaseStats &stats, qint64 durationSeconds)
{
    QList<QWidget *> blocks{new PhaseRow2Hero(
        softKpCard(stats.killParticipation30Plus, stats.kills30Plus, stats.deaths30Plus, stats.assists30Plus),
        softTfCard(stats.teamfightParticipation30Plus))};
    // A null result means there is no buyback block to show, and the phase goes on without it.
    if (PhaseSubBlock *buyback = roleBuybackBlock(stats.buybackReadiness, durationSeconds))
        blocks.append(buyback);
    // Appended after the buyback check so that the buyback block, when present, sits between the
    // fights and the vision row.
    blocks.append(new PhaseRow2Even(
        softVision(QStringLiteral("Endgame Vision"), stats.obsPlaced30Plus, stats.senPlaced30Plus,
                   stats.dewarded30Plus),
        new PhaseSubBlock(QStringLiteral("Late Runes"), new PhaseChipRow({wisdomChip(stats.wisdomRunesSecured30Plus)}))));
    return rolePhaseShell(2, QStringLiteral("Late game · Closing presence"), blocks);
}

} // namespace kestrevan
