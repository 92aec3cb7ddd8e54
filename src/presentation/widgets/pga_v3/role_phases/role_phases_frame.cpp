/*
 * Holds the pieces that the role phase views have in common: the phase titles, the card that
 * spaces its blocks, and builders that turn optional match data into ready blocks. Missing data is
 * settled here, as a dash, an empty optional or a null block, so a view can pass its model's
 * optionals straight in.
 */
#include "presentation/widgets/pga_v3/role_phases/role_phases_frame.h"

#include "presentation/widgets/pga_v3/buyback_timeline/phase_buyback_legend.h"
#include "presentation/widgets/pga_v3/buyback_timeline/phase_buyback_timeline.h"
#include "presentation/widgets/pga_v3/phase_gauges/phase_gauges.h"

namespace kestrevan {

const std::array<RolePhaseTitle, 3> &rolePhaseTitles()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const std::array<RolePhaseTitle, 3> titles{{
        {QStringLiteral("PHASE 1 · 0–10 MIN"), QStringLiteral("Laning")},
        {QStringLiteral("PHASE 2 · 10–30 MIN"), QStringLiteral("Mid game")},
        {QStringLiteral("PHASE 3 · 30+ MIN"), QStringLiteral("Late game")},
    }};
    return titles;
}

PhaseV3Shell *rolePhaseShell(int phase, const QString &subtitle, const QList<QWidget *> &blocks)
{
    constexpr double kBlockGap = 12;
    QList<QWidget *> children;
    for (QWidget *block : blocks) {
        // A gap goes before every block but the first, so three blocks become five children and
        // the card has no gap at either end.
        if (!children.isEmpty())
            children.append(new PhaseGap(kBlockGap));
        children.append(block);
    }
    // The index is not range-checked; a phase outside 0 to 2 would read past the titles.
    return new PhaseV3Shell(rolePhaseTitles()[static_cast<std::size_t>(phase)].title, subtitle, children);
}

PhaseTone laneResultTone(const QString &result)
{
    if (result == u"won")
        return PhaseTone::up;
    if (result == u"lost")
        return PhaseTone::down;
    return PhaseTone::flat;
}

PhaseVerdictCard *laneResultCard(const std::optional<QString> &laneResult, const QList<PhaseVerdictStat> &stats)
{
    // Lower-casing first lets "Won" match the tone's exact comparison. An absent result becomes an
    // empty text, which gives the dash and the flat tone.
    const QString result = laneResult.value_or(QString()).toLower();
    return new PhaseVerdictCard(QStringLiteral("Lane Result"), result.isEmpty() ? QStringLiteral("—") : result.toUpper(),
                                laneResultTone(result), stats);
}

PhaseLevelBlock *levelAtTenBlock(const std::optional<LevelAtTen> &level)
{
    // Each field gets its own empty optional when the level is unknown, so a real 0 stays distinct
    // from no value.
    return new PhaseLevelBlock(level ? std::optional<qint64>(level->levelGained) : std::nullopt,
                               level ? std::optional<qint64>(level->currentXp) : std::nullopt,
                               level ? std::optional<QString>(level->xpProgressToNextLevel) : std::nullopt,
                               QStringLiteral("Level @ 10 min"));
}

PhaseSubBlock *roleBuybackBlock(const std::optional<BuybackReadiness> &readiness, qint64 durationSeconds)
{
    const QList<DeathLog> deaths = readiness ? readiness->deathLogs : QList<DeathLog>();
    // The null result stands for "no block", so a caller has to test it before adding it to a
    // card.
    if (deaths.isEmpty())
        return nullptr;
    const qint64 end = durationSeconds > 0 ? durationSeconds : kRolePhaseLateFallbackEnd;
    return new PhaseSubBlock(QStringLiteral("Buyback Readiness"),
                             new PhaseBuybackTimeline(deaths, kRolePhaseLateStart, end), new PhaseBuybackLegend(deaths));
}

std::optional<QString> rolePhaseTimesNote(const QJsonArray &times)
{
    QStringList parts;
    for (const QJsonValue &time : times) {
        // True for whole numbers as well, since JSON has one number type. With 125, "x" and 600
        // the text is left out and the note reads "2:05 · 10:00".
        if (time.isDouble())
            parts.append(PgaV3Format::fmtTime(time.toDouble()));
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" · "));
}

PhaseChipVariant rolePhaseCountVariant(qint64 count)
{
    return count < 1 ? PhaseChipVariant::muted : PhaseChipVariant::flat;
}

} // namespace kestrevan
