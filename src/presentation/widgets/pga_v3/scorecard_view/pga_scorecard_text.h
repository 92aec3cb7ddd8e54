#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringView>

namespace kestrevan {

// The value texts the Scorecard's sections share.

// A stat value as shown beside its key: "—" for none (undefined or null), "Yes"/"No" for a
// boolean, the text form of anything else that is not a number; a number whose key names a
// participation as a whole percent ("kill_participation" and 62 is "62%", never scaled by 100),
// a score or efficiency with 2 decimals, any other real with a fraction with 2 decimals, else the
// grouped integer ("healing" and 12345 is "12,345").
QString _fmtValue(QStringView key, const QJsonValue &value);

// An integer with "," between groups of three and "-" before a negative: -12345 is "-12,345".
QString _formatInt(qint64 n);

// A stat key as a title: "obs" and "sen" as whole words become "observer" and "sentry",
// "wisdom_runes" becomes "shrines_of_wisdom", underscores become spaces, every word starts upper
// case: "total_wisdom_runes" is "Total Shrines Of Wisdom", "obs_placed" stays "Obs Placed".
QString _humanise(QStringView key);

// The integer part of a number, truncated toward zero; 0 for anything else, none included.
qint64 _toInt(const QJsonValue &value);

// The number `value` to the nearest whole number, halves away from zero, as text without "-0".
QString scRoundedWhole(double value);

} // namespace kestrevan
