/*
 * Converts tour modes to fixed names and back. The reverse lookup compares the text with wireName
 * for each entry of kModes, so spellings live in the switch alone, and a new mode needs both a
 * case and an entry there.
 */
#include "core/tour/tour_mode.h"

#include <array>

namespace kestrevan {

namespace {

// In declaration order: the first match wins.
constexpr std::array kModes{TourMode::firstRun, TourMode::replay, TourMode::sessionEnd};

} // namespace

QString wireName(TourMode mode)
{
    switch (mode) {
    case TourMode::firstRun:
        return QStringLiteral("first_run");
    case TourMode::replay:
        return QStringLiteral("replay");
    case TourMode::sessionEnd:
        return QStringLiteral("session_end");
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

std::optional<TourMode> tourModeFromWireName(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    for (TourMode mode : kModes)
        if (wireName(mode) == *text)
            return mode;
    return std::nullopt;
}

} // namespace kestrevan
