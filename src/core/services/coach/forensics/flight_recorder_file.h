#pragma once

#include "core/services/coach/forensics/flight_recorder.h"

#include <QString>

#include <chrono>
#include <optional>

namespace kestrevan {

// Reading the flight-recorder files from disk without trusting their size: the header of a ring
// may claim up to 5,000,000 slots of 4 KiB (about 20 GB), and the text form only ever grows.

// At most this much of a ring file is read: the header and the whole slots that fit.
inline constexpr qint64 kFlightRecorderMaxReadBytes = 64 * 1024 * 1024;
// Only the end of the text form is read; a line cut at its start is dropped.
inline constexpr qint64 kFlightRecorderNdjsonMaxBytes = 8 * 1024 * 1024;
// A tail never holds more samples than this (the newest ones); a real coach writes a few hundred
// within any window worth reporting.
inline constexpr qsizetype kFlightRecorderMaxTailSamples = 100000;
// The window failure reports and boot forensics look at.
inline constexpr std::chrono::milliseconds kFlightRecorderTailWindow = std::chrono::seconds{300};

// The ring in `path` with only the samples within `window` of its newest, sorted by ts. Slots
// are read in blocks, never the whole file at once, and only the first slots within `maxBytes`.
// Absent when the file is missing, not a plain file, unreadable or has a bad header. Blocks on the disk: call it
// from a worker.
std::optional<FlightRecorderRing> readFlightRecorderRingTail(const QString &path, std::chrono::milliseconds window,
                                                             qint64 maxBytes = kFlightRecorderMaxReadBytes);

// The samples of the text form in `path`, from its last kFlightRecorderNdjsonMaxBytes; empty
// when it is missing, not a plain file, unreadable or blank.
QList<FlightRecorderSample> readFlightRecorderNdjsonFile(const QString &path,
                                                         qint64 maxBytes = kFlightRecorderNdjsonMaxBytes);

} // namespace kestrevan
