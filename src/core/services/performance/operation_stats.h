#pragma once

#include "core/services/performance/insertion_ordered_map.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace kestrevan {

// Running statistics of one named operation (an HTTP request, a coach wait, a hibernation step),
// with its last 64 durations for percentiles.
class OperationStats {
public:
    static constexpr int kRecent = 64;

    explicit OperationStats(QString name = QString()) : m_name(std::move(name)) {}

    void add(double ms, bool failed = false);

    const QString &name() const { return m_name; }
    qint64 count() const { return m_count; }
    qint64 failures() const { return m_failures; }
    double totalMs() const { return m_totalMs; }
    double maxMs() const { return m_maxMs; }
    double lastMs() const { return m_lastMs; }

    // The first min(count, 64) slots, ascending; computed once per addition.
    const QList<double> &recentSorted() const;
    double p50() const;
    double p95() const;

private:
    QString m_name;
    std::array<double, kRecent> m_recent{};
    qint64 m_writeIndex = 0;
    qint64 m_count = 0;
    qint64 m_failures = 0;
    double m_totalMs = 0;
    double m_maxMs = 0;
    double m_lastMs = 0;
    mutable std::optional<QList<double>> m_sorted;
};

struct OperationSnapshot;

// The statistics of every operation name, in the order of first record. Past kMaxNames names new
// names pool under "(other)".
class OperationTable {
public:
    static constexpr int kMaxNames = 128;

    // Records one duration; gives the key it was counted under.
    QString record(const QString &name, double ms, bool failed);
    void clear() { m_operations.clear(); }

    QList<OperationSnapshot> snapshots() const;

private:
    InsertionOrderedMap<OperationStats> m_operations;
};

} // namespace kestrevan
