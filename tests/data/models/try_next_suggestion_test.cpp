/*
 * Exercises the choice of heroes to try next, using small similarity files built in memory.
 * Anchors, the heroes already played, are looked up in the file, and their similar heroes are
 * filtered by score gain, games played, reasons and usable meta data. The role variant is fed a
 * list of hero stats in place of ready-made ids and game counts. The last tests cover how a
 * suggestion compares and prints, and how the footnote describes the data behind it.
 */
#include "data/models/try_next_suggestion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kestrevan;

namespace {

// Takes an optional score, so a summary without one can be built; the candidate and anchor helpers
// below accept plain numbers only.
MetaSummary meta(std::optional<double> score, std::optional<qint64> rank = std::nullopt, qint64 of = 0,
                 bool insufficient = false)
{
    MetaSummary m;
    m.score = score;
    m.rank = rank;
    m.of = of;
    m.insufficientData = insufficient;
    return m;
}

// The defaults supply a reason, a rank and sufficient data, so a test can spoil one property and
// know which one caused the rejection.
SimilarCandidate candidate(qint64 id, double score, QStringList reasons = {QStringLiteral("same lane pressure")},
                           std::optional<qint64> rank = 4)
{
    SimilarCandidate c;
    c.heroId = id;
    c.heroDisplay = QStringLiteral("Hero %1").arg(id);
    c.reasons = std::move(reasons);
    c.meta = meta(score, rank, 30);
    return c;
}

// The anchor's own rank is fixed at 10, unlike the candidate default of 4, which shows whose rank
// ends up in a suggestion.
void addAnchor(SimilarHeroesFile &file, qint64 id, double score, QList<SimilarCandidate> similar,
               bool insufficient = false)
{
    SimilarAnchor a;
    a.heroId = id;
    a.heroDisplay = QStringLiteral("Anchor %1").arg(id);
    a.meta = meta(score, 10, 30, insufficient);
    a.similar = std::move(similar);
    file.anchors.insert(id, a);
}

QList<qint64> heroIds(const QList<TryNextSuggestion> &suggestions)
{
    QList<qint64> ids;
    for (const TryNextSuggestion &s : suggestions)
        ids.append(s.heroId);
    return ids;
}

RoleHeroStatsModel hero(qint64 id, qint64 games)
{
    RoleHeroStatsModel h;
    h.heroId = id;
    h.gamesPlayed = games;
    h.winRate = 50;
    return h;
}

} // namespace

TEST(SelectTryNext, CandidateTests)
{
    const struct {
        const char *name;
        double anchorScore;
        SimilarCandidate candidate;
        qint64 gamesWithCandidate;
        bool chosen;
    } rows[] = {
        {"gain 0.02 passes", 0.50, candidate(20, 0.52), 0, true},
        {"gain 0.0199 fails", 0.50, candidate(20, 0.5199), 0, false},
        // 0.12 - 0.1 is 0.01999999999999999 in doubles: the threshold sits just under 0.02 for this.
        {"gain written as 0.02 passes despite rounding", 0.1, candidate(20, 0.12), 0, true},
        {"a loss fails", 0.50, candidate(20, 0.40), 0, false},
        {"played twice passes", 0.50, candidate(20, 0.60), 2, true},
        {"played three times fails", 0.50, candidate(20, 0.60), 3, false},
        {"no reason fails", 0.50, candidate(20, 0.60, {}), 0, false},
        {"the anchor itself fails", 0.50, candidate(1, 0.60), 0, false},
        {"another anchor fails", 0.50, candidate(2, 0.60), 0, false},
        {"a third anchor fails", 0.50, candidate(3, 0.60), 0, false},
        {"not a number passes", 0.50, candidate(20, std::numeric_limits<double>::quiet_NaN()), 0, true},
    };
    // The not-a-number row fixes the direction of the gain check. Every ordered comparison with
    // NaN is false, so a test that rejects gains below the threshold lets it through, while one
    // that accepts gains at or above the threshold would drop it.
    for (const auto &row : rows) {
        SimilarHeroesFile file;
        addAnchor(file, 1, row.anchorScore, {row.candidate});
        // Heroes 2 and 3 are anchors by id but have no entry in the file, so a suggestion can only
        // come from hero 1.
        const QHash<qint64, qint64> games{{1, 10}, {2, 8}, {3, 5}, {20, row.gamesWithCandidate}};
        const auto result = selectTryNext({1, 2, 3}, games, file);
        EXPECT_EQ(result.size(), row.chosen ? 1 : 0) << row.name;
    }
}

