/*
 * Maps one analysed match between JSON and its struct, and decides which matches are worth
 * listing. Reading sends each field through one of a few small converters, so an odd number or
 * flag becomes a default instead of an exception. Writing uses the same keys, with null standing
 * for an absent optional text. The filter at the end relies on the status and failure reason
 * exactly as they were read.
 */
#include "data/models/game_analysis/game_analysis_match_model.h"

#include "core/utils/json_readers.h"
#include "data/models/strict_json.h"

namespace kestrevan {

namespace {

// Makes no check for absence: a missing key reaches textForm as Undefined. Use matchTextOrNone
// where "not sent" has to stay distinct from a text.
QString matchText(const QJsonObject &json, const QString &key)
{
    return strict::textForm(json.value(key));
}

std::optional<QString> matchTextOrNone(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return strict::textForm(value);
}

// None is written as an explicit null, which matchTextOrNone turns back into none, so the key
// stays in the output either way.
QJsonValue nullable(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

} // namespace

// Numbers and texts as the shared readers take them; only the fallback is the match's own.
qint64 GameAnalysisMatchModel::_asInt(const QJsonValue &value)
{
    return asInt(value).value_or(0);
}

double GameAnalysisMatchModel::_asDouble(const QJsonValue &value)
{
    return asDouble(value).value_or(0.0);
}

// Tries the JSON kinds in turn. A number is true unless it is 0, so 2 and -1 are true. "TRUE" and
// "1" are true, but " true" and "2" are false, as the text must match whole. Null, lists, objects
// and missing keys are false.
bool GameAnalysisMatchModel::_asBool(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0;
    if (value.isString()) {
        const QString text = value.toString().toLower();
        return text == QLatin1String("true") || text == QLatin1String("1");
    }
    return false;
}

GameAnalysisMatchModel GameAnalysisMatchModel::fromJson(const QJsonObject &json)
{
    GameAnalysisMatchModel match;
    match.assists = _asInt(json.value(QStringLiteral("assists")));
    match.coached = _asBool(json.value(QStringLiteral("coached")));
    match.deaths = _asInt(json.value(QStringLiteral("deaths")));
    match.duration = matchText(json, QStringLiteral("duration"));
    match.facet = matchTextOrNone(json, QStringLiteral("facet"));
    match.gpm = _asInt(json.value(QStringLiteral("gpm")));
    match.heroId = _asInt(json.value(QStringLiteral("hero_id")));
    match.heroName = matchText(json, QStringLiteral("hero_name"));
    match.kda = matchText(json, QStringLiteral("kda"));
    match.kills = _asInt(json.value(QStringLiteral("kills")));
    match.matchId = matchText(json, QStringLiteral("match_id"));
    match.kestrevanScore = _asDouble(json.value(QStringLiteral("kestrevan_score")));
    match.netWorth = _asInt(json.value(QStringLiteral("net_worth")));
    match.result = matchText(json, QStringLiteral("result"));
    match.role = matchText(json, QStringLiteral("role"));
    match.startTime = _asInt(json.value(QStringLiteral("start_time")));
    match.status = matchText(json, QStringLiteral("status"));
    match.xpm = _asInt(json.value(QStringLiteral("xpm")));
    match.isRadiant = _asBool(json.value(QStringLiteral("is_radiant")));
    match.failureReason = matchTextOrNone(json, QStringLiteral("failure_reason"));
    return match;
}

OrderedJsonObject GameAnalysisMatchModel::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("assists"), assists);
    json.insert(QStringLiteral("coached"), coached);
    json.insert(QStringLiteral("deaths"), deaths);
    json.insert(QStringLiteral("duration"), duration);
    json.insert(QStringLiteral("facet"), nullable(facet));
    json.insert(QStringLiteral("gpm"), gpm);
    json.insert(QStringLiteral("hero_id"), heroId);
    json.insert(QStringLiteral("hero_name"), heroName);
    json.insert(QStringLiteral("kda"), kda);
    json.insert(QStringLiteral("kills"), kills);
    json.insert(QStringLiteral("match_id"), matchId);
    json.insert(QStringLiteral("kestrevan_score"), JsonDecimal::shortest(kestrevanScore));
    json.insert(QStringLiteral("net_worth"), netWorth);
    json.insert(QStringLiteral("result"), result);
    json.insert(QStringLiteral("role"), role);
    json.insert(QStringLiteral("start_time"), startTime);
    json.insert(QStringLiteral("status"), status);
    json.insert(QStringLiteral("xpm"), xpm);
    json.insert(QStringLiteral("failure_reason"), nullable(failureReason));
    json.insert(QStringLiteral("is_radiant"), isRadiant);
    return json;
}

// Letter case is ignored but spaces are not: "Won" counts, "won " does not. An unknown or empty
// result is simply not a win.
bool GameAnalysisMatchModel::isWon() const
{
    return result.toLower() == QLatin1String("won");
}

bool GameAnalysisMatchModel::hasNoReplay() const
{
    // Both parts must hold, the status in any letter case and the reason exactly. An optional
    // without a value never equals a text, so a failed match with no reason given stays listed.
    return status.toLower() == QLatin1String("failed") && failureReason == QLatin1String("replay_never_recorded");
}

// Builds a new list and leaves the input alone. The result may be shorter than the page that was
// fetched: 20 matches with 2 unrecorded replays give 18.
QList<GameAnalysisMatchModel>
GameAnalysisMatchModel::withoutUnrecordedReplays(const QList<GameAnalysisMatchModel> &matches)
{
    QList<GameAnalysisMatchModel> kept;
    kept.reserve(matches.size());
    for (const GameAnalysisMatchModel &match : matches)
        if (!match.hasNoReplay())
            kept.append(match);
    return kept;
}

} // namespace kestrevan
