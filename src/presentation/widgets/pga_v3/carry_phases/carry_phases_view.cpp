/*
 * Builds the laning, mid and late shells of a carry's match from its statistics. The constructor
 * hands the three static builders to `buildRolePhases` along with the model. Each builder formats
 * its figures through `CarryPhaseFormat`, collects widgets and `PhaseGap` spacers in display
 * order, and wraps them with `carryShell`. The builders share no state; a missing figure turns
 * into a dash, a zero or an omitted block, depending on where it is used.
 */
#include "presentation/widgets/pga_v3/carry_phases/carry_phases_view.h"

#include "presentation/widgets/pga_v3/atoms/pga_v3_panels.h"
#include "presentation/widgets/pga_v3/buyback_timeline/phase_buyback_legend.h"
#include "presentation/widgets/pga_v3/buyback_timeline/phase_buyback_timeline.h"
#include "presentation/widgets/pga_v3/carry_phases/carry_phase_blocks.h"
#include "presentation/widgets/pga_v3/carry_phases/carry_phase_format.h"
#include "presentation/widgets/pga_v3/role_phases/role_phases_frame.h"

#include <QJsonValue>

#include <cmath>

namespace kestrevan {

namespace {

constexpr double kCarryBlockGap = 12;

PhaseV3Shell *carryShell(int phase, const QList<QWidget *> &children)
{
    // The index is not checked: it must stay within the title table. The builders pass 0 for
    // laning, 1 for mid and 2 for late.
    const RolePhaseTitle &title = rolePhaseTitles()[static_cast<std::size_t>(phase)];
    return new PhaseV3Shell(title.title, title.subtitle, children);
}

std::optional<double> carryReal(const std::optional<qint64> &value)
{
    return value ? std::optional<double>(static_cast<double>(*value)) : std::nullopt;
}

// "team_stats" or "opponent_stats"; anything but an object counts as an empty one.
QJsonObject carryAegisSide(const QJsonObject &postAegis, const char *key)
{
    const QJsonValue value = postAegis.value(QLatin1String(key));
    return value.isObject() ? value.toObject() : QJsonObject();
}

QWidget *carryNetWorthCard(const CarryPhaseStats &stats)
{
    const PgaV3PhaseStyle &st = pgaV3KitStyle().phase;
    // Each side stays unset when the velocity data is missing or its series is empty; `last()`
    // must not be called on an empty list. The final sample is the one shown.
    std::optional<qint64> you;
    std::optional<qint64> opponent;
    if (stats.farmingVelocity) {
        if (!stats.farmingVelocity->heroNetworth.isEmpty())
            you = stats.farmingVelocity->heroNetworth.last();
        if (!stats.farmingVelocity->opponentNetworth.isEmpty())
            opponent = stats.farmingVelocity->opponentNetworth.last();
    }
    // A gap needs both sides. 12500 against 11000 gives 1500, written with a leading "+" in the up
    // tone; with either side missing the text is a dash and the tone flat.
    const std::optional<qint64> gap = you && opponent ? std::optional<qint64>(*you - *opponent) : std::nullopt;
    const PhaseTone tone = !gap || *gap == 0 ? PhaseTone::flat : (*gap > 0 ? PhaseTone::up : PhaseTone::down);
    const QString gapText = !gap ? QStringLiteral("—")
                                 : (*gap > 0 ? QStringLiteral("+") : QString()) +
                                       CarryPhaseFormat::fmtNum(static_cast<double>(*gap));
    // A level or unknown gap takes the plain text colour, the same as the two readouts beside it.
    const QRgb gapColor = tone == PhaseTone::flat ? st.textPrimary : st.toneColor(tone);

    auto *youReadout = new NWReadout(QStringLiteral("You"), CarryPhaseFormat::fmtNum(carryReal(you)),
                                     new NWSample(st.sampleYou, false), st.textPrimary, true);
    youReadout->setObjectName(QStringLiteral("carry-nw-you"));
    auto *opponentReadout = new NWReadout(QStringLiteral("Opponent"), CarryPhaseFormat::fmtNum(carryReal(opponent)),
                                          new NWSample(st.sampleOpponent, true), st.textPrimary, false);
    opponentReadout->setObjectName(QStringLiteral("carry-nw-opponent"));
    // The gap is no series of its own, so it has no sample line.
    auto *gapReadout = new NWReadout(QStringLiteral("Gap"), gapText, nullptr, gapColor, false);
    gapReadout->setObjectName(QStringLiteral("carry-nw-gap"));

    auto *body = new PhaseColumn;
    body->add(new PhaseSubHeader(QStringLiteral("Net Worth Velocity · vs Opponent Carry")));
    // Equal shares with no gap between them: the spacing comes from the inset and divider that the
    // second and third readouts carry themselves.
    body->add(new PhaseFlexRow({youReadout, opponentReadout, gapReadout}, {1, 1, 1}, 0), 10);
    return new PgaV3Card(body);
}

} // namespace

CarryPhasesView::CarryPhasesView(const PGADetailsModel &model, QWidget *parent) : PhaseColumn(parent)
{
    // Listed in phase order, matching the indexes the builders give to `carryShell`. Only `late`
    // takes the match duration as well.
    buildRolePhases<CarryPhaseStats>(*this, model, {&CarryPhasesView::laning, &CarryPhasesView::mid,
                                                    &CarryPhasesView::late});
}

PhaseV3Shell *CarryPhasesView::laning(const CarryPhaseStats &stats)
{
    // Lower-casing lets "Won" and "WON" match alike. Any other text is still shown, upper-cased,
    // but in the flat tone; a missing or empty result shows a dash.
    const QString result = stats.laneResult.value_or(QString()).toLower();
    const PhaseTone tone = result == u"won" ? PhaseTone::up : (result == u"lost" ? PhaseTone::down : PhaseTone::flat);
    // The differences go in as raw numbers, so that `CarryDiff` can derive both sign and colour
    // from them. The first two leave the formatter empty and fall back on `fmtNum`, which
    // truncates; the GPM difference is rounded instead, so 35.6 reads "+36".
    auto *verdict = new CarryVerdict(
        QStringLiteral("Lane Result"), result.isEmpty() ? QStringLiteral("—") : result.toUpper(), tone,
        {{std::nullopt, QStringLiteral("Gold Diff"), carryReal(stats.goldDiff), {}},
         {std::nullopt, QStringLiteral("NW Diff"), carryReal(stats.networthDiff), {}},
         {std::nullopt, QStringLiteral("GPM Diff"), stats.gpmDiff010, &CarryPhaseFormat::fmtRound}});
    auto *farm = new CarrySub(QStringLiteral("Farm"),
                              new CarryStatGrid(4,
                                                {{QStringLiteral("Last Hits @ 10"), CarryPhaseFormat::fmtInt(stats.lh10)},
                                                 {QStringLiteral("Denies @ 10"), CarryPhaseFormat::fmtInt(stats.denies10)},
                                                 {QStringLiteral("Net Worth @ 10"),
                                                  CarryPhaseFormat::fmtNum(carryReal(stats.networth10))},
                                                 {QStringLiteral("Deaths @ 10"), CarryPhaseFormat::fmtInt(stats.deaths10)}},
                                                false));
    return carryShell(0, {verdict, new PhaseGap(kCarryBlockGap), farm});
}

PhaseV3Shell *CarryPhasesView::mid(const CarryPhaseStats &stats)
{
    // The participation is taken as already being in percent: 62.5 reads "63%". A fraction such as
    // 0.625 would read "1%".
    const QString teamKills = stats.teamKillsParticipation
                                  ? CarryPhaseFormat::fmtRound(*stats.teamKillsParticipation) + u'%'
                                  : QStringLiteral("—");
    // The grid is transparent because `CarrySubCol` already supplies a card behind it. The laning
    // grid sits in a `CarrySub`, which has none, so its cells paint their own fill.
    auto *farm = new CarrySubCol(
        QStringLiteral("Farm"),
        new CarryStatGrid(2,
                          {{QStringLiteral("GPM Diff"), CarryPhaseFormat::fmtSignedRound(stats.gpmDiff1030)},
                           {QStringLiteral("Building Dmg"), CarryPhaseFormat::fmtNum(carryReal(stats.buildingDamage1030))}},
                          true));
    auto *fights = new CarrySubCol(
        QStringLiteral("Fights"),
        new CarryStatGrid(2,
                          {{QStringLiteral("Deaths"), CarryPhaseFormat::fmtInt(stats.deaths1030)},
                           {QStringLiteral("Team Kill %"), teamKills}},
                          true));
    QList<QWidget *> children{carryNetWorthCard(stats), new PhaseGap(kCarryBlockGap),
                              new PhaseRow2Even(farm, fights)};
    const DeathSituation deaths = stats.deathSituation.value_or(DeathSituation());
    // The spacer is added together with its block, so leaving the block out leaves no empty gap at
    // the bottom. The same pairing is used for the optional blocks in `late`.
    if (deaths.deathsInTeamfights + deaths.deathsNotInTeamfights > 0) {
        children.append(new PhaseGap(kCarryBlockGap));
        children.append(new DeathSituationBlock(deaths.deathsInTeamfights, deaths.deathsNotInTeamfights));
    }
    return carryShell(1, children);
}

qint64 CarryPhasesView::timelineEnd(qint64 durationSeconds, const QList<DeathLog> &deaths)
{
    // Zero or a negative duration counts as unknown.
    if (durationSeconds >= 1)
        return durationSeconds;
    if (deaths.isEmpty())
        return 3600;
    // Relies on the log being in time order, as only its last entry is read. A last death at 2400
    // ends the line at 2460; one at 1750 would give 1810 and is raised to 1860, which keeps at
    // least 60 s after `kLateStart`.
    return std::max<qint64>(deaths.last().deathTime + 60, 1860);
}

bool CarryPhasesView::showsPostAegis(const QJsonObject &postAegis)
{
    // Missing, null and a numeric 0 count as no damage. A value of another type, even the string
    // "0", counts as damage.
    const auto nonZeroDamage = [](const QJsonObject &stats) {
        const QJsonValue damage = stats.value(QStringLiteral("total_hero_damage"));
        return !damage.isUndefined() && !damage.isNull() && !(damage.isDouble() && damage.toDouble() == 0);
    };
    // The flag only has to be present: `false` shows the comparison too, even without damage on
    // either side.
    const QJsonValue got = postAegis.value(QStringLiteral("team_got_aegis"));
    return (!got.isUndefined() && !got.isNull()) || nonZeroDamage(carryAegisSide(postAegis, "team_stats")) ||
           nonZeroDamage(carryAegisSide(postAegis, "opponent_stats"));
}

PhaseV3Shell *CarryPhasesView::late(const CarryPhaseStats &stats, qint64 durationSeconds)
{
    const QList<DeathLog> deaths = stats.buybackReadiness ? stats.buybackReadiness->deathLogs : QList<DeathLog>();
    const QJsonObject &focus = stats.objectiveFocus;
    // Read once for both the verdict and the focus grid. An absent key gives 0 rather than a dash,
    // unlike the hero damage, which keeps its missing state.
    const qint64 kills = CarryPhaseFormat::intOf(focus.value(QStringLiteral("kills")));
    const qint64 towerDamage = CarryPhaseFormat::intOf(focus.value(QStringLiteral("tower_damaged")));
    const qint64 totalDeaths = stats.buybackReadiness ? stats.buybackReadiness->totalDeaths : 0;
    const QString impact = stats.teamfightImpact ? CarryPhaseFormat::fmtRound(*stats.teamfightImpact)
                                                 : QStringLiteral("—");
    // These are totals, not differences, so they are passed as preformatted text with no value;
    // that keeps `CarryDiff` from adding a "+" or colouring them by sign. Seven kills and three
    // deaths read "7 / 3".
    QList<QWidget *> children{new CarryVerdict(
        QStringLiteral("Teamfight Impact"), impact, PhaseTone::flat,
        {{CarryPhaseFormat::fmtNum(carryReal(stats.heroDamageDealt)), QStringLiteral("Hero Dmg"), std::nullopt, {}},
         {CarryPhaseFormat::fmtNum(static_cast<double>(towerDamage)), QStringLiteral("Tower Dmg"), std::nullopt, {}},
         {QString::number(kills) + QStringLiteral(" / ") + QString::number(totalDeaths),
          QStringLiteral("Kills / Deaths"), std::nullopt, {}}})};
    // One key is enough to show the grid; cells whose keys are absent then read as 0.
    if (!focus.isEmpty()) {
        children.append(new PhaseGap(kCarryBlockGap));
        children.append(new CarrySub(
            QStringLiteral("Objective Focus"),
            new CarryStatGrid(3,
                              {{QStringLiteral("Kills"), fmtN(kills)},
                               {QStringLiteral("Roshan"),
                                fmtN(CarryPhaseFormat::intOf(focus.value(QStringLiteral("roshan_killed"))))},
                               {QStringLiteral("Tower Dmg"), CarryPhaseFormat::fmtNum(static_cast<double>(towerDamage))}},
                              false)));
    }
    // Without deaths there is nothing to plot, so the 3600 fallback in `timelineEnd` is not
    // reached from here.
    if (!deaths.isEmpty()) {
        children.append(new PhaseGap(kCarryBlockGap));
        children.append(new PhaseSubBlock(QStringLiteral("Buyback Readiness"),
                                          new PhaseBuybackTimeline(deaths, kLateStart, timelineEnd(durationSeconds, deaths)),
                                          new PhaseBuybackLegend(deaths)));
    }
    const QJsonObject &postAegis = stats.postAegisObjective;
    if (showsPostAegis(postAegis)) {
        // Only a JSON `true` counts as the team's Aegis; any other value, the number 1 included,
        // passes false.
        const QJsonValue got = postAegis.value(QStringLiteral("team_got_aegis"));
        children.append(new PhaseGap(kCarryBlockGap));
        children.append(new PostAegisBlock(got.isBool() && got.toBool(), carryAegisSide(postAegis, "team_stats"),
                                                   carryAegisSide(postAegis, "opponent_stats")));
    }
    return carryShell(2, children);
}

} // namespace kestrevan
