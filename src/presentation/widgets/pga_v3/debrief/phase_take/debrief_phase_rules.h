#pragma once

#include "core/theme/pga_debrief_styles.h"
#include "data/models/pga_detailed/match_phase.h"

#include <QString>

#include <optional>

namespace kestrevan {

struct HeroSpecificInfo;
struct PGADetailsModel;
struct PgaV3PhaseTake;
struct PhaseData;

// A named number of the proof card.
struct DebriefProofRow {
    QString name;
    QString value;
    friend bool operator==(const DebriefProofRow &, const DebriefProofRow &) = default;
};

struct DebriefProofStats {
    std::optional<DebriefProofRow> strength;
    std::optional<DebriefProofRow> concern;
};

// The verdict of a phase take: a word and the tone that colours it.
struct DebriefVerdict {
    QString word;
    PgaDebriefTone tone = PgaDebriefTone::caution;
    friend bool operator==(const DebriefVerdict &, const DebriefVerdict &) = default;
};

// What a phase take derives from its AI phase and the match. Pure functions.
class DebriefPhaseRules {
public:
    DebriefPhaseRules() = delete;

    static inline const QString kKeep = QStringLiteral("KEEP DOING");
    static inline const QString kTighten = QStringLiteral("TIGHTEN THIS");
    static inline const QString kFix = QStringLiteral("FIX THIS");

    // At least 7 keeps; above 0 and under 5 fixes; anything else (0 included) tightens.
    static DebriefVerdict verdictFor(double score);
    // The trimmed justification, else a sentence from the label and the score.
    static QString justificationFor(const PgaV3PhaseTake &take);
    // The phase-wise statistics phase that a take key reads (any unknown key the late phase).
    static MatchPhase statsPhaseFor(const QString &takeKey);
    // The phase's deaths by the role class the record holds; 0 for an empty phase.
    static qint64 deathsForPhase(const PhaseData &phase, MatchPhase which);
    static DebriefProofStats strengthAndConcern(const PgaV3PhaseTake &take, const HeroSpecificInfo &hero,
                                                const PhaseData &phase);
    // The same for a take of `details`.
    static DebriefProofStats strengthAndConcern(const PgaV3PhaseTake &take, const PGADetailsModel &details);
};

} // namespace kestrevan
