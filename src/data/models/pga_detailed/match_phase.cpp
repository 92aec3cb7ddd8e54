/*
 * Translates between the phases and their spellings through one table, indexed by phase in one
 * direction and searched by text in the other.
 */
#include "data/models/pga_detailed/match_phase.h"

namespace kestrevan {

namespace {

struct PhaseSpelling {
    MatchPhase phase;
    QStringView aiKey;
    QStringView statsKey;
    QStringView suffix;
};

// Rows must stay in the order of the enumerators, since spellingOf() uses the value as an
// unchecked index: Minutes10To30 is 1 and picks the second row.
constexpr PhaseSpelling kPhaseSpellings[] = {
    {MatchPhase::Minutes0To10, u"0_10_min", u"0-10_min", u"_0_10"},
    {MatchPhase::Minutes10To30, u"10_30_min", u"10-30_min", u"_10_30"},
    {MatchPhase::Minutes30Plus, u"30_plus_min", u"30+_min", u"_30_plus"},
};

const PhaseSpelling &spellingOf(MatchPhase phase)
{
    return kPhaseSpellings[static_cast<int>(phase)];
}

// The member pointer chooses the column to compare, so one search serves both kinds of key:
// "0-10_min" matches in statsKey but gives nothing in aiKey.
std::optional<MatchPhase> phaseSpelledAs(QStringView PhaseSpelling::*spelling, QStringView key)
{
    for (const PhaseSpelling &entry : kPhaseSpellings)
        if (entry.*spelling == key)
            return entry.phase;
    return std::nullopt;
}

} // namespace

QString aiPhaseKey(MatchPhase phase)
{
    return spellingOf(phase).aiKey.toString();
}

QString phaseStatsKey(MatchPhase phase)
{
    return spellingOf(phase).statsKey.toString();
}

QString phaseKeySuffix(MatchPhase phase)
{
    return spellingOf(phase).suffix.toString();
}

std::optional<MatchPhase> phaseFromAiKey(QStringView key)
{
    return phaseSpelledAs(&PhaseSpelling::aiKey, key);
}

std::optional<MatchPhase> phaseFromStatsKey(QStringView key)
{
    return phaseSpelledAs(&PhaseSpelling::statsKey, key);
}

} // namespace kestrevan
