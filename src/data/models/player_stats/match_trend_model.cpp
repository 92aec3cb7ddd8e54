/*
 * Reads and writes one match of the trend list. The id and the result are turned into text, the
 * figures stay raw values, and the coached flag is reduced to a bool from several spellings.
 * Output is therefore normalised for those three and not for the figures.
 */
#include "data/models/player_stats/match_trend_model.h"

#include "data/models/strict_json.h"

namespace kestrevan {

namespace {

// The text depends on the value and on what the index reports for the key, so both must come from
// the same object.
QString trendTextForm(const QJsonObject &json, const QString &key, const JsonOrderIndex &order)
{
    return strict::anyValueText(json.value(key), order.isReal(key));
}

} // namespace

// Numbers count as true unless they are 0. Texts are compared without regard to case: "TRUE" and
// "1" are true, "yes" and "2" are false. Null, a missing key, a list or an object is false.
bool MatchTrendModel::readCoached(const QJsonValue &value)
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

MatchTrendModel MatchTrendModel::fromJson(const QJsonObject &json, const JsonOrderIndex &order)
{
    MatchTrendModel model;
    model.matchId = trendTextForm(json, QStringLiteral("match_id"), order);
    model.gpm = RawJsonValue::member(json, QStringLiteral("gpm"), order);
    model.heroId = RawJsonValue::member(json, QStringLiteral("hero_id"), order);
    model.kestrevanScore = RawJsonValue::member(json, QStringLiteral("kestrevan_score"), order);
    model.result = trendTextForm(json, QStringLiteral("result"), order);
    model.startTime = RawJsonValue::member(json, QStringLiteral("start_time"), order);
    model.xpm = RawJsonValue::member(json, QStringLiteral("xpm"), order);
    model.coached = readCoached(json.value(QStringLiteral("coached")));
    return model;
}

OrderedJsonObject MatchTrendModel::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("match_id"), matchId);
    gpm.writeTo(json, QStringLiteral("gpm"));
    heroId.writeTo(json, QStringLiteral("hero_id"));
    kestrevanScore.writeTo(json, QStringLiteral("kestrevan_score"));
    json.insert(QStringLiteral("result"), result);
    startTime.writeTo(json, QStringLiteral("start_time"));
    xpm.writeTo(json, QStringLiteral("xpm"));
    json.insert(QStringLiteral("coached"), coached);
    return json;
}

} // namespace kestrevan
