#pragma once

#include "core/utils/json_order_index.h"
#include "core/utils/ordered_json.h"
#include "core/utils/raw_json_value.h"

#include <QJsonObject>
#include <QString>

namespace kestrevan {

// One recent match of the profile's trend. The figures are kept as sent; the trend chart turns
// them into numbers itself.
struct MatchTrendModel {
    QString matchId{}; // the value's text form: a number as its digits; missing: ""
    RawJsonValue gpm{};
    RawJsonValue heroId{};
    RawJsonValue kestrevanScore{};
    QString result{};         // the value's text form
    RawJsonValue startTime{}; // Unix seconds
    RawJsonValue xpm{};
    bool coached = false;

    static MatchTrendModel fromJson(const QJsonObject &json, const JsonOrderIndex &order = {});
    OrderedJsonObject toJson() const;

    // true, a number other than 0, or a text that lower-cased is "true" or "1"; else false.
    static bool readCoached(const QJsonValue &value);

    friend bool operator==(const MatchTrendModel &, const MatchTrendModel &) = default;
};

} // namespace kestrevan
