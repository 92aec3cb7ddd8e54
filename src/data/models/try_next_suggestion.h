#pragma once

#include "data/models/player_stats/role_hero_stats_model.h"
#include "data/models/similar_heroes_models.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace kestrevan {

// A hero to try next: plays like one of the player's heroes, rates better in the meta, and is
// still almost new to the player.
struct TryNextSuggestion {
    qint64 heroId = 0;
    QString heroName; // the dataset's name; "" when absent
    qint64 sourceHeroId = 0;
    QString sourceHeroName;
    QString reason;
    std::optional<qint64> metaRank;
    qint64 metaOf = 0;

    // "TryNextSuggestion(<hero> plays like <source>, #<rank>/<of>)".
    QString toString() const;

    // The names take no part.
    friend bool operator==(const TryNextSuggestion &a, const TryNextSuggestion &b)
    {
        return a.heroId == b.heroId && a.sourceHeroId == b.sourceHeroId && a.reason == b.reason &&
               a.metaRank == b.metaRank && a.metaOf == b.metaOf;
    }
};

size_t qHash(const TryNextSuggestion &suggestion, size_t seed = 0);

namespace try_next {

// Just under 0.02 and 0.85, so that values written as 0.02 and 0.85 pass despite rounding.
inline constexpr double kMinMetaGain = 0.019999999;
inline constexpr double kDivinePlusShare = 0.849999999;
inline constexpr int kMaxSuggestions = 2;
inline constexpr int kMaxAnchors = 3;
inline constexpr qint64 kMaxGamesPlayed = 2;

} // namespace try_next

// Up to two suggestions for the first three of the player's heroes in a role (games of a hero
// listed twice are added).
QList<TryNextSuggestion> selectTryNextForRole(const QList<RoleHeroStatsModel> &heroes, const SimilarHeroesFile &file);
// At most one suggestion per anchor (the first three count), in anchor order, at most two in all.
QList<TryNextSuggestion> selectTryNext(const QList<qint64> &anchorHeroIds, const QHash<qint64, qint64> &gamesByHero,
                                       const SimilarHeroesFile &file);

// "From mostly Divine+ games through 5 Mar 2026", "From high-MMR games"; none without a corpus.
std::optional<QString> tryNextFootnote(const SharedDataVersion &dataVersion);
// "#3 soft support".
QString tryNextRankText(qint64 rank, const QString &roleKey);

} // namespace kestrevan
