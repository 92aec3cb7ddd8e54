#pragma once

#include "wait.h"

namespace kestrevan::test {

// Loads one game-data lookup table (`HeroIconHelper`, `RoleIconHelper`, …) once per process.
template <typename Helper> void loadGameDataTable()
{
    if (Helper::isLoaded())
        return;
    Helper::initialize();
    waitUntil([] { return Helper::isLoaded(); });
}

} // namespace kestrevan::test
