#pragma once

#include "data/models/coach_callouts.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kestrevan::test {

// A small fact catalog as the coach sends it: facts of every picker group (one in "items", one
// in a group of its own and one without a group), three number facts, an instant and a daytime
// fact, the clock, and three items, one of them active.
inline QJsonObject conditionalCatalogJson()
{
    return QJsonDocument::fromJson(R"({
        "facts": [
            {"key": "hero.health_percent", "label": "Health", "group": "hero", "type": "number", "min": 0, "max": 100},
            {"key": "hero.mana_percent", "label": "Mana", "group": "hero", "type": "number", "min": 0, "max": 100},
            {"key": "hero.stunned", "label": "Stunned", "group": "hero", "type": "bool", "instant": true},
            {"key": "player.gold", "label": "Unspent gold", "group": "player", "type": "number", "min": 0,
             "max": 99999, "default_duration_seconds": 20, "default_not_before_seconds": 120},
            {"key": "player.gpm", "label": "GPM", "group": "economy", "type": "number"},
            {"key": "courier.mana", "label": "Courier mana", "type": "number"},
            {"key": "items.free_slots", "label": "Free slots", "group": "items", "type": "number"},
            {"key": "map.daytime", "label": "Sun", "group": "map", "type": "bool"},
            {"key": "map.clock_time", "label": "Game clock", "group": "map", "type": "duration", "min": 0,
             "max": 7200}
        ],
        "item_properties": [{"key": "seconds_since_last_use", "min": 0, "max": 3600}],
        "items": [
            {"key": "manta", "label": "Manta Style", "active": true},
            {"key": "tango", "label": "Tango"},
            {"key": "blink", "label": "Blink Dagger", "active": true}
        ]})")
        .object();
}

inline FactCatalog conditionalCatalog()
{
    return FactCatalog::fromJson(conditionalCatalogJson());
}

} // namespace kestrevan::test
