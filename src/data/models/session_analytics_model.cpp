/*
 * Validates a finished session analysis and keeps two texts of it. SessionAnalyticsModel::fromJson
 * unwraps "result" and hands it to SessionResult::fromJson, which runs the check functions over
 * the sections and then reads the id and the summary. The checks return nothing; their one effect
 * is the JsonTypeError that the strict readers throw, which ends the whole parse.
 */
#include "data/models/session_analytics_model.h"

#include "data/models/benchmark_models.h"
#include "data/models/strict_json.h"

#include <QDebug>
#include <QJsonArray>

namespace kestrevan {

namespace {

bool isAbsentValue(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// The values read are dropped on purpose; the calls are made for what they throw. Absent and null
// members pass, and so does a fraction such as 1.5, but a text or a number beyond 64 bits does
// not.
void integers(const QJsonObject &json, std::initializer_list<const char *> keys)
{
    for (const char *key : keys)
        strict::optionalTruncatedInt(json, QLatin1String(key));
}

// Unlike integers(), this sets no range: any JSON number passes.
void reals(const QJsonObject &json, std::initializer_list<const char *> keys)
{
    for (const char *key : keys)
        strict::optionalNumber(json, QLatin1String(key));
}

// An object whose values are all numbers.
void countsObject(const QJsonObject &json, const QString &key)
{
    if (const auto counts = strict::optionalObject(json, key)) {
        // The keys are data here, not a fixed set, so each one found is checked: {"mid": 3}
        // passes, {"mid": "3"} throws, and a null count counts as absent.
        for (auto it = counts->begin(); it != counts->end(); ++it)
            strict::optionalTruncatedInt(*counts, it.key());
    }
}

// Each element must be an object, checked by `check`.
template <typename Check>
void objectList(const QJsonObject &json, const QString &key, Check check)
{
    // Null is accepted in place of the list but not inside it: a null item is not an object and
    // throws below.
    const QJsonValue value = json.value(key);
    if (isAbsentValue(value))
        return;
    if (!value.isArray())
        throw JsonTypeError(strict::typeErrorMessage(key, QStringLiteral("a list of objects")));
    for (const QJsonValue item : value.toArray()) {
        if (!item.isObject())
            throw JsonTypeError(strict::typeErrorMessage(key, QStringLiteral("a list of objects")));
        check(item.toObject());
    }
}

void checkOverview(const QJsonObject &json)
{
    integers(json, {"total_games", "wins", "losses"});
    reals(json, {"win_rate", "total_duration_minutes"});
    countsObject(json, QStringLiteral("roles_played"));
    countsObject(json, QStringLiteral("heroes_played"));
}

void checkAverages(const QJsonObject &json)
{
    reals(json, {"xpm", "net_worth", "last_hits", "denies", "kills", "deaths", "assists", "kda",
                 "kill_participation", "death_participation"});
}

// The counts of a single game go through the integer check, while checkAverages takes the same
// names as reals, so only here is a 64-bit range enforced on them.
void checkGameStats(const QJsonObject &json)
{
    reals(json, {"xpm", "kda", "kill_participation"});
    integers(json, {"net_worth", "last_hits", "denies", "kills", "deaths", "assists"});
}

void checkGameAnalysis(const QJsonObject &json)
{
    if (const auto stats = strict::optionalObject(json, QStringLiteral("stats")))
        checkGameStats(*stats);
}

void checkHeroUtilization(const QJsonObject &json)
{
    integers(json, {"games_played", "wins"});
    reals(json, {"win_rate"});
    if (const auto averages = strict::optionalObject(json, QStringLiteral("avg_performance")))
        checkAverages(*averages);
}

} // namespace

// All checks come before the two kept values are read, so a wrong type in a section that is not
// kept still means no result at all.
SessionResult SessionResult::fromJson(const QJsonObject &json)
{
    if (const auto overview = strict::optionalObject(json, QStringLiteral("session_overview")))
        checkOverview(*overview);
    if (const auto averages = strict::optionalObject(json, QStringLiteral("session_averages")))
        checkAverages(*averages);
    // The parsed comparison is discarded; the call matters only for what it may throw.
    objectList(json, QStringLiteral("benchmark_comparisons"),
               [](const QJsonObject &item) { BenchmarkComparison::fromJson(item); });
    objectList(json, QStringLiteral("game_analysis"), checkGameAnalysis);
    // Only an object of objects is read; any other value is ignored.
    const QJsonValue heroes = json.value(QStringLiteral("hero_utilization"));
    if (heroes.isObject()) {
        const QJsonObject byHero = heroes.toObject();
        // Leniency ends at the outer value: a list in place of the object is skipped, but one
        // non-object entry inside the object throws.
        for (auto it = byHero.begin(); it != byHero.end(); ++it) {
            if (!it.value().isObject())
                throw JsonTypeError(strict::typeErrorMessage(QStringLiteral("hero_utilization"),
                                                             QStringLiteral("an object of objects")));
            checkHeroUtilization(it.value().toObject());
        }
    }

    SessionResult result;
    // textForm accepts any type, so a numeric id 42 is kept as "42" and an absent one as an empty
    // text.
    result.sessionId = strict::textForm(json.value(QStringLiteral("session_id")));
    result.llmSummary = strict::textForm(json.value(QStringLiteral("llm_summary")));
    return result;
}

SessionAnalyticsModel SessionAnalyticsModel::fromJson(const QJsonObject &answer)
{
    // Logged before parsing, so the line appears even when the parse throws. It holds key names
    // only, and has_result is true for a null "result" as well.
    qDebug().noquote() << QStringLiteral("[Analytics] Parsing session analysis: keys=[%1] has_result=%2")
                              .arg(answer.keys().join(QStringLiteral(", ")),
                                   answer.contains(QStringLiteral("result")) ? QStringLiteral("true")
                                                                             : QStringLiteral("false"));
    SessionAnalyticsModel model;
    // An absent or null "result" becomes an empty object, which passes every check and leaves both
    // texts empty. A "result" of another type throws.
    model.result = SessionResult::fromJson(
        strict::optionalObject(answer, QStringLiteral("result")).value_or(QJsonObject()));
    return model;
}

} // namespace kestrevan
