/*
 * Reads and writes the level state at minute ten; both directions share the same key constants, so
 * a spelling is changed in one place.
 */
#include "data/models/pga_detailed/level_at_ten.h"

#include "data/models/pga_detailed/pga_read_modes.h"
#include "data/models/pga_detailed/phase_value_readers.h"

namespace kestrevan {

namespace {

const QString kLevelGainedKey = QStringLiteral("level_gained");
const QString kCurrentXpKey = QStringLiteral("current_xp");
const QString kProgressKey = QStringLiteral("xp_progress_to_next_level");

} // namespace

LevelAtTen LevelAtTen::fromJson(const QJsonObject &json)
{
    LevelAtTen level;
    // An empty optional becomes 0, so a count without a value and a stored 0 look alike
    // afterwards, and toJson() writes 0 for both.
    level.levelGained = pga::_toInt(json, kLevelGainedKey).value_or(0);
    level.currentXp = pga::_toInt(json, kCurrentXpKey).value_or(0);
    level.xpProgressToNextLevel = pga::readText(json, kProgressKey);
    return level;
}

OrderedJsonObject LevelAtTen::toJson() const
{
    OrderedJsonObject json;
    json.insert(kLevelGainedKey, levelGained);
    json.insert(kCurrentXpKey, currentXp);
    json.insert(kProgressKey, xpProgressToNextLevel);
    return json;
}

} // namespace kestrevan
