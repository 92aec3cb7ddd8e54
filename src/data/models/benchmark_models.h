#pragma once

#include "core/utils/ordered_json.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrevan {

// One benchmark bucket: the typical match statistics of a hero in a rank bracket and role.
// Strict: a present member that is not a number throws JsonTypeError; absent or null is 0.
struct BenchmarGCSModel {
    double netWorth = 0;
    double xpPerMin = 0;
    double goldPerMin = 0;
    double lastHits = 0;
    double denies = 0;
    double kills = 0;
    double deaths = 0;
    double assists = 0;
    double killParticipation = 0;
    double deathParticipation = 0;
    double obsPlaced = 0;
    double senPlaced = 0;
    double heroDamage = 0;
    double towerDamage = 0;
    double heroHealing = 0;
    double campsStacked = 0;
    double stuns = 0;
    double kda = 0;

    static BenchmarGCSModel fromJson(const QJsonObject &json);
    // The app's own key set (net worth also as "gold", "gpm", "xpm", "observer_ward", ...).
    OrderedJsonObject toJson() const;
    // "BenchmarkModel(netWorth: 1500.0, kda: 3.5, xpm: 600.0, gpm: 500.0)".
    QString toString() const;

    friend bool operator==(const BenchmarGCSModel &, const BenchmarGCSModel &) = default;
};

// One metric comparison of a session summary. Strict about its numbers.
struct BenchmarkComparison {
    QString metric;
    std::optional<double> userAvg;
    std::optional<double> benchmark;
    std::optional<double> percentage;
    QString status;

    static BenchmarkComparison fromJson(const QJsonObject &json);
};

} // namespace kestrevan
