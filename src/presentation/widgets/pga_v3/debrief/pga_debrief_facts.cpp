/*
 * Reduces a match record to the few values the Debrief's sections share, and picks a fallback
 * headline. The score order and the team both come from teamOf, so they cannot disagree.
 */
#include "presentation/widgets/pga_v3/debrief/pga_debrief_facts.h"

#include "core/utils/game_data/rank_icon_helper.h"
#include "core/utils/pga_v3_format.h"
#include "data/models/pga_detailed/pga_details_model.h"
#include "presentation/widgets/pga_v3/adapter/pga_v3_data_adapter.h"

namespace kestrevan {

PgaDebriefTeam PgaDebriefFacts::teamOf(const QString &playerTeam)
{
    if (playerTeam.isEmpty())
        return PgaDebriefTeam::none;
    return playerTeam.compare(u"radiant", Qt::CaseInsensitive) == 0 ? PgaDebriefTeam::radiant : PgaDebriefTeam::dire;
}

PgaDebriefFacts PgaDebriefFacts::of(const PGADetailsModel &details)
{
    const HeroSpecificInfo &hero = details.heroSpecificInfo;
    const GeneralMatchInfo &match = details.generalMatchInfo;
    PgaDebriefFacts facts;
    // Any result other than "won", an empty one included, counts as not won.
    facts.won = hero.result.toLower() == u"won";
    facts.team = teamOf(hero.playerTeam);
    const bool radiant = facts.team == PgaDebriefTeam::radiant;
    // Every team but Radiant, none included, takes the Dire score as its own.
    facts.ownScore = radiant ? match.radiantScore : match.direScore;
    facts.enemyScore = radiant ? match.direScore : match.radiantScore;
    facts.rankName = RankIconHelper::getRankNameFromRankInfo(match.comparisonRank).value_or(QString());
    // The actual position is used only when the position is empty.
    facts.role = PgaV3Format::role(hero.position.isEmpty() ? hero.actualPosition : hero.position);
    facts.matchId = match.matchId;
    return facts;
}

QString PgaDebriefFacts::phraseFor(const PGADetailsModel &details, const QList<PgaV3PhaseTake> &takes, bool won)
{
    if (!details.summary.definingStatement.isEmpty())
        return details.summary.definingStatement;
    QList<double> scores;
    for (const PgaV3PhaseTake &take : takes) {
        // Phases without a positive score are left out, so the comparison runs between the first
        // and last scored ones.
        if (take.phase.score > 0)
            scores.append(take.phase.score);
    }
    if (!scores.isEmpty()) {
        const double first = scores.first();
        const double last = scores.last();
        // Scores of 7, 0 and 5 compare 7 with 5, and 2 is above 1.5. A difference of exactly 1.5
        // falls through to the result.
        if (first - last > 1.5)
            return kOpenedStrong;
        if (last - first > 1.5)
            return kStartedSlow;
    }
    return won ? kWon : kLost;
}

} // namespace kestrevan
