/*
 * Derives the words and numbers of a phase take from the AI phase and the match record, without
 * keeping state. What the AI phase supplies comes first; the record fills the gaps through
 * fallbacks chosen by phase. The statistics arrive as a PhaseStats base pointer, and the role
 * class found by dynamic_cast decides which fields can be read. An empty phase is turned into a
 * null pointer, on which every cast fails, so it needs no separate branch.
 */
#include "presentation/widgets/pga_v3/debrief/phase_take/debrief_phase_rules.h"

#include "core/utils/pga_v3_format.h"
#include "data/models/pga_detailed/carry_phase_stats.h"
#include "data/models/pga_detailed/hard_support_phase_stats.h"
#include "data/models/pga_detailed/mid_phase_stats.h"
#include "data/models/pga_detailed/offlane_phase_stats.h"
#include "data/models/pga_detailed/pga_details_model.h"
#include "data/models/pga_detailed/soft_support_phase_stats.h"
#include "presentation/widgets/pga_v3/adapter/pga_v3_data_adapter.h"

#include <cmath>

namespace kestrevan {

namespace {

// Takes the name by value, so the caller's string keeps its underscores: "last_hits" is shown as
// "last hits".
QString debriefSpaced(QString name) { return name.replace(u'_', u' '); }

// The laning deaths of the mid, offlane and soft support classes share one spelling.
template <typename Stats> std::optional<qint64> debriefRoleDeaths(const Stats &stats, MatchPhase which)
{
    switch (which) {
    case MatchPhase::Minutes0To10:
        return stats.deathsAt10;
    case MatchPhase::Minutes10To30:
        return stats.deaths1030;
    // Leaves the switch for the return below, so the function ends in a return for whatever value
    // comes in.
    case MatchPhase::Minutes30Plus:
        break;
    }
    return stats.deaths30Plus;
}

// A carry has a gap for the first two phases and none for the late one. The mid figure is a single
// one and is given for whichever phase is asked. Other roles and null statistics give no gap.
std::optional<double> debriefGpmGap(const PhaseStats *stats, MatchPhase which)
{
    if (const auto *carry = dynamic_cast<const CarryPhaseStats *>(stats))
        return which == MatchPhase::Minutes0To10 ? carry->gpmDiff010
               : which == MatchPhase::Minutes10To30 ? carry->gpmDiff1030
                                                    : std::nullopt;
    if (const auto *mid = dynamic_cast<const MidPhaseStats *>(stats))
        return mid->gpmDiffVsOpponent;
    return std::nullopt;
}

} // namespace

DebriefVerdict DebriefPhaseRules::verdictFor(double score)
{
    if (score >= 7)
        return {kKeep, PgaDebriefTone::good};
    if (score > 0 && score < 5)
        return {kFix, PgaDebriefTone::bad};
    return {kTighten, PgaDebriefTone::caution};
}

QString DebriefPhaseRules::justificationFor(const PgaV3PhaseTake &take)
{
    const QString trimmed = take.phase.scoreJustification.trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    // With the label "Laning" and a score of 7.2 this reads "Laning scored 7.2/10, your strongest
    // stretch."
    const QString scored = take.label + QStringLiteral(" scored ") + QString::number(take.phase.score, 'f', 1);
    return scored + (take.phase.score >= 7 ? QStringLiteral("/10, your strongest stretch.")
                                           : QStringLiteral("/10, room to grow."));
}

MatchPhase DebriefPhaseRules::statsPhaseFor(const QString &takeKey)
{
    const std::optional<MatchPhase> phase = phaseFromAiKey(takeKey);
    return phase.value_or(MatchPhase::Minutes30Plus);
}

qint64 DebriefPhaseRules::deathsForPhase(const PhaseData &phase, MatchPhase which)
{
    // The statistics are ignored when the phase is marked empty, even if a pointer is set.
    const PhaseStats *stats = phase.isEmpty ? nullptr : phase.stats.get();
    std::optional<qint64> deaths;
    if (const auto *carry = dynamic_cast<const CarryPhaseStats *>(stats)) {
        deaths = which == MatchPhase::Minutes0To10    ? carry->deaths10
                 : which == MatchPhase::Minutes10To30 ? carry->deaths1030
                                                      : carry->deaths30Plus;
    } else if (const auto *mid = dynamic_cast<const MidPhaseStats *>(stats)) {
        deaths = debriefRoleDeaths(*mid, which);
    } else if (const auto *offlane = dynamic_cast<const OfflanePhaseStats *>(stats)) {
        deaths = debriefRoleDeaths(*offlane, which);
    } else if (const auto *soft = dynamic_cast<const SoftSupportPhaseStats *>(stats)) {
        deaths = debriefRoleDeaths(*soft, which);
    } else if (const auto *hard = dynamic_cast<const HardSupportPhaseStats *>(stats)) {
        // For a hard support the count sits inside a KDA record that may itself be absent, so that
        // is checked before reading it.
        const std::optional<KdaInfo> &kda = which == MatchPhase::Minutes0To10    ? hard->kdaInfo010
                                            : which == MatchPhase::Minutes10To30 ? hard->kdaInfo1030
                                                                                 : hard->kdaInfo30Plus;
        if (kda)
            deaths = kda->deaths;
    }
    // A count the record lacks is reported as 0, so callers can't tell it from a phase without
    // deaths.
    return deaths.value_or(0);
}

DebriefProofStats DebriefPhaseRules::strengthAndConcern(const PgaV3PhaseTake &take, const HeroSpecificInfo &hero,
                                                        const PhaseData &phase)
{
    const PhaseStats *stats = phase.isEmpty ? nullptr : phase.stats.get();
    const auto *carry = dynamic_cast<const CarryPhaseStats *>(stats);
    const MatchPhase which = statsPhaseFor(take.key);
    // Kept beside which because the two differ for an unknown key: which falls back to the late
    // phase, while known stays empty and switches off the fallbacks below.
    const std::optional<MatchPhase> known = phaseFromAiKey(take.key);
    DebriefProofStats proof;

    // A key stat from the AI phase wins in any phase, even under an unknown key.
    if (take.phase.keyStat) {
        proof.strength = DebriefProofRow{debriefSpaced(take.phase.keyStat->name), take.phase.keyStat->value};
    } else if (known == MatchPhase::Minutes0To10) {
        // The hero's count is used from 1 up; 0 counts as not recorded and leads to the carry
        // statistics, where 0 is shown as it is. With neither, the dash stays.
        QString value = QStringLiteral("\u2014");
        if (hero.lastHitsAt10 >= 1)
            value = QString::number(hero.lastHitsAt10);
        else if (carry && carry->lh10)
            value = QString::number(*carry->lh10);
        proof.strength = DebriefProofRow{QStringLiteral("Last hits @ 10"), value};
    } else if (known == MatchPhase::Minutes10To30) {
        proof.strength = DebriefProofRow{QStringLiteral("GPM"), QString::number(hero.gpm)};
    } else if (known == MatchPhase::Minutes30Plus) {
        proof.strength = DebriefProofRow{QStringLiteral("Hero damage"), PgaV3Format::fmtK(double(hero.heroDamage))};
    }

    // A concern without a name is treated as missing, so the record is searched instead.
    if (take.phase.concern && !take.phase.concern->name.isEmpty()) {
        proof.concern = DebriefProofRow{debriefSpaced(take.phase.concern->name), take.phase.concern->value};
        return proof;
    }
    // Under an unknown key there is no phase to judge, so the result holds at most the AI key
    // stat.
    if (!known)
        return proof;
    const qint64 deaths = deathsForPhase(phase, which);
    const std::optional<double> gap = debriefGpmGap(stats, which);
    const auto deathsRow = [deaths] { return DebriefProofRow{QStringLiteral("Deaths"), QString::number(deaths)}; };
    // Reads the gap without a check, so call it only after testing that a gap is there.
    const auto gapRow = [&gap] { return DebriefProofRow{QStringLiteral("GPM deficit"), PgaV3Format::fmtDelta(*gap)}; };
    // Within a phase the first condition that holds wins and the rest aren't looked at. In the
    // first ten minutes a net worth gap of -800 with two deaths shows the net worth, not the
    // deaths. If none holds, the concern stays empty.
    switch (*known) {
    case MatchPhase::Minutes0To10:
        if (hero.netWorthDifferenceAt10 < 0)
            proof.concern = DebriefProofRow{QStringLiteral("NW deficit @ 10"),
                                            PgaV3Format::fmtDelta(double(hero.netWorthDifferenceAt10))};
        else if (deaths >= 1)
            proof.concern = deathsRow();
        else if (gap && *gap < 0)
            proof.concern = gapRow();
        break;
    case MatchPhase::Minutes10To30: {
        const double share = hero.teamfightParticipation;
        // A single death is let pass in this phase, unlike in the other two. With one death, no
        // negative gap and a share of 0.45, the row reads "45%"; a share of 0 yields no concern.
        if (deaths >= 2)
            proof.concern = deathsRow();
        else if (gap && *gap < 0)
            proof.concern = gapRow();
        else if (share > 0 && share < 0.5)
            proof.concern = DebriefProofRow{QStringLiteral("Teamfight %"),
                                            QString::number(std::lround(share * 100)) + u'%'};
        break;
    }
    case MatchPhase::Minutes30Plus:
        // One death is enough here. The teamfight impact exists for carries alone, so other roles
        // without deaths get no concern.
        if (deaths >= 1)
            proof.concern = deathsRow();
        else if (carry && carry->teamfightImpact && *carry->teamfightImpact < 50)
            proof.concern = DebriefProofRow{QStringLiteral("Teamfight impact"),
                                            QString::number(*carry->teamfightImpact, 'f', 0)};
        break;
    }
    return proof;
}

DebriefProofStats DebriefPhaseRules::strengthAndConcern(const PgaV3PhaseTake &take, const PGADetailsModel &details)
{
    // The phase data is picked with the same key mapping the other overload uses for its own
    // lookups, so data and phase agree, also for an unknown key.
    return strengthAndConcern(take, details.heroSpecificInfo, details.phaseWiseStats.phase(statsPhaseFor(take.key)));
}

} // namespace kestrevan
