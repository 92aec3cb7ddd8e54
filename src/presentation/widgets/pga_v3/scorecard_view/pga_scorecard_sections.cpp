/*
 * Turns one match record into the Scorecard's Overview, General stats and Phase-wise sections. For
 * the first two, static functions read the record into plain card or row inputs, helpers make
 * widgets of those, and a responsive grid of the widgets becomes the shell's content; the third
 * puts a whole role view there instead. This happens in the argument list of the base constructor,
 * before the section itself exists, so what is called there must be static or free and must not
 * rely on members. The widgets are made without a parent and belong to whatever they are passed to
 * next.
 */
#include "presentation/widgets/pga_v3/scorecard_view/pga_scorecard_sections.h"

#include "core/scorecard/sc_caption.h"
#include "core/scorecard/sc_verdict_engine.h"
#include "core/utils/game_data/rank_icon_helper.h"
#include "core/utils/pga_v3_format.h"
#include "data/models/pga_detailed/pga_details_model.h"
#include "presentation/widgets/pga_v3/carry_phases/carry_phases_view.h"
#include "presentation/widgets/pga_v3/hard_support_phases/hard_support_phases_view.h"
#include "presentation/widgets/pga_v3/mid_phases/mid_phases_view.h"
#include "presentation/widgets/pga_v3/offlane_phases/offlane_phases_view.h"
#include "presentation/widgets/pga_v3/phase_shared/pga_v3_phase_shared.h"
#include "presentation/widgets/pga_v3/scorecard/sc_card.h"
#include "presentation/widgets/pga_v3/scorecard/sc_headings.h"
#include "presentation/widgets/pga_v3/scorecard/sc_level_dots.h"
#include "presentation/widgets/pga_v3/scorecard_view/pga_scorecard_text.h"
#include "presentation/widgets/pga_v3/scorecard_view/pga_scorecard_view.h"
#include "presentation/widgets/pga_v3/soft_support_phases/soft_support_phases_view.h"

#include <algorithm>

