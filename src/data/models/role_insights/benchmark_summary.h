#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <utility>

namespace kestrevan {

// One game-length bucket of a hero's benchmark file: its key ("30_35") and its fields.
struct RiBenchmarkBucket {
    QString key;
    QJsonObject fields;

    friend bool operator==(const RiBenchmarkBucket &, const RiBenchmarkBucket &) = default;
};

// A loaded benchmark file: the buckets of its "by_duration" object whose values are objects.
using RiBenchmarkByDuration = QList<RiBenchmarkBucket>;

// What one stat's hero benchmark says: the value at the game length with the most sampled games,
// and the low-to-high range of each game-length band that holds data, shortest games first.
struct RiBenchmarkSummary {
    // Buckets with fewer games say too little to show.
    static constexpr double kMinGames = 10;
    // Early buckets of the per-minute and gold stats are skewed by short stomps.
    static constexpr int kEarlyMinute = 30;

    double typical = 0;
    QList<std::pair<double, double>> bands;

    // None for a stat outside the explorer's table or without a qualifying bucket.
    static std::optional<RiBenchmarkSummary> from(const RiBenchmarkByDuration &byDuration, QStringView statKey);

    friend bool operator==(const RiBenchmarkSummary &, const RiBenchmarkSummary &) = default;
};

// The display text of one benchmark number: "-" when there is none (or it is not finite),
// participations as whole percents, net worth and damage in thousands with one decimal from 1000
// up, anything else whole or with one decimal.
QString riFormatBenchmark(QStringView statKey, std::optional<double> value);
// One text per band of `summary`: "low-high", or one number when both read the same.
QStringList riBenchmarkGroupText(QStringView statKey, const RiBenchmarkSummary &summary);

} // namespace kestrevan
