/*
 * Turns the files in the coach's runtime directory into records, plain values or hand-over runs.
 * The JSON readers share one path: readStatusJsonFile yields an object or nothing, and the
 * record's fromJson then takes the fields it can. The crash dump is read as text from its end,
 * while the two drains differ only in the directory they pass to CoachHandOverDrain.
 */
#include "core/services/coach/status/coach_persisted_state.h"

#include "core/services/coach/status/coach_status_json.h"
#include "core/utils/plain_file_reader.h"

#include <QFile>
#include <QFileInfo>

namespace kestrevan {

std::optional<CoachHeartbeat> CoachPersistedState::readHeartbeat() const
{
    // Absent means that no object could be decoded. A file holding just {} still gives a
    // heartbeat, with `ts` 0 and the other fields absent.
    const auto json = readStatusJsonFile(m_dir.heartbeatPath());
    return json ? std::optional(CoachHeartbeat::fromJson(*json)) : std::nullopt;
}

std::optional<CoachSession> CoachPersistedState::readSession() const
{
    const auto json = readStatusJsonFile(m_dir.sessionPath());
    return json ? std::optional(CoachSession::fromJson(*json)) : std::nullopt;
}

std::optional<CoachSentinelInfo> CoachPersistedState::readSentinelInfo() const
{
    const auto json = readStatusJsonFile(m_dir.sentinelBeaconPath());
    return json ? std::optional(CoachSentinelInfo::fromJson(*json)) : std::nullopt;
}

std::optional<QJsonObject> CoachPersistedState::readEpisode() const
{
    return readStatusJsonFile(m_dir.episodePath());
}

std::optional<double> CoachPersistedState::readShutdownExpectedHint() const
{
    const auto json = readStatusJsonFile(m_dir.shutdownExpectedHintPath());
    if (!json)
        return std::nullopt;
    const std::optional<double> ts = statusNumber(json->value(QStringLiteral("ts")));
    return ts && *ts > 0.0 ? ts : std::nullopt;
}

bool CoachPersistedState::hasCleanExitMarker() const
{
    // Only the marker's existence counts; its content is not read.
    return QFileInfo::exists(m_dir.cleanExitMarkerPath());
}

std::optional<QString> CoachPersistedState::readFaulthandlerTail() const
{
    QFile file;
    if (!openPlainFile(file, m_dir.faulthandlerDumpPath()))
        return std::nullopt;
    const qint64 length = file.size();
    if (length <= 0)
        return std::nullopt;
    // A dump of 20000 bytes is read from offset 3616, one of 16384 bytes or fewer from its start.
    // If the seek fails, reading on would return the head of the dump as its tail, so the result
    // is absent.
    if (length > kFaulthandlerTailBytes && !file.seek(length - kFaulthandlerTailBytes))
        return std::nullopt;
    // The cap holds even if the dump has grown since its size was taken.
    const QByteArray bytes = file.read(kFaulthandlerTailBytes);
    // Bytes that arrived before a read error are dropped with it.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    // The cut may fall inside a character: decode with replacements rather than fail.
    const QString text = QString::fromUtf8(bytes).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

void CoachPersistedState::drainSpool(CoachHandOverDrain::Handler handler, QObject *context,
                                     CoachHandOverDrain::Done done) const
{
    CoachHandOverDrain::start(m_dir.spoolDirPath(), std::move(handler), context, std::move(done));
}

void CoachPersistedState::drainOutbox(CoachHandOverDrain::Handler handler, QObject *context,
                                      CoachHandOverDrain::Done done) const
{
    CoachHandOverDrain::start(m_dir.outboxDirPath(), std::move(handler), context, std::move(done));
}

bool CoachPersistedState::isLive(const std::optional<QString> &gameState)
{
    // The comparison is exact and case-sensitive, so a state name counts as live only once it is
    // listed here.
    if (!gameState)
        return false;
    return *gameState == QLatin1String("DOTA_GAMERULES_STATE_HERO_SELECTION") ||
           *gameState == QLatin1String("DOTA_GAMERULES_STATE_STRATEGY_TIME") ||
           *gameState == QLatin1String("DOTA_GAMERULES_STATE_PRE_GAME") ||
           *gameState == QLatin1String("DOTA_GAMERULES_STATE_GAME_IN_PROGRESS");
}

} // namespace kestrevan