namespace kestrevan {

// Tests the type first because toString() gives an empty string for a missing key or a number,
// which a caller could not tell from real text. An empty text in the object still counts as
// present, so a caller's value_or fallback is not used for it.
std::optional<QString> scMetaText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

namespace {

const QString kDescriptionKey = QStringLiteral("_description");
const QString kToolTipKey = QStringLiteral("tool_tip");

// The cards have no parent until the grid takes them over, so the list must be passed on to an
// owner. Their order is the order of the grid's cells.
QList<QWidget *> sectionStatCards(const QList<ScStatCardInput> &inputs)
{
    QList<QWidget *> cards;
    for (const ScStatCardInput &input : inputs)
        cards.append(new ScStatCard(input));
    return cards;
}

// A General stats row: its verdict from the field's value with no benchmark.
ScKvInput sectionScoreRow(const QString &label, const QString &value, double number,
                          std::optional<QString> tooltip, const QString &key)
{
    // The verdict is given the raw number, not the rounded text beside it, so a value of 0.498
    // shown as "0.50" is still judged as 0.498.
    return {label, value, std::move(tooltip), std::nullopt, ScVerdictEngine::forScoreKey(key, number), key};
}

// The result is a PhaseColumn behind a QWidget pointer, and generalStatsCards casts it back to add
// more to it; returning another type here would make that cast invalid.
QWidget *sectionRowColumn(const QList<ScKvInput> &rows)
{
    auto *column = new PhaseColumn;
    for (const ScKvInput &row : rows)
        column->add(new ScKv(row));
    return column;
}

} // namespace

// --- PgaScorecardOverviewSection ------------------------------------------------------------

PgaScorecardOverviewSection::PgaScorecardOverviewSection(const PGADetailsModel &model, QWidget *parent)
    : PgaScorecardSectionShell(kTitle, descriptionFor(model),
                               new PgaScorecardResponsiveGrid(kMaxColumns, kMinColumnWidth,
                                                              sectionStatCards(cardsFor(model)), false),
                               parent)
{
}

// The cast holds because the constructor passes a PgaScorecardResponsiveGrid to the shell as its
// child. The shell keeps that child in a QPointer, so the result is null once the grid has been
// destroyed.
PgaScorecardResponsiveGrid *PgaScorecardOverviewSection::grid() const
{
    return static_cast<PgaScorecardResponsiveGrid *>(child());
}

// Walks the stat keys of the role, which fix the order of the cards, and joins each with its entry
// in the screen's metadata for name and tip. Without metadata the names come from the keys and the
// tips are absent.
QList<ScStatCardInput> PgaScorecardOverviewSection::cardsFor(const PGADetailsModel &model)
{
    const SessionScreen &screen = model.sessionScreen;
    const QJsonObject meta = screen.metadata.value_or(QJsonObject());
    const QString role = PgaV3Format::normalizeRole(model.heroSpecificInfo.position);
    QList<ScStatCardInput> cards;
    for (const QString &key : PgaScorecardView::overviewKeysFor(role)) {
        // A stat the screen does not have reads as 0 against 0, so it falls under the same skip as
        // a real pair of zeros.
        const BenchmarkStat *stat = screen.stat(key);
        const double raw = stat ? stat->raw.toDouble() : 0;
        const double bench = stat ? stat->benchmark.toDouble() : 0;
        // Both sides must be 0 to drop the card: 0 kills against a benchmark of 5 stays, and so
        // does 3 against 0.
        if (raw == 0 && bench == 0)
            continue;
        // An entry that is not an object names the stat by its key, as a missing one does.
        const QJsonObject entry = meta.value(key).toObject();
        ScStatCardInput card;
        // Without a text display_name, "observer_wards_placed" becomes "Observer Wards Placed".
        card.displayName = scMetaText(entry, QStringLiteral("display_name")).value_or(_humanise(key));
        card.value = raw;
        card.benchmark = bench;
        // Set before the tone, which reads it: for a stat where lower is better the same two
        // numbers have to be judged the other way round.
        card.higherIsBetter = PgaV3Format::higherIsBetter(key);
        card.tone = PgaV3Format::tone(raw, bench, card.higherIsBetter);
        card.tooltip = scMetaText(entry, kToolTipKey);
        card.caption = scCaption(key);
        cards.append(card);
    }
    return cards;
}

// Takes the first source that applies: the metadata's own description, then a sentence naming the
// comparison rank, then the general sentence. A description that is present but empty still wins,
// since only its type is tested.
QString PgaScorecardOverviewSection::descriptionFor(const PGADetailsModel &model)
{
    if (model.sessionScreen.metadata)
        if (const std::optional<QString> description = scMetaText(*model.sessionScreen.metadata, kDescriptionKey))
            return *description;
    // An unknown rank becomes an empty string, so one isEmpty() test covers both a missing and an
    // empty name.
    const QString rank =
        RankIconHelper::getRankNameFromRankInfo(model.generalMatchInfo.comparisonRank).value_or(QString());
    if (rank.isEmpty())
        return QStringLiteral("Match summary benchmarked against your rank");
    return QStringLiteral("Match summary benchmarked against ") + rank;
}

// --- PgaScorecardGeneralStatsSection --------------------------------------------------------

std::optional<QString> PgaScorecardGeneralStatsSection::tipAt(const QJsonObject &metadata, const QStringList &path)
{
    // Starts at the metadata itself, so an empty path would read the tip at its top level. The
    // path economic_efficiency, gpm_efficiency ends at the object whose tool_tip is wanted.
    QJsonValue current = metadata;
    for (const QString &key : path) {
        // A number or text met halfway cannot be stepped into, and an absent key ends the search
        // as well.
        if (!current.isObject() || !current.toObject().contains(key))
            return std::nullopt;
        current = current.toObject().value(key);
    }
    // The last step may land on something other than an object, which the check in the loop has
    // not covered because it tests a value before stepping on from it.
    if (!current.isObject())
        return std::nullopt;
    return scMetaText(current.toObject(), kToolTipKey);
}

// Gives exactly three groups, and generalStatsCards picks them by index and takes the first row of
// the last one, so the groups must keep their order and that one must not be empty.
QList<QList<ScKvInput>> PgaScorecardGeneralStatsSection::rowsFor(const PGADetailsModel &model)
{
    const HeroSpecificInfo &hero = model.heroSpecificInfo;
    const QJsonObject &meta = model.universalMetrics.metadata;
    const QString economic = QStringLiteral("economic_efficiency");
    const auto fixed2 = [](double v) { return QString::number(v, 'f', 2); };
    // The key for the verdict and the path for the tip are spelled separately: "GPM_efficiency"
    // goes to the engine while "gpm_efficiency" is looked up in the metadata. The damage and
    // objective rows take the tip of their whole group, and teamfight participation has none. A
    // participation of 0.625 is shown as 63%, as 62.5 rounds away from zero.
    return {
        {sectionScoreRow(QStringLiteral("GPM Efficiency"), fixed2(hero.gpmEfficiency), hero.gpmEfficiency,
                         tipAt(meta, {economic, QStringLiteral("gpm_efficiency")}), QStringLiteral("GPM_efficiency")),
         sectionScoreRow(QStringLiteral("XPM Efficiency"), fixed2(hero.xpmEfficiency), hero.xpmEfficiency,
                         tipAt(meta, {economic, QStringLiteral("xpm_efficiency")}), QStringLiteral("XPM_efficiency"))},
        {sectionScoreRow(QStringLiteral("Damage output efficiency"), fixed2(hero.damageOutputEfficiencyScore),
                         hero.damageOutputEfficiencyScore, tipAt(meta, {QStringLiteral("combat_effectiveness")}),
                         QStringLiteral("damage_output_efficiency_score")),
         // The fraction is shown as a percent; the engine scales it itself.
         sectionScoreRow(QStringLiteral("Teamfight participation"),
                         scRoundedWhole(hero.teamfightParticipation * 100) + u'%', hero.teamfightParticipation,
                         std::nullopt, QStringLiteral("teamfight_participation"))},
        {sectionScoreRow(QStringLiteral("Objective participation"), fixed2(hero.objectiveScore), hero.objectiveScore,
                         tipAt(meta, {QStringLiteral("strategic_decision_making")}), QStringLiteral("objective_score"))},
    };
}

QList<QPair<QString, QString>> PgaScorecardGeneralStatsSection::levelEntries(const PGADetailsModel &model)
{
    QList<QPair<QString, QString>> entries;
    for (const auto &[key, value] : model.levelProgress)
        entries.append({key, value});
    // The key must be a decimal number as a whole; on failure ok is false and the entry sorts as
    // level 0.
    const auto level = [](const QString &key) {
        bool ok = false;
        const qint64 n = key.toLongLong(&ok, 10);
        return ok ? n : 0;
    };
    // Comparing numbers puts "6" before "10", which a text comparison would reverse. The sort is
    // stable, so entries that tie, such as several unreadable keys, keep the order the model gives
    // them.
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const auto &a, const auto &b) { return level(a.first) < level(b.first); });
    return entries;
}

