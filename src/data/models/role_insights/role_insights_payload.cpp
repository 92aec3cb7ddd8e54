/*
 * Builds one RoleInsightsData from the statistics and insights maps: role sheets first, then
 * summaries and game counts, the match total, coaching points and names. The order matters,
 * because a role's game count falls back on its sheet and the match total falls back on the
 * summaries. A JsonOrderIndex is followed down beside the statistics objects, since QJsonObject
 * itself iterates its keys sorted. The strict readers report a wrongly typed value by exception,
 * which the public parse turns into an error result.
 */
#include "data/models/role_insights/role_insights_payload.h"

#include "core/utils/json_errors.h"
#include "core/utils/ordered_json.h"
#include "core/utils/string_extensions.h"
#include "data/models/role_insights/role_stat_tables.h"
#include "data/models/role_insights/stat_vocabulary.h"
#include "data/models/strict_json.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrevan {

namespace {

// A number truncated toward zero and held within int; missing or null: `fallback`.
int riInt(const QJsonObject &json, const QString &key, int fallback)
{
    const std::optional<double> number = strict::optionalNumber(json, key);
    if (!number)
        return fallback;
    // Both int limits are exact as doubles, so clamping before the cast keeps the conversion
    // defined: -2.7 becomes -2 and 3000000000 becomes 2147483647.
    constexpr double kMin = std::numeric_limits<int>::min();
    constexpr double kMax = std::numeric_limits<int>::max();
    return int(std::clamp(std::trunc(*number), kMin, kMax));
}

// An absent number and a real zero look the same to the caller; use strict::optionalNumber
// directly where the difference matters.
double riReal(const QJsonObject &json, const QString &key)
{
    return strict::optionalNumber(json, key).value_or(0.0);
}

// Lets callers read through levels that may be absent: every lookup in the empty object simply
// finds nothing.
QJsonObject riObjectOrEmpty(const QJsonObject &json, const QString &key)
{
    return strict::optionalObject(json, key).value_or(QJsonObject());
}

struct RiStatNames {
    QString label;
    QString shortLabel;
    RiCategory category = RiCategory::otherStats;
};

// The vocabulary's names, else the payload's label (or the key) and the key's first letters.
RiStatNames riStatNames(const QString &key, const std::optional<QString> &payloadLabel)
{
    // A term known to the vocabulary wins over any label the payload sends. An unknown key such as
    // "gold_lost" without a label is shown as "gold_lost", shortened to "GOLD", under otherStats.
    if (const RiStatTerm *term = riStatTerm(key))
        return {term->label, term->shortLabel, term->category};
    return {payloadLabel.value_or(key), key.left(4).toUpper(), RiCategory::otherStats};
}

RiStat riPlaceholder(const QString &key, const RiStatNames &names)
{
    return RiStat::noData(names.category, key, names.label, names.shortLabel);
}

// None for a value that is not an object. A stat counts as judged only when it comes from the
// tagged source and has a verdict or enough games behind it; otherwise its numbers are dropped.
std::optional<RiStat> riParseStat(const QString &key, const QJsonValue &value, int minGames)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject json = value.toObject();
    const RiStatNames names = riStatNames(key, strict::optionalString(json, QStringLiteral("label")));
    const std::optional<QString> verdictKey = strict::optionalString(json, QStringLiteral("verdict"));
    // An unrecognised verdict text counts as no verdict rather than an error, so such a stat then
    // needs enough games to be judged.
    const std::optional<RiVerdict> verdict = verdictKey ? RiVerdictX::fromKey(*verdictKey) : std::nullopt;
    const int n = riInt(json, QStringLiteral("n"), 0);
    // Read without the strict helpers on purpose of the check below: a source that is missing or
    // not a string just means untagged, and does not refuse the payload.
    const QJsonValue source = json.value(QStringLiteral("source"));
    const bool tagged = source.isString() && source.toString() == u"kst992_tagged";
    const QJsonObject tags = riObjectOrEmpty(json, QStringLiteral("tags"));