TEST(SelectTryNext, CandidateMetaDataMustBeUsable)
{
    SimilarHeroesFile file;
    // The helper needs a number, so the score is removed afterwards. Hero 21 keeps a high 0.9,
    // which would win if its insufficient-data flag were ignored.
    SimilarCandidate noScore = candidate(20, 0);
    noScore.meta.score.reset();
    SimilarCandidate insufficient = candidate(21, 0.9);
    insufficient.meta.insufficientData = true;
    addAnchor(file, 1, 0.5, {noScore, insufficient, candidate(22, 0.6)});
    EXPECT_EQ(heroIds(selectTryNext({1}, {}, file)), QList<qint64>{22});
}

TEST(SelectTryNext, AnchorsWithoutUsableMetaYieldNothingEvenWithStrongCandidates)
{
    SimilarHeroesFile file;
    addAnchor(file, 1, 0.5, {candidate(20, 0.9)}, /*insufficient=*/true);
    // Built by hand because addAnchor cannot leave out the score. Without an anchor score there is
    // no gain to compute, however strong the candidate is.
    SimilarAnchor noScore;
    noScore.heroId = 2;
    noScore.meta = meta(std::nullopt, 1, 30);
    noScore.similar = {candidate(21, 0.9)};
    file.anchors.insert(2, noScore);
    // Hero 4 is not in the file at all.
    EXPECT_TRUE(selectTryNext({1, 2, 4}, {}, file).isEmpty());
}

TEST(SelectTryNext, SharedCandidateGoesToTheFirstAnchorAndTwoIsTheLimit)
{
    SimilarHeroesFile file;
    addAnchor(file, 1, 0.5, {candidate(20, 0.6)});
    addAnchor(file, 2, 0.5, {candidate(20, 0.6), candidate(21, 0.6)});
    addAnchor(file, 3, 0.5, {candidate(22, 0.6)});
    // Anchor 1 takes hero 20, so anchor 2 moves on to its next candidate, 21. Hero 22 would
    // qualify as well, but two suggestions have been found by then.
    const auto result = selectTryNext({1, 2, 3}, {}, file);
    EXPECT_EQ(heroIds(result), (QList<qint64>{20, 21}));
    ASSERT_EQ(result.size(), 2);
    EXPECT_EQ(result[0].sourceHeroId, 1);
    EXPECT_EQ(result[1].sourceHeroId, 2);
    EXPECT_EQ(result[1].sourceHeroName, QStringLiteral("Anchor 2"));
    EXPECT_EQ(result[1].heroName, QStringLiteral("Hero 21"));
    EXPECT_EQ(result[1].reason, QStringLiteral("same lane pressure"));
    EXPECT_EQ(result[1].metaRank, 4);
    EXPECT_EQ(result[1].metaOf, 30);
}

TEST(SelectTryNext, OnlyTheFirstThreeAnchorsCount)
{
    SimilarHeroesFile file;
    addAnchor(file, 4, 0.5, {candidate(20, 0.6)});
    // Heroes 1 to 3 are not in the file but still use up the three anchor places, so hero 4 is not
    // consulted. In second place, below, it is.
    EXPECT_TRUE(selectTryNext({1, 2, 3, 4}, {}, file).isEmpty());
    EXPECT_EQ(heroIds(selectTryNext({1, 4}, {}, file)), QList<qint64>{20});
}