QString PgaScorecardGeneralStatsSection::descriptionFor(const PGADetailsModel &model)
{
    return scMetaText(model.universalMetrics.metadata, kDescriptionKey).value_or(kFallbackDescription);
}

PgaScorecardResponsiveGrid *PgaScorecardGeneralStatsSection::grid() const
{
    return static_cast<PgaScorecardResponsiveGrid *>(child());
}

namespace {

// Builds the three cards from the groups of rowsFor, in the same order, and leaves them for the
// grid to own.
QList<QWidget *> generalStatsCards(const PGADetailsModel &model)
{
    const QList<QList<ScKvInput>> rows = PgaScorecardGeneralStatsSection::rowsFor(model);
    // Kept as a PhaseColumn because the level timing may still have to be added below the rows.
    auto *economic = static_cast<PhaseColumn *>(sectionRowColumn(rows[0]));
    const QList<QPair<QString, QString>> levels = PgaScorecardGeneralStatsSection::levelEntries(model);
    // Without entries the subhead is left out too, so no heading stands over an empty space.
    if (!levels.isEmpty()) {
        economic->add(new ScSubhead(PgaScorecardGeneralStatsSection::kLevelTiming));
        economic->add(new ScLevelDots(levels));
    }
    return {
        new ScCard(QStringLiteral("Economic Efficiency"), std::nullopt, economic),
        new ScCard(QStringLiteral("Combat Effectiveness"), std::nullopt, sectionRowColumn(rows[1])),
        // The single row sits in the card directly.
        new ScCard(QStringLiteral("Strategic Decision Making"), std::nullopt, new ScKv(rows[2].first())),
    };
}

} // namespace

// Unlike the Overview's grid this one asks for equal heights, so the shorter cards stretch to the
// tallest in their row. Three columns need 3 × 280 + 2 × 12 = 864 px; at 700 px two fit, and the
// third card takes a row of its own.
PgaScorecardGeneralStatsSection::PgaScorecardGeneralStatsSection(const PGADetailsModel &model, QWidget *parent)
    : PgaScorecardSectionShell(
          kTitle, descriptionFor(model),
          new PgaScorecardResponsiveGrid(kMaxColumns, kMinColumnWidth, generalStatsCards(model), true), parent)
{
}

// --- PgaScorecardPhaseWiseSection -----------------------------------------------------------

PgaScorecardPhaseWiseSection::PgaScorecardPhaseWiseSection(const PGADetailsModel &model, QWidget *parent)
    : PgaScorecardSectionShell(kTitle, descriptionFor(PgaV3Format::normalizeRole(model.heroSpecificInfo.position)),
                               phaseViewFor(PgaV3Format::normalizeRole(model.heroSpecificInfo.position), model),
                               parent)
{
}

// Expects a key already passed through normalizeRole, since the comparisons are exact. Any other
// key, an empty one included, gets the carry text.
QString PgaScorecardPhaseWiseSection::descriptionFor(QStringView roleKey)
{
    if (roleKey == u"mid")
        return QStringLiteral("Mid layout · 1v1 duel, tempo pivot, damage dealer");
    if (roleKey == u"offlane")
        return QStringLiteral("Offlane layout · contest the carry, frontline & CC");
    if (roleKey == u"soft_support")
        return QStringLiteral("Soft support · tempo, rotations & vision");
    if (roleKey == u"hard_support")
        return QStringLiteral("Hard support · protection, healing & vision backbone");
    return QStringLiteral("Carry layout · farm, fights, late-game closer");
}

// Tests the same keys with the same fallback as descriptionFor. A role added to one must be added
// to the other, or the description would speak of a different layout than the view shows. The view
// is returned without a parent, for the shell to take over.
QWidget *PgaScorecardPhaseWiseSection::phaseViewFor(QStringView roleKey, const PGADetailsModel &model)
{
    if (roleKey == u"mid")
        return new MidPhasesView(model);
    if (roleKey == u"offlane")
        return new OfflanePhasesView(model);
    if (roleKey == u"soft_support")
        return new SoftSupportPhasesView(model);
    if (roleKey == u"hard_support")
        return new HardSupportPhasesView(model);
    return new CarryPhasesView(model);
}

} // namespace kestrevan
