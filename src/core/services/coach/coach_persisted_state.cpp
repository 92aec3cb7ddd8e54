/*
 * Tells whether a game state text names a live match, by exact, case-sensitive comparison with
 * four fixed names. An absent state is answered first, before the optional is dereferenced.
 */
#include "core/services/coach/coach_persisted_state.h"

namespace kestrevan {

bool CoachPersistedState::isLive(const std::optional<QString> &gameState)
{
    if (!gameState)
        return false;
    return *gameState == QLatin1String("DOTA_GAMERULES_STATE_HERO_SELECTION") ||
           *gameState == QLatin1String("DOTA_GAMERULES_STATE_STRATEGY_TIME") ||
           *gameState == QLatin1String("DOTA_GAMERULES_STATE_PRE_GAME") ||
           *gameState == QLatin1String("DOTA_GAMERULES_STATE_GAME_IN_PROGRESS");
}

} // namespace kestrevan
