#pragma once

#include "core/utils/ordered_json.h"

#include <QJsonObject>
#include <QString>

namespace kestrevan {

// One key-item purchase timing (a value of "key_items_timing"; the item's name is its key there).
// A member holding an object counts as missing.
struct KeyItem {
    qint64 id = 0;
    QString imgName;
    qint64 time = 0; // game time of the purchase, seconds
    qint64 count = 1;

    // Throws JsonTypeError when a member holds another type than its own (an object excepted).
    static KeyItem fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;

    friend bool operator==(const KeyItem &, const KeyItem &) = default;
};

} // namespace kestrevan
