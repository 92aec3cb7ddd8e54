/*
 * Assembles a history page from its parts and takes it apart again. Text input is parsed first and
 * then follows the same path as an already parsed object, where each nested block goes to its own
 * model's reader. Blocks that are absent keep their default-constructed values. The writer nests
 * everything as the reader expects, which lets the cached text be read by the same code as the
 * backend's answer.
 */
#include "data/models/game_analysis/game_analysis_response_model.h"

#include "core/utils/json_errors.h"
#include "data/models/player_stats/stats_read_rules.h"

#include <QJsonDocument>

namespace kestrevan {

GameAnalysisResponseModel GameAnalysisResponseModel::fromJson(const QJsonObject &json)
{
    GameAnalysisResponseModel page;
    for (const QJsonObject &match : stats_json::readObjectList(json, QStringLiteral("matches")))
        page.matches.append(GameAnalysisMatchModel::fromJson(match));
    // Without this block the page keeps the pagination defaults: limit 20, offset 0, no further
    // matches.
    if (const auto pagination = stats_json::readObject(json, QStringLiteral("pagination")))
        page.pagination = GameAnalysisPaginationModel::fromJson(*pagination);
    if (const auto recent = stats_json::readObject(json, QStringLiteral("recent_20")))
        page.recent20 = GameAnalysisRecent20Model::fromJson(*recent);
    if (const auto stats = stats_json::readObject(json, QStringLiteral("stats")))
        page.stats = GameAnalysisStatsModel::fromJson(*stats);
    page.steamId = stats_json::readText(json, QStringLiteral("steam_id"));
    page.state = stats_json::readText(json, QStringLiteral("state"));
    // The four counts sit one level down in the JSON but are flat fields here. They use the
    // match's own number rule, open to this struct through friendship, so an unreadable count is
    // 0.
    if (const auto status = stats_json::readObject(json, QStringLiteral("data_status"))) {
        page.matchesAnalyzed = GameAnalysisMatchModel::_asInt(status->value(QStringLiteral("matches_analyzed")));
        page.matchesFailed = GameAnalysisMatchModel::_asInt(status->value(QStringLiteral("matches_failed")));
        page.matchesPending = GameAnalysisMatchModel::_asInt(status->value(QStringLiteral("matches_pending")));
        page.totalMatches = GameAnalysisMatchModel::_asInt(status->value(QStringLiteral("total_matches")));
    }
    return page;
}

GameAnalysisResponseModel GameAnalysisResponseModel::fromJsonString(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Tested before the object check: a failed parse gives a null document, which would otherwise
    // be reported as "not a JSON object" and lose the parser's reason.
    if (error.error != QJsonParseError::NoError)
        throw JsonFormatError(QStringLiteral("game analysis does not parse: ") + error.errorString());
    if (!document.isObject())
        throw JsonFormatError(QStringLiteral("game analysis is not a JSON object"));
    // From here on errors concern single fields and come as JsonTypeError, so callers of the text
    // form have to expect both exception types.
    return fromJson(document.object());
}

OrderedJsonObject GameAnalysisResponseModel::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("matches"), stats_json::writeList(matches));
    json.insert(QStringLiteral("pagination"), pagination.toJson());
    json.insert(QStringLiteral("recent_20"), recent20.toJson());
    json.insert(QStringLiteral("stats"), stats.toJson());
    json.insert(QStringLiteral("steam_id"), steamId);
    json.insert(QStringLiteral("state"), state);
    // The counts must go back under "data_status": written at the top level they would be read
    // back as 0.
    OrderedJsonObject status;
    status.insert(QStringLiteral("matches_analyzed"), matchesAnalyzed);
    status.insert(QStringLiteral("matches_failed"), matchesFailed);
    status.insert(QStringLiteral("matches_pending"), matchesPending);
    status.insert(QStringLiteral("total_matches"), totalMatches);
    json.insert(QStringLiteral("data_status"), status);
    return json;
}

QString GameAnalysisResponseModel::toJsonString() const
{
    // The inner call builds the ordered object, the outer one serialises it to UTF-8 bytes.
    return QString::fromUtf8(toJson().toJson());
}

} // namespace kestrevan
