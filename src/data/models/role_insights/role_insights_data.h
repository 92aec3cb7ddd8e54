#pragma once

#include "data/models/role_insights/role_insights_enums.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace kestrevan {

// The parsed role insights and their records: immutable values built by RoleInsightsPayload and
// read by every role-insights view. Everything here is a pure function of its inputs.

// How many of the window's games earned each tag for one stat.
struct RiTagCounts {
    int standout = 0;
    int solid = 0;
    int opportunity = 0;
    int critical = 0;

    friend bool operator==(const RiTagCounts &, const RiTagCounts &) = default;
};

inline constexpr RiTagCounts kRiNoTags{};

// One stat of a role sheet.
struct RiStat {
    // Tones of a stat without a verdict.
    static constexpr quint32 kJudgedTone = 0xFFCBD5E1;
    static constexpr quint32 kPlaceholderTone = 0xFF64748B;

    QString key;
    QString label;
    QString shortLabel;
    RiCategory category = RiCategory::otherStats;
    double score = 0; // 0 on the hub circle, 10 on the outer ring; not clamped
    std::optional<RiVerdict> verdict;
    int n = 0; // games the stat was judged on
    int goodPct = 0;
    int badPct = 0;
    RiTagCounts tags;
    bool judged = false; // false for a placeholder

    // A stat allowed for the role that has no usable judgement.
    static RiStat noData(RiCategory category, const QString &key, const QString &label, const QString &shortLabel);

    // The verdict's colour; without one, a brighter grey for a judged stat than for a placeholder.
    quint32 tone() const;
    // 100 − good − bad, clamped to 0 … 100.
    int neutralPct() const;
    // The tags, one per tagged game, shuffled in an order fixed by the key and the counts, so
    // the same stat looks the same on every run while stats differ from each other.
    QList<RiTag> timeline() const;

    friend bool operator==(const RiStat &, const RiStat &) = default;
};

// The judged stats of one role.
struct RiRoleSheet {
    int gamesInWindow = 0;
    QList<RiStat> perfStats; // the performance web's axes, group after group
    QList<RiStat> allStats;  // every allowed stat, by category, then in arrival order

    friend bool operator==(const RiRoleSheet &, const RiRoleSheet &) = default;
};

// One hero within a role.
struct RiHeroTally {
    int heroId = 0;
    int gamesPlayed = 0;
    double winRate = 0; // percent

    int wins() const;
    int losses() const;

    friend bool operator==(const RiHeroTally &, const RiHeroTally &) = default;
};

// One role's share of the player's games.
struct RiRoleSummary {
    int games = 0;
    std::optional<double> reportedWinRate; // percent
    QList<RiHeroTally> heroes;             // most games first

    int countedGames() const;
    // The reported rate, else the heroes' rate weighted by their games, else 0.
    double winRate() const;
    bool hasWinRate() const { return reportedWinRate.has_value() || countedGames() >= 1; }
    int wins() const;
    int losses() const;
    // This role's fraction of `total` games, 0 … 1.
    double shareOf(int total) const;

    friend bool operator==(const RiRoleSummary &, const RiRoleSummary &) = default;
};

struct RiCoachingBullet {
    QString headline;
    QString explanation;
    std::optional<RiCategory> category;

    friend bool operator==(const RiCoachingBullet &, const RiCoachingBullet &) = default;
};

// One role's coaching points, each list in server order.
struct RiRoleCoaching {
    QList<RiCoachingBullet> strengths;
    QList<RiCoachingBullet> areasToImprove;
    QList<RiCoachingBullet> inconsistent;

    friend bool operator==(const RiRoleCoaching &, const RiRoleCoaching &) = default;
};

// The whole parsed payload. The maps hold their roles in role order.
struct RoleInsightsData {
    QString playerName = QStringLiteral("Player");
    QString rankName;
    int window = 50;
    int minGames = 5;
    QMap<RiRole, int> gamesByRole;           // every role
    QMap<RiRole, RiRoleSheet> sheets;        // roles with a usable sheet
    QMap<RiRole, RiRoleCoaching> coaching;   // roles with coaching points
    QMap<RiRole, RiRoleSummary> summaries;   // roles in the role distribution
    int totalMatchesAnalyzed = 0;

    // The games that unlock a role: its sheet's games in the window, else its games overall.
    int lockGames(RiRole role) const;
    bool isLocked(RiRole role) const;
    // All five roles, most games first; ties keep role order.
    QList<RiRole> rolesByGames() const;
    // The first summary with the strictly largest games; none when no role has a game.
    std::optional<RiRole> mostPlayedRole() const;

    friend bool operator==(const RoleInsightsData &, const RoleInsightsData &) = default;
};

} // namespace kestrevan
