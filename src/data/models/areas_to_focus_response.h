#pragma once

#include "core/utils/ordered_json.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

namespace kestrevan {

// The areas to focus of one role, as the goal-setting service works them out.
struct RoleGoals {
    QStringList focusAreas;
    qint64 gamesAnalyzed = 0;
    bool personalized = false;

    // "focus_areas": a list or absent (elements in their text form; any other value throws
    // JsonTypeError); "games_analyzed" and "personalized" read tolerantly (0 and false).
    static RoleGoals fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;

    friend bool operator==(const RoleGoals &, const RoleGoals &) = default;
};

// The areas to focus of several roles, keyed by role key.
struct AreasToFocusResponse {
    QMap<QString, RoleGoals> goals;
    QString steamId;
    bool success = false;

    // "goals": an object or absent (any other value throws JsonTypeError); entries whose value is
    // not an object are left out. "steam_id" in its text form; "success" read tolerantly (false).
    static AreasToFocusResponse fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;

    friend bool operator==(const AreasToFocusResponse &, const AreasToFocusResponse &) = default;
};

} // namespace kestrevan
