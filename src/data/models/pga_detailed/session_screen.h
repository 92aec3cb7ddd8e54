#pragma once

#include "core/utils/json_order_index.h"
#include "core/utils/ordered_json.h"
#include "data/models/pga_detailed/json_number.h"

#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace kestrevan {

// A value and its benchmark, each kept in the form it was received (integer or real).
struct BenchmarkStat {
    JsonNumber benchmark;
    JsonNumber raw;

    // Throws JsonTypeError when a present value is not a number.
    static BenchmarkStat fromJson(const QJsonObject &json, const JsonOrderIndex &order = {});
    OrderedJsonObject toJson() const;

    friend bool operator==(const BenchmarkStat &, const BenchmarkStat &) = default;
};

// The benchmarked stat block of an analysis ("session_screen"): all eleven stats are always
// present, 0 against 0 when missing.
struct SessionScreen {
    BenchmarkStat assists;
    BenchmarkStat deathParticipation;
    BenchmarkStat deaths;
    BenchmarkStat denies;
    BenchmarkStat killParticipation;
    BenchmarkStat kills;
    BenchmarkStat lastHits;
    BenchmarkStat netWorth;
    BenchmarkStat observerWardsPlaced;
    BenchmarkStat sentryWardsPlaced;
    BenchmarkStat xpm;
    // Display names and tool tips per stat key, as received; absent when not sent.
    std::optional<QJsonObject> metadata;

    // The eleven stat keys in their fixed order.
    static const QStringList &statKeys();
    // The stat under one of those keys; nullptr for any other key.
    const BenchmarkStat *stat(QStringView key) const;

    // Throws JsonTypeError when a stat or "metadata" is present and not an object, or a stat's
    // value is not a number.
    static SessionScreen fromJson(const QJsonObject &json, const JsonOrderIndex &order = {});
    OrderedJsonObject toJson() const;

    friend bool operator==(const SessionScreen &, const SessionScreen &) = default;
};

} // namespace kestrevan
