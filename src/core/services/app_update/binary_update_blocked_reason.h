#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace kestrevan {

// What says whether installing now would hurt a game.
struct ApplyBlockSources {
    std::function<bool()> isHibernating;     // the window is hidden for a match
    std::function<bool()> gameKnownRunning;  // the game monitor's last answer
    // A one-off look for the game's process.
    std::function<void(std::function<void(bool running)> done)> probeGame;
};

// Why a full-app install must wait, or none: "a match is in progress", then "Dota 2 is running".
// `done` runs once; the probe is asked only when the cheaper answers say nothing. An empty source
// says nothing.
void binaryUpdateApplyBlockedReason(const ApplyBlockSources &sources,
                                    std::function<void(const std::optional<QString> &reason)> done);

} // namespace kestrevan
