#pragma once

#include "core/utils/ordered_json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrevan {

// The records in the coach's status files. Each is built from an already decoded JSON object by
// the field rules of the tolerant read: a field of the wrong type is absent, the rest stands.
// Times are seconds since the Unix epoch.

// The beat's time as a UTC date-time, rounded to whole milliseconds; absent for 0 or less.
std::optional<QDateTime> statusTimeToWall(double epochSeconds);

// "heartbeat.json", refreshed by the coach while it runs.
struct CoachHeartbeat {
    double ts = 0.0; // 0 when missing or not a number
    std::optional<qint64> pid;
    std::optional<QString> matchId;
    std::optional<QString> state; // the game-rules state the coach last saw
    std::optional<qint64> clock;
    std::optional<double> rssMb;
    // One entry per worker; a value that is not a boolean is kept as absent.
    std::optional<QMap<QString, std::optional<bool>>> workers;

    static CoachHeartbeat fromJson(const QJsonObject &json);
    std::optional<QDateTime> tsWall() const { return statusTimeToWall(ts); }
    // What error reports carry: "ts" always, then the present fields in the file's key names.
    OrderedJsonObject toContext() const;
};

// "session.json", written by the coach at its start.
struct CoachSession {
    // The contract version of the runtime directory on this side.
    static constexpr qint64 kSchemaVersion = 1;

    std::optional<QString> sessionId; // "session_id", else "incident_id"
    std::optional<QString> runtimeDir;
    std::optional<bool> runtimeDirInjected;
    std::optional<qint64> schemaVersion;

    static CoachSession fromJson(const QJsonObject &json);
    // Where the coach and the application disagree about their shared directory; empty when
    // they agree.
    QStringList handshakeProblems(const QString &appRuntimeDir) const;
};

// The two sides' spellings of one directory compare equal after this: surrounding white space
// trimmed once, then trailing "/" and "\" removed while more than one character is left.
QString normalizeRuntimeDirPath(const QString &path);

// "sentinel.json", the beacon of the coach's companion process.
struct CoachSentinelInfo {
    double ts = 0.0;
    std::optional<qint64> sentinelPid;

    static CoachSentinelInfo fromJson(const QJsonObject &json);
    std::optional<QDateTime> tsWall() const { return statusTimeToWall(ts); }
};

// "episode.json", the failure episode the coach has in progress.
struct Episode {
    QString episodeId;
    std::optional<QString> owner;
    std::optional<QString> killOwner;
    std::optional<qint64> coachPid;
    std::optional<double> detectedAt;
    std::optional<QString> failureClass;
    QStringList reportedBy; // empty unless the file holds a list

    // Absent when the object names no episode.
    static std::optional<Episode> fromJson(const QJsonObject &json);
};

} // namespace kestrevan