    // Every number is read before the decision below, so a wrongly typed one refuses the payload
    // even when the stat would have ended up as a placeholder.
    RiStat stat = riPlaceholder(key, names);
    const RiTagCounts counts{riInt(tags, QStringLiteral("standout"), 0), riInt(tags, QStringLiteral("solid"), 0),
                             riInt(tags, QStringLiteral("opportunity"), 0), riInt(tags, QStringLiteral("critical"), 0)};
    const double score = riReal(json, QStringLiteral("score"));
    const int goodPct = riInt(json, QStringLiteral("good_pct"), 0);
    const int badPct = riInt(json, QStringLiteral("bad_pct"), 0);
    // With minGames 5, a tagged stat with a verdict is judged even at n = 2; without one it stays
    // a placeholder at n = 4 and is judged, verdict still empty, at n = 5. An untagged stat is
    // never judged.
    if (!tagged || (!verdict && n < minGames))
        return stat;
    stat.score = score;
    stat.verdict = verdict;
    stat.n = n;
    stat.goodPct = goodPct;
    stat.badPct = badPct;
    stat.tags = counts;
    stat.judged = true;
    return stat;
}

// None without a "categories" object. Stats come in payload order, the first occurrence of a key
// winning; allowed stats the payload left out are filled in as placeholders, and the whole list
// is then ordered by category, keeping arrival order within one.
std::optional<RiRoleSheet> riParseRoleSheet(RiRole role, const QJsonObject &json, const JsonOrderIndex &order,
                                            int minGames)
{
    const std::optional<QJsonObject> categories = strict::optionalObject(json, QStringLiteral("categories"));
    if (!categories)
        return std::nullopt;
    RiRoleSheet sheet;
    sheet.gamesInWindow = riInt(json, QStringLiteral("games_in_window"), 0);

    const QStringList &allowlist = riRoleStatAllowlist(role);
    // Each nested object needs the index of the same level; one taken from another level would
    // describe other keys.
    const JsonOrderIndex categoriesOrder = order.member(u"categories");
    QSet<QString> seen;
    QList<RiStat> stats;
    for (const QString &name : categoriesOrder.orderedKeys(*categories)) {
        const std::optional<QJsonObject> category = strict::optionalObject(*categories, name);
        if (!category)
            continue;
        const QJsonObject statsJson = riObjectOrEmpty(*category, QStringLiteral("stats"));
        const JsonOrderIndex statsOrder = categoriesOrder.member(name).member(u"stats");
        for (const QString &key : statsOrder.orderedKeys(statsJson)) {
            // Keys outside the role's allowlist are dropped here. The seen set spans all
            // categories, so a key repeated under a second category is ignored there too.
            if (!allowlist.contains(key) || seen.contains(key))
                continue;
            // Marked before parsing, so a key whose value is not an object disappears from the
            // sheet: no later duplicate replaces it and no placeholder is added for it below.
            seen.insert(key);
            if (std::optional<RiStat> stat = riParseStat(key, statsJson.value(key), minGames))
                stats.append(std::move(*stat));
        }
    }

    for (const QString &key : allowlist) {
        // The two long ward keys never get a placeholder, which keeps a ward stat from showing
        // twice. If neither "obs_placed" nor "observer_wards_placed" arrived, only "obs_placed" is
        // filled in; if the long one arrived, the alias check below skips the short one.
        if (key == u"observer_wards_placed" || key == u"sentry_wards_placed" || seen.contains(key))
            continue;
        const QString aliasTarget = riWardAliasTarget(key);
        if (!aliasTarget.isEmpty() && seen.contains(aliasTarget))
            continue;
        stats.append(riPlaceholder(key, riStatNames(key, std::nullopt)));
    }

    // Sorting by category value leaves each category as a single unbroken run, which riGroupsOf
    // needs to give one group per category. A plain sort could shuffle the stats inside a
    // category.
    std::stable_sort(stats.begin(), stats.end(),
                     [](const RiStat &a, const RiStat &b) { return int(a.category) < int(b.category); });
    // The performance list is built from sheet.allStats after the move, because the local list no
    // longer holds the stats. It contains copies, flattened in sector order and not in category
    // order.
    sheet.allStats = std::move(stats);
    for (const RiPerfGroupStats &group : riPerfGroupedStats(role, sheet.allStats))
        sheet.perfStats.append(group.stats);
    return sheet;
}

