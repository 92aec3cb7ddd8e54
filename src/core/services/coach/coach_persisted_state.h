#pragma once

#include <QString>

#include <optional>

namespace kestrevan {

// Readers of the status files the coach writes into its runtime directory.
class CoachPersistedState {
public:
    // True exactly for the game states of a match in progress: hero selection, strategy time,
    // pre-game and the game itself. Nothing or any other text is not live.
    static bool isLive(const std::optional<QString> &gameState);
};

} // namespace kestrevan
