#pragma once

#include "data/models/coach_roles.h"

#include <QList>
#include <QString>

namespace kestrevan {

struct PGADetailsModel;
struct PgaV3PhaseTake;

// The player's side as the Debrief shows it.
enum class PgaDebriefTeam { none, radiant, dire };

// The values the Debrief derives once from a record and hands down to its sections.
struct PgaDebriefFacts {
    bool won = false;
    qint64 ownScore = 0;
    qint64 enemyScore = 0;
    PgaDebriefTeam team = PgaDebriefTeam::none;
    QString rankName; // empty when the comparison rank has no name
    CoachRole role = CoachRole::carry;
    qint64 matchId = 0;

    static PgaDebriefFacts of(const PGADetailsModel &details);

    // "player_team" compared without case: "radiant" is the Radiant side, any other text Dire,
    // nothing no side. One rule for both the chip and the score order.
    static PgaDebriefTeam teamOf(const QString &playerTeam);

    // The one-sentence headline: the defining statement, else a rule over the phase scores and
    // the result.
    static QString phraseFor(const PGADetailsModel &details, const QList<PgaV3PhaseTake> &takes, bool won);
    static inline const QString kOpenedStrong =
        QStringLiteral("You opened strong. Then you lost the rhythm and the game slipped.");
    static inline const QString kStartedSlow =
        QStringLiteral("You started slow. Then you found the shape and closed the match.");
    static inline const QString kWon = QStringLiteral("You controlled the tempo through every phase and closed the deal.");
    static inline const QString kLost =
        QStringLiteral("The laning traded even. The mid game was where the match turned against you.");
};

} // namespace kestrevan