RiRoleSummary riParseSummary(const QJsonObject &json)
{
    RiRoleSummary summary;
    summary.games = riInt(json, QStringLiteral("games"), 0);
    // Kept optional, unlike the games count, so that a missing win rate stays distinct from a rate
    // of 0.
    summary.reportedWinRate = strict::optionalNumber(json, QStringLiteral("win_rate"));
    const QJsonArray heroes = strict::optionalArray(json, QStringLiteral("heroes")).value_or(QJsonArray());
    for (const QJsonValue &value : heroes) {
        if (!value.isObject())
            continue;
        const QJsonObject hero = value.toObject();
        const RiHeroTally tally{riInt(hero, QStringLiteral("hero_id"), 0), riInt(hero, QStringLiteral("games_played"), 0),
                                riReal(hero, QStringLiteral("win_rate"))};
        // Missing ids and counts read as 0, so this also drops incomplete hero entries, not only
        // heroes without games.
        if (tally.heroId >= 1 && tally.gamesPlayed >= 1)
            summary.heroes.append(tally);
    }
    // Most played first; heroes with equal games keep the payload's order.
    std::stable_sort(summary.heroes.begin(), summary.heroes.end(),
                     [](const RiHeroTally &a, const RiHeroTally &b) { return a.gamesPlayed > b.gamesPlayed; });
    return summary;
}

// Matches display names, not category keys: " Hero Impact " gives heroImpact but "heroImpact"
// gives none. "Utility" stands for supportContribution, and "Other Stats" has no match, so such a
// point stays without a category.
std::optional<RiCategory> riCoachingCategory(const QString &name)
{
    const QString normalised = name.trimmed().toLower();
    if (normalised == u"economy")
        return RiCategory::economy;
    if (normalised == u"hero impact")
        return RiCategory::heroImpact;
    if (normalised == u"objective impact")
        return RiCategory::objectiveImpact;
    if (normalised == u"survival")
        return RiCategory::survival;
    if (normalised == u"utility")
        return RiCategory::supportContribution;
    return std::nullopt;
}

// An object is kept even when its fields are missing: headline and explanation become empty
// strings, and an absent or unknown category leaves the point uncategorised. Payload order is
// preserved.
QList<RiCoachingBullet> riParseBullets(const QJsonObject &json, const QString &key)
{
    QList<RiCoachingBullet> bullets;
    for (const QJsonValue &value : strict::optionalArray(json, key).value_or(QJsonArray())) {
        if (!value.isObject())
            continue;
        const QJsonObject bullet = value.toObject();
        const std::optional<QString> category = strict::optionalString(bullet, QStringLiteral("category"));
        bullets.append({strict::optionalString(bullet, QStringLiteral("headline")).value_or(QString()),
                        strict::optionalString(bullet, QStringLiteral("explanation")).value_or(QString()),
                        category ? riCoachingCategory(*category) : std::nullopt});
    }
    return bullets;
}

