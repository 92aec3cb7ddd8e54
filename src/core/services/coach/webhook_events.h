#pragma once

#include <QString>

#include <optional>

namespace kestrevan {

// The coached-session controller's answer to a delivered match end.
enum class MatchEndDisposition { recorded, endedNotRecorded, malformed, noHandler };
// What the live-match gate did with a match end or a session end.
enum class GatedMatchEnd { dispatched, deferredLiveMatch, ignoredNotLiveMatch, duplicate };
enum class GatedSessionEnd { dispatched, deferredLiveMatch, duplicate };

struct GatedMatchEndResult {
    GatedMatchEnd outcome = GatedMatchEnd::dispatched;
    std::optional<MatchEndDisposition> result; // only for `dispatched`
};

// The enumerators' names, as webhook answers carry them.
QString matchEndDispositionName(MatchEndDisposition value);
QString gatedMatchEndName(GatedMatchEnd value);
QString gatedSessionEndName(GatedSessionEnd value);

} // namespace kestrevan
