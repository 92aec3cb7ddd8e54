#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace kestrevan {

// The three phases of a match that the analysis reports on. The sections spell them three ways;
// these functions are the only place that knows the spellings.
enum class MatchPhase {
    Minutes0To10,  // laning
    Minutes10To30, // mid game
    Minutes30Plus, // late game
};

inline constexpr std::array<MatchPhase, 3> kMatchPhases{MatchPhase::Minutes0To10, MatchPhase::Minutes10To30,
                                                        MatchPhase::Minutes30Plus};

// "0_10_min", "10_30_min", "30_plus_min": the keys of the AI phase analysis.
QString aiPhaseKey(MatchPhase phase);
// "0-10_min", "10-30_min", "30+_min": the keys of the phase-wise statistics.
QString phaseStatsKey(MatchPhase phase);
// "_0_10", "_10_30", "_30_plus": the suffix of a per-phase key ("bps_score_0_10").
QString phaseKeySuffix(MatchPhase phase);

// The phase a key names, exactly as spelled; nothing for any other text.
std::optional<MatchPhase> phaseFromAiKey(QStringView key);
std::optional<MatchPhase> phaseFromStatsKey(QStringView key);

} // namespace kestrevan