TEST(SelectTryNextForRole, GamesOfAHeroListedTwiceAreAddedAndTheFirstThreeAreAnchors)
{
    SimilarHeroesFile file;
    addAnchor(file, 1, 0.5, {candidate(20, 0.6)});
    // Hero 21 would be a valid suggestion if hero 5 became an anchor. The repeated hero 20 fills
    // the second and third places, which leaves hero 5 out in the next check.
    addAnchor(file, 5, 0.5, {candidate(21, 0.6)});
    // Hero 20 appears twice with 2 games each: 4 in all, so it is no longer new.
    EXPECT_TRUE(selectTryNextForRole({hero(1, 9), hero(20, 2), hero(20, 2), hero(5, 1)}, file).isEmpty());
    // Two games alone would still allow hero 20, but here it is an anchor itself and so cannot be
    // suggested.
    EXPECT_EQ(heroIds(selectTryNextForRole({hero(1, 9), hero(20, 2)}, file)), QList<qint64>{});
    EXPECT_EQ(heroIds(selectTryNextForRole({hero(1, 9), hero(7, 2)}, file)), QList<qint64>{20});
    EXPECT_TRUE(selectTryNextForRole({}, file).isEmpty());
}

TEST(TryNextSuggestion, EqualityIgnoresNamesAndTextFormShowsTheRank)
{
    TryNextSuggestion a{20, QStringLiteral("A"), 1, QStringLiteral("S"), QStringLiteral("r"), 3, 30};
    TryNextSuggestion b = a;
    b.heroName = QStringLiteral("other");
    b.sourceHeroName = QStringLiteral("other");
    EXPECT_EQ(a, b);
    // Equal values must have equal hashes, so the hash has to leave out the two names just as the
    // comparison does.
    EXPECT_EQ(qHash(a), qHash(b));
    b.metaRank.reset();
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a.toString(), QStringLiteral("TryNextSuggestion(20 plays like 1, #3/30)"));
    EXPECT_EQ(tryNextRankText(3, QStringLiteral("soft_support")), QStringLiteral("#3 soft support"));
}

TEST(TryNextFootnote, LabelAndDate)
{
    const struct {
        const char *name;
        QMap<QString, double> shares;
        std::optional<QString> through;
        QString expected;
    } rows[] = {
        {"divine 0.6 + immortal 0.25", {{"divine", 0.6}, {"immortal", 0.25}}, std::nullopt,
         QStringLiteral("From mostly Divine+ games")},
        {"divine 0.84 only", {{"divine", 0.84}}, std::nullopt, QStringLiteral("From high-MMR games")},
        {"no shares", {}, std::nullopt, QStringLiteral("From high-MMR games")},
        {"a date", {{"immortal", 0.9}}, QStringLiteral("2026-03-05"),
         QStringLiteral("From mostly Divine+ games through 5 Mar 2026")},
        {"a date and time", {}, QStringLiteral("2026-11-20T10:00:00Z"),
         QStringLiteral("From high-MMR games through 20 Nov 2026")},
        {"no date in it", {}, QStringLiteral("last week"), QStringLiteral("From high-MMR games")},
    };
    // The shares of divine and immortal are added: 0.6 + 0.25 = 0.85 earns the Divine+ label and
    // 0.84 does not. A through value without a readable date drops only the date part of the text.
    for (const auto &row : rows) {
        SharedDataVersion version;
        SharedDataCorpus corpus;
        corpus.bracketShares = row.shares;
        corpus.through = row.through;
        version.corpus = corpus;
        EXPECT_EQ(tryNextFootnote(version), row.expected) << row.name;
    }
    // A corpus without shares still gets the general label; without any corpus there is no
    // footnote.
    EXPECT_FALSE(tryNextFootnote(SharedDataVersion{}));
}
