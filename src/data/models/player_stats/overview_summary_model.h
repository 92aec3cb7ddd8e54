#pragma once

#include "core/utils/json_order_index.h"
#include "core/utils/ordered_json.h"

#include <QJsonObject>
#include <QString>

namespace kestrevan {

// The summary figures of the profile.
struct OverviewSummaryModel {
    QString avgGameDurationFormatted;
    QString currentStreak;
    qint64 lastMatchDate = 0; // Unix seconds
    qint64 totalLosses = 0;
    qint64 totalMatchesAnalyzed = 0;
    qint64 totalWins = 0;
    double winRatePercentage = 0;

    // "d MMM y" in local time (5 Mar 2025).
    QString lastMatchDateFormatted() const;

    // Throws JsonTypeError when a text is of another JSON kind.
    static OverviewSummaryModel fromJson(const QJsonObject &json, const JsonOrderIndex &order = {});
    OrderedJsonObject toJson() const;

    friend bool operator==(const OverviewSummaryModel &, const OverviewSummaryModel &) = default;
};

} // namespace kestrevan
