/*
 * Carries a finished match from the webhook body to the app's own JSON and display texts. Two
 * checks return a reason for turning a body down, malformedReason for its shape and then
 * statsRejectionReason for its content. fromJson runs neither of them, so the caller has to: a
 * body without "session_data" would otherwise read as a loss with default statistics. The read
 * methods share small helpers that decide what an absent or null member becomes.
 */
#include "data/models/match_end_model.h"

#include "core/utils/json_readers.h"
#include "data/models/strict_json.h"

#include <cmath>

namespace kestrevan {

namespace {

bool absent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// The integer of `key`, else of `fallback` when `key` is absent or null.
qint64 integer(const QJsonObject &json, const QString &key, qint64 byDefault, const QString &fallback = {})
{
    // This tests whether a number is there, not whether it is non-zero: "kills" 0 beside "kill" 7
    // gives 0. The second name is read, and its type checked, only when the first gives nothing.
    if (const auto value = strict::optionalTruncatedInt(json, key))
        return *value;
    if (!fallback.isEmpty()) {
        if (const auto value = strict::optionalTruncatedInt(json, fallback))
            return *value;
    }
    return byDefault;
}

double real(const QJsonObject &json, const QString &key)
{
    return strict::optionalNumber(json, key).value_or(0.0);
}

QString textOr(const QJsonObject &json, const QString &key, const QString &byDefault)
{
    const QJsonValue value = json.value(key);
    // Only an absent or null member takes the default; an empty text that is present stays empty.
    return absent(value) ? byDefault : strict::textForm(value);
}

QJsonObject sessionData(const QJsonObject &body)
{
    return body.value(QStringLiteral("session_data")).toObject(); // not an object: empty
}

QString twoDigitText(qint64 n)
{
    // The width of 2 is a minimum: 5 gives "05", while 100 stays "100".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString percent(double value)
{
    // The value is already in percent and is not scaled: 42.5 gives "43%", but 0.43 gives "0%".
    return QString::number(qint64(std::round(value))) + QLatin1Char('%');
}

} // namespace

std::optional<QString> MatchEndModel::malformedReason(const QJsonObject &body)
{
    // Trimming serves this test only; fromJson keeps the id with any blanks around it.
    if (strict::textForm(body.value(QStringLiteral("match_id"))).trimmed().isEmpty())
        return QStringLiteral("missing match_id");
    if (!body.value(QStringLiteral("session_data")).isObject())
        return QStringLiteral("missing session_data");
    return std::nullopt;
}

std::optional<QString> MatchEndModel::statsRejectionReason(const QJsonObject &body)
{
    const QJsonObject data = sessionData(body);
    const QJsonValue status = data.value(QStringLiteral("status"));
    // Tested before the result, so a recovered session is turned down even when it names a winner.
    // The match is exact, including letter case.
    if (status.isString() && status.toString() == QLatin1String("recovered_after_restart"))
        return QStringLiteral("status=recovered_after_restart");
    const bool hasResult = !strict::textForm(data.value(QStringLiteral("result"))).trimmed().isEmpty();
    const QJsonValue win = data.value(QStringLiteral("Win"));
    // A boolean counts whichever way it points, since false reports a loss and is not a missing
    // result.
    const bool hasWin = win.isBool() || !strict::textForm(win).trimmed().isEmpty();
    if (!hasResult && !hasWin)
        return QStringLiteral("no result");
    return std::nullopt;
}

QString MatchEndModel::normalizeResult(const QString &textOr)
{
    const QString word = textOr.trimmed().toLower();
    return word == QLatin1String("win") || word == QLatin1String("won") ? QStringLiteral("Win") : QStringLiteral("Loss");
}

MatchEndModel MatchEndModel::fromJson(const QJsonObject &body)
{
    // When "session_data" is no object, d is empty and every statistic below takes its default.
    const QJsonObject d = sessionData(body);
    MatchEndModel m;
    m.matchId = strict::textForm(body.value(QStringLiteral("match_id")));
    m.heroId = integer(d, QStringLiteral("hero_id"), 0);
    // A side that cannot be read as a boolean counts as Radiant.
    m.isRadiant = asBool(d.value(QStringLiteral("is_radiant"))).value_or(true);
    m.heroFacet = integer(d, QStringLiteral("hero_facet"), 1);
    m.facetSelected = textOr(d, QStringLiteral("Facet_Selected"), QStringLiteral("Unknown"));

    const QJsonValue result = d.value(QStringLiteral("result"));
    const QString resultText = strict::textForm(result);
    // A non-empty "result" decides alone, so "lost" beside a true "Win" gives "Loss". "Win" is
    // consulted only when "result" is absent, null or empty.
    if (!absent(result) && !resultText.isEmpty()) {
        m.result = normalizeResult(resultText);
    } else {
        const QJsonValue win = d.value(QStringLiteral("Win"));
        // "Win" may be a boolean or a word; a word such as "won" takes the same path as "result",
        // and an absent one ends as "Loss".
        m.result = win.isBool() ? (win.toBool() ? QStringLiteral("Win") : QStringLiteral("Loss"))
                                : normalizeResult(strict::textForm(win));
    }

    m.role = textOr(d, QStringLiteral("role"), QStringLiteral("Unknown"));
    // The last argument is a second member name for the same statistic, tried when the first is
    // absent or null. The statistics read without one are known by a single name.
    m.durationSeconds = integer(d, QStringLiteral("duration_seconds"), 0, QStringLiteral("game_time"));
    m.date = textOr(d, QStringLiteral("date"), QString());
    m.netWorth = integer(d, QStringLiteral("net_worth"), 0, QStringLiteral("networth"));
    m.xpm = integer(d, QStringLiteral("xpm"), 0);
    m.lastHits = integer(d, QStringLiteral("last_hits"), 0, QStringLiteral("lasthit"));
    m.denies = integer(d, QStringLiteral("denies"), 0);
    m.deathParticipant = real(d, QStringLiteral("death_participant"));
    m.sentryWard = integer(d, QStringLiteral("sentry_ward"), 0);
    m.observerWard = integer(d, QStringLiteral("observer_ward"), 0);
    m.killParticipant = real(d, QStringLiteral("kill_participant"));
    m.kills = integer(d, QStringLiteral("kills"), 0, QStringLiteral("kill"));
    m.deaths = integer(d, QStringLiteral("deaths"), 0, QStringLiteral("death"));
    m.assists = integer(d, QStringLiteral("assists"), 0, QStringLiteral("assist"));
    return m;
}

OrderedJsonObject MatchEndModel::toJson() const
{
    // The members are flat and partly renamed, for instance "duration_seconds" becomes
    // "game_time". fromJson looks under "session_data", so it cannot read this object back.
    OrderedJsonObject json;
    json.insert(QStringLiteral("match_id"), matchId);
    json.insert(QStringLiteral("hero_id"), heroId);
    json.insert(QStringLiteral("is_radiant"), isRadiant);
    json.insert(QStringLiteral("hero_facet"), heroFacet);
    json.insert(QStringLiteral("facet_selected"), facetSelected);
    json.insert(QStringLiteral("result"), result);
    json.insert(QStringLiteral("role"), role);
    json.insert(QStringLiteral("game_time"), durationSeconds);
    json.insert(QStringLiteral("date"), date);
    json.insert(QStringLiteral("networth"), netWorth);
    json.insert(QStringLiteral("xpm"), xpm);
    json.insert(QStringLiteral("last_hit"), lastHits);
    json.insert(QStringLiteral("denies"), denies);
    json.insert(QStringLiteral("death_participant"), JsonDecimal::shortest(deathParticipant));
    json.insert(QStringLiteral("sentry_ward"), sentryWard);
    json.insert(QStringLiteral("observer_ward"), observerWard);
    json.insert(QStringLiteral("kill_participant"), JsonDecimal::shortest(killParticipant));
    json.insert(QStringLiteral("kills"), kills);
    json.insert(QStringLiteral("deaths"), deaths);
    json.insert(QStringLiteral("assists"), assists);
    return json;
}

QString MatchEndModel::kdaString() const
{
    return QStringLiteral("%1/%2/%3").arg(kills).arg(deaths).arg(assists);
}

QString MatchEndModel::gameDuration() const
{
    // Minutes are not split into hours: 3725 seconds are 62 minutes and 5 seconds, giving "62:05".
    return twoDigitText(durationSeconds / 60) + QLatin1Char(':') + twoDigitText(durationSeconds % 60);
}

QString MatchEndModel::killParticipantString() const
{
    return percent(killParticipant);
}

QString MatchEndModel::deathParticipantString() const
{
    return percent(deathParticipant);
}

QString MatchEndModel::toString() const
{
    // All five texts go in with one arg call, so a "%1" inside an id or role is not taken for a
    // marker, as it could be with chained calls.
    return QStringLiteral("MatchSession(%1: %2, %3, %4, %5)").arg(matchId, kdaString(), result, role, gameDuration());
}

} // namespace kestrevan