RoleInsightsData riParse(const QJsonObject &statistics, const QJsonObject &insights,
                         const JsonOrderIndex &statisticsOrder)
{
    RoleInsightsData data;
    const QJsonObject classification = riObjectOrEmpty(statistics, QStringLiteral("stat_classification"));
    const JsonOrderIndex classificationOrder = statisticsOrder.member(u"stat_classification");
    // The fallbacks are the defaults RoleInsightsData was constructed with. minGames has to be
    // settled before the loop below, which passes it to every sheet.
    data.window = riInt(classification, QStringLiteral("window"), data.window);
    data.minGames = riInt(classification, QStringLiteral("min_games"), data.minGames);
    for (const RiRole role : RiRoleX::all()) {
        const QString key = RiRoleX::key(role);
        const QJsonValue sheet = classification.value(key);
        if (!sheet.isObject())
            continue;
        if (std::optional<RiRoleSheet> parsed =
                riParseRoleSheet(role, sheet.toObject(), classificationOrder.member(key), data.minGames))
            data.sheets.insert(role, std::move(*parsed));
    }

    // Names normalise alike when they differ only in case or in spaces for "_"; the later wins.
    const QJsonObject distribution = riObjectOrEmpty(statistics, QStringLiteral("role_distribution"));
    // Maps the normalised name to the spelling in the payload, which is still needed to fetch the
    // entry: "Hard Support" is stored under "hard_support". Walking the keys in payload order is
    // what decides which of two colliding names is the later one.
    QHash<QString, QString> distributionKeys;
    for (const QString &name : statisticsOrder.member(u"role_distribution").orderedKeys(distribution))
        distributionKeys.insert(name.toLower().replace(QLatin1Char(' '), QLatin1Char('_')), name);
    for (const RiRole role : RiRoleX::all()) {
        const QString name = distributionKeys.value(RiRoleX::key(role));
        // QHash::value gives a null string for a role the distribution does not list.
        const std::optional<QJsonObject> entry =
            name.isNull() ? std::nullopt : strict::optionalObject(distribution, name);
        // Reads the sheets inserted above, so this loop cannot move ahead of the classification
        // loop.
        int games = data.lockGames(role); // a role the distribution gives no games keeps its sheet's
        if (entry) {
            const RiRoleSummary summary = riParseSummary(*entry);
            data.summaries.insert(role, summary);
            // summary.games is 0 both for a missing count and for a sent 0, hence the second look
            // at the raw value. A sent 0 replaces the sheet's count; a missing one leaves it
            // alone.
            if (strict::optionalNumber(*entry, QStringLiteral("games")))
                games = summary.games;
        }
        // Inserted for each role, with or without a distribution entry.
        data.gamesByRole.insert(role, games);
    }

    const QJsonObject overview = riObjectOrEmpty(statistics, QStringLiteral("overview_summary"));
    data.totalMatchesAnalyzed = riInt(overview, QStringLiteral("total_matches_analyzed"), 0);
    if (data.totalMatchesAnalyzed < 1) {
        // Summed in 64 bits because several counts near the int limit would overflow an int. The
        // clamp then brings the sum back into range, and a negative sum becomes 0. Only roles with
        // a distribution entry contribute.
        qint64 sum = 0;
        for (const RiRoleSummary &summary : std::as_const(data.summaries))
            sum += summary.games;
        data.totalMatchesAnalyzed = int(std::clamp<qint64>(sum, 0, std::numeric_limits<int>::max()));
    }

    // If either level is absent the result is an empty object, and the loop below adds no
    // coaching.
    const QJsonObject coaching =
        riObjectOrEmpty(riObjectOrEmpty(insights, QStringLiteral("ai_insights")), QStringLiteral("insights_v2"));
    for (const RiRole role : RiRoleX::all()) {
        const QJsonValue value = coaching.value(RiRoleX::key(role));
        if (!value.isObject())
            continue;
        const QJsonObject json = value.toObject();
        // The three lists are matched to their fields by position. Their order here is strengths,
        // areas to improve, inconsistent, which is not the order of RiVerdict.
        data.coaching.insert(role, {riParseBullets(json, QStringLiteral("strengths")),
                                    riParseBullets(json, QStringLiteral("areas_to_improve")),
                                    riParseBullets(json, QStringLiteral("inconsistent"))});
    }

    data.rankName = StringExtensions::capitalize(
        strict::optionalString(statistics, QStringLiteral("rank_name")).value_or(QString()));
    data.playerName = strict::optionalString(statistics, QStringLiteral("player_name")).value_or(data.playerName);
    return data;
}

} // namespace

// Only JsonTypeError becomes an error result; any other exception passes through to the caller.
// Data read before the error is discarded, so a caller never sees a half-filled result.
RoleInsightsParseResult RoleInsightsPayload::parse(const QJsonObject &statistics, const QJsonObject &insights,
                                                   const JsonOrderIndex &statisticsOrder)
{
    try {
        return {riParse(statistics, insights, statisticsOrder), {}};
    } catch (const JsonTypeError &error) {
        return {std::nullopt, error.message()};
    }
}

RoleInsightsParseResult RoleInsightsPayload::parse(const OrderedJsonObject &statistics,
                                                   const OrderedJsonObject &insights)
{
    // The object and its order index are made from the same text, so they describe the same
    // members; converting to QJsonObject alone would lose the order. The insights need no index,
    // because their roles are looked up by key and their points sit in arrays.
    const QByteArray statisticsText = statistics.toJson();
    return parse(QJsonDocument::fromJson(statisticsText).object(), insights.toJsonObject(),
                 JsonOrderIndex::fromJson(statisticsText));
}

} // namespace kestrevan
