#pragma once

#include <QString>

#include <optional>

namespace kestrevan {

// How the running (or last) tour was started.
enum class TourMode {
    firstRun,   // "first_run": by maybeStart on the first visit
    replay,     // "replay": from settings
    sessionEnd, // "session_end": the session-end mini tour
};

QString wireName(TourMode mode);
// The mode whose wire name is exactly `text` (case-sensitive); none for anything else.
std::optional<TourMode> tourModeFromWireName(const std::optional<QString> &text);

} // namespace kestrevan
