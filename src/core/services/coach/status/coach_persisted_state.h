#pragma once

#include "core/services/coach/forensics/coach_hand_over_drain.h"
#include "core/services/coach/forensics/flight_recorder_file.h"
#include "core/services/coach/forensics/flight_recorder_trajectory.h"
#include "core/services/coach/launch/coach_runtime_dir.h"
#include "core/services/coach/status/coach_status_records.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrevan {

// Reads the status files the coach leaves in its runtime directory. It caches nothing, so every
// read sees the file as it is now; create one whenever needed. No reader throws: a missing,
// half-written or malformed file reads as absent, and so does anything but a plain file, at once.
// Every read is size-capped.
class CoachPersistedState {
public:
    // Only the end of a crash dump is worth reading.
    static constexpr qint64 kFaulthandlerTailBytes = 16384;

    explicit CoachPersistedState(CoachRuntimeDir dir) : m_dir(std::move(dir)) {}

    const CoachRuntimeDir &dir() const { return m_dir; }

    std::optional<CoachHeartbeat> readHeartbeat() const;
    std::optional<CoachSession> readSession() const;
    std::optional<CoachSentinelInfo> readSentinelInfo() const;
    // The decoded "episode.json"; the caller makes the Episode of it.
    std::optional<QJsonObject> readEpisode() const;
    // The time the coach announced an expected shutdown; only a number above 0 counts.
    std::optional<double> readShutdownExpectedHint() const;
    // False also when the check itself fails.
    bool hasCleanExitMarker() const;
    // The last kFaulthandlerTailBytes of the crash dump, trimmed; a character cut at the start
    // becomes a replacement character.
    std::optional<QString> readFaulthandlerTail() const;

    // The flight recorder (flight_recorder_file.cpp). They read up to 64 MiB of a ring: call them
    // from a worker. The samples within `window` of the newest, from the current ring, else the
    // previous one, else the text form; empty when none has a sample.
    QList<FlightRecorderSample> readFlightRecorderTail(std::chrono::milliseconds window = kFlightRecorderTailWindow) const;
    // analyzeTrajectory of the tail over kFlightRecorderTailWindow.
    TrajectorySummary readTrajectory() const;
    // The session's id when not empty, else the identifier of the ring the tail comes from.
    std::optional<QString> readIncidentId() const;

    // Hand the coach's failure events ("spool") or its left-over HTTP posts ("outbox") to
    // `handler`, one file at a time; `done` gets the number delivered (see CoachHandOverDrain).
    void drainSpool(CoachHandOverDrain::Handler handler, QObject *context, CoachHandOverDrain::Done done) const;
    void drainOutbox(CoachHandOverDrain::Handler handler, QObject *context, CoachHandOverDrain::Done done) const;

    // True exactly for the game states of a match in progress: hero selection, strategy time,
    // pre-game and the game itself. Nothing or any other text is not live.
    static bool isLive(const std::optional<QString> &gameState);

private:
    CoachRuntimeDir m_dir;
};

} // namespace kestrevan
