#pragma once

#include "core/utils/ordered_json.h"

#include <QJsonObject>

namespace kestrevan {

// Where a history page sits: its first match's index, its size and whether more follow.
struct GameAnalysisPaginationModel {
    static constexpr qint64 kDefaultLimit = 20;

    bool hasMore = false;
    qint64 limit = kDefaultLimit; // page size
    qint64 offset = 0;            // index of the page's first match
    qint64 total = 0;             // matches available

    static GameAnalysisPaginationModel fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;
};

} // namespace kestrevan
