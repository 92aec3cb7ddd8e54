#pragma once

#include "core/utils/ordered_json.h"

#include <QJsonObject>
#include <QString>

namespace kestrevan {

// The player's level state at minute ten ("level_at_10").
struct LevelAtTen {
    qint64 levelGained = 0;
    qint64 currentXp = 0;
    QString xpProgressToNextLevel;

    // Throws JsonTypeError when a count is not a number or the progress not a text.
    static LevelAtTen fromJson(const QJsonObject &json);
    // Every key, always.
    OrderedJsonObject toJson() const;

    friend bool operator==(const LevelAtTen &, const LevelAtTen &) = default;
};

} // namespace kestrevan
