/*
 * Builds the status records from decoded JSON and turns a heartbeat back into JSON for error
 * reports. Each fromJson looks up the file's key names and passes the values through the status
 * readers, so a bad value costs only its own field. Episode::fromJson alone can refuse a whole
 * object, because an episode needs an id. A session can then be checked against the application's
 * own directory, with both paths normalized first.
 */
#include "core/services/coach/status/coach_status_records.h"

#include "core/services/coach/status/coach_status_json.h"

#include <QJsonArray>

#include <cmath>

namespace kestrevan {

std::optional<QDateTime> statusTimeToWall(double epochSeconds)
{
    // Past this the milliseconds leave the 64-bit range; no coach writes such a time.
    constexpr double kLatestSeconds = 9.0e15;
    // The negated comparison also refuses NaN, for which `epochSeconds <= 0.0` would be false. At
    // the upper limit 9.0e15 s becomes 9.0e18 ms, just below the 64-bit maximum of about 9.22e18.
    if (!(epochSeconds > 0.0) || epochSeconds > kLatestSeconds)
        return std::nullopt;
    // The fraction of a second survives: 1700000000.25 becomes 1700000000250 ms.
    return QDateTime::fromMSecsSinceEpoch(std::llround(epochSeconds * 1000.0), Qt::UTC);
}

CoachHeartbeat CoachHeartbeat::fromJson(const QJsonObject &json)
{
    CoachHeartbeat beat;
    // A missing time becomes 0, which statusTimeToWall refuses, so tsWall() is absent for such a
    // beat.
    beat.ts = statusNumber(json.value(QStringLiteral("ts"))).value_or(0.0);
    beat.pid = statusInteger(json.value(QStringLiteral("pid")));
    beat.matchId = statusText(json.value(QStringLiteral("match_id")));
    beat.state = statusText(json.value(QStringLiteral("state")));
    beat.clock = statusInteger(json.value(QStringLiteral("clock")));
    beat.rssMb = statusNumber(json.value(QStringLiteral("rss_mb")));
    const QJsonObject workers = json.value(QStringLiteral("workers")).toObject();
    // toObject() gives an empty object for a missing key or a wrong type, so both leave `workers`
    // absent, as does a literal {}.
    if (!workers.isEmpty()) {
        QMap<QString, std::optional<bool>> map;
        for (auto it = workers.begin(); it != workers.end(); ++it)
            map.insert(it.key(), statusBool(it.value()));
        beat.workers = map;
    }
    return beat;
}

OrderedJsonObject CoachHeartbeat::toContext() const
{
    OrderedJsonObject context;
    context.insert(QStringLiteral("ts"), ts);
    if (pid)
        context.insert(QStringLiteral("pid"), *pid);
    if (matchId)
        context.insert(QStringLiteral("match_id"), *matchId);
    if (state)
        context.insert(QStringLiteral("state"), *state);
    if (clock)
        context.insert(QStringLiteral("clock"), *clock);
    if (rssMb)
        context.insert(QStringLiteral("rss_mb"), *rssMb);
    if (workers) {
        QJsonObject map;
        // A worker whose value was not a boolean goes out as null, so its name still shows in the
        // report.
        for (auto it = workers->begin(); it != workers->end(); ++it)
            map.insert(it.key(), it.value() ? QJsonValue(*it.value()) : QJsonValue(QJsonValue::Null));
        context.insert(QStringLiteral("workers"), map);
    }
    return context;
}

CoachSession CoachSession::fromJson(const QJsonObject &json)
{
    CoachSession session;
    session.sessionId = statusText(json.value(QStringLiteral("session_id")));
    // The fallback applies only when "session_id" is missing or null. An empty text counts as
    // present and is kept.
    if (!session.sessionId)
        session.sessionId = statusText(json.value(QStringLiteral("incident_id")));
    session.runtimeDir = statusText(json.value(QStringLiteral("runtime_dir")));
    session.runtimeDirInjected = statusBool(json.value(QStringLiteral("runtime_dir_injected")));
    session.schemaVersion = statusInteger(json.value(QStringLiteral("schema_version")));
    return session;
}

QString normalizeRuntimeDirPath(const QString &path)
{
    QString normalized = path.trimmed();
    // "/run/coach//" becomes "/run/coach", while the root "/" stays as it is instead of becoming
    // empty.
    while (normalized.size() > 1 && (normalized.endsWith(u'/') || normalized.endsWith(u'\\')))
        normalized.chop(1);
    return normalized;
}

QStringList CoachSession::handshakeProblems(const QString &appRuntimeDir) const
{
    QStringList problems;
    // An absent flag does not equal false, so only an explicit false is a problem.
    if (runtimeDirInjected == false)
        problems.append(QStringLiteral("coach did not receive the injected runtime dir (fell back to its own)"));
    if (runtimeDir && !runtimeDir->isEmpty()) {
        // The comparison uses the normalized paths, but the message shows both as given. One arg()
        // call fills both places, so a "%2" inside the first path is not replaced.
        if (normalizeRuntimeDirPath(*runtimeDir) != normalizeRuntimeDirPath(appRuntimeDir))
            problems.append(QStringLiteral("runtime dir mismatch: coach=\"%1\" app=\"%2\"").arg(*runtimeDir, appRuntimeDir));
    } else {
        problems.append(QStringLiteral("coach did not report a runtime_dir"));
    }
    // A session without a version passes; version 2 gives "schema mismatch: coach=2 app=1".
    if (schemaVersion && *schemaVersion != kSchemaVersion)
        problems.append(QStringLiteral("schema mismatch: coach=%1 app=%2").arg(*schemaVersion).arg(kSchemaVersion));
    return problems;
}

CoachSentinelInfo CoachSentinelInfo::fromJson(const QJsonObject &json)
{
    CoachSentinelInfo info;
    info.ts = statusNumber(json.value(QStringLiteral("ts"))).value_or(0.0);
    info.sentinelPid = statusInteger(json.value(QStringLiteral("sentinel_pid")));
    return info;
}

std::optional<Episode> Episode::fromJson(const QJsonObject &json)
{
    const std::optional<QString> id = statusText(json.value(QStringLiteral("episode_id")));
    // A numeric id is accepted as its decimal text, so 42 becomes "42"; a missing or null id
    // refuses the episode.
    if (!id)
        return std::nullopt;
    Episode episode;
    episode.episodeId = *id;
    episode.owner = statusText(json.value(QStringLiteral("owner")));
    episode.killOwner = statusText(json.value(QStringLiteral("kill_owner")));
    episode.coachPid = statusInteger(json.value(QStringLiteral("coach_pid")));
    episode.detectedAt = statusNumber(json.value(QStringLiteral("detected_at")));
    episode.failureClass = statusText(json.value(QStringLiteral("failure_class")));
    // toArray() gives an empty list for any other type, so the loop then adds nothing.
    for (const QJsonValue &reporter : json.value(QStringLiteral("reported_by")).toArray()) {
        // Null entries are skipped and the rest become text: ["app", null, 7] gives "app" and "7".
        if (const std::optional<QString> text = statusText(reporter))
            episode.reportedBy.append(*text);
    }
    return episode;
}

} // namespace kestrevan
