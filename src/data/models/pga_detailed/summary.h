#pragma once

#include "core/utils/ordered_json.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace kestrevan {

// One headline statistic of the summary. Its numbers are read leniently: a number, or a text that
// spells one; anything else is 0.0.
struct KeyStat {
    double benchmark = 0;
    double deltaPercent = 0;
    double raw = 0;
    QString stat;
    QString type;

    // Throws JsonTypeError when "stat" or "type" is present and not a text.
    static KeyStat fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;

    friend bool operator==(const KeyStat &, const KeyStat &) = default;
};

// The headline summary of an analysis ("summary").
struct Summary {
    QString definingStatement;
    QString text;
    QList<KeyStat> keyStats;

    // Throws JsonTypeError for a text key of another type, a "key_stats" that is not a list, or an
    // element of it that is not an object.
    static Summary fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;

    friend bool operator==(const Summary &, const Summary &) = default;
};

} // namespace kestrevan
