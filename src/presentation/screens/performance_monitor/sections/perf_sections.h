/*
 * Declares the section widgets of the performance monitor: a tile row, a family of table sections
 * and a section of trend charts. Each takes plain snapshot data through its own update method, and
 * the table sections pass the resulting rows to a shared setRows. The child widgets belong to Qt's
 * parent tree, so the pointers kept here are for access and not for deletion. The widgets hold no
 * snapshot, which leaves the caller to call update whenever the data changes.
 */
#pragma once

#include "core/services/coach/forensics/flight_recorder.h"
#include "core/services/performance/perf_snapshot.h"
#include "presentation/screens/performance_monitor/kit/perf_section.h"
#include "presentation/screens/performance_monitor/sections/coach_trend.h"
#include "presentation/screens/performance_monitor/sections/perf_monitor_rows.h"

#include <QList>

#include <optional>

class QVBoxLayout;

namespace kestrevan::perf_monitor {

// Forward declarations are enough because this header only holds pointers to these types; code
// that uses what an accessor returns must include the kit header itself.
class PerfEmpty;
class PerfSparkline;
class PerfStatTile;
class PerfTable;

// The tile row: a wrap of stat tiles, 8 px apart both ways.
class StatTiles final : public QWidget {
    Q_OBJECT

public:
    explicit StatTiles(QWidget *parent = nullptr);
    // Declaring update here hides the inherited repaint overloads of the same name; the
    // using-declaration below brings them back. The same pair appears in each class here that
    // declares its own update.
    void update(const PerfSnapshot &snapshot, const std::optional<FlightRecorderSample> &coach);
    const QList<PerfStatTile *> &tiles() const { return m_tiles; }
    using QWidget::update;

private:
    // Grows on demand in update and is never shortened; entry i shows content i.
    QList<PerfStatTile *> m_tiles;
};

// A section holding one table, or its empty line when there are no rows.
class PerfTableSection : public PerfSection {
    Q_OBJECT

public:
    PerfTableSection(const QString &title, const std::optional<QString> &note, const QStringList &headers,
                     const QList<double> &flex, const QString &emptyText, QWidget *parent = nullptr);

    // Takes the list by value so that callers can move a freshly built one in. It also decides
    // between the table and the empty line, so rows should go through here and not straight to
    // table().
    void setRows(QList<PerfRow> rows);
    PerfTable *table() const { return m_table; }
    PerfEmpty *empty() const { return m_empty; }
    bool showsTable() const;

protected:
    // Lets a subclass add widgets below the table and the empty line. It is ready in the subclass
    // constructor, because the base constructor has already run.
    QVBoxLayout *body() const { return m_body; }

private:
    QVBoxLayout *m_body;
    PerfTable *m_table;
    PerfEmpty *m_empty;
};

// Keeps no state of its own; the rows are worked out again from the snapshot on each update.
class PhaseTable final : public PerfTableSection {
    Q_OBJECT
public:
    explicit PhaseTable(QWidget *parent = nullptr);
    void update(const PerfSnapshot &snapshot) { setRows(phaseRows(snapshot)); }
    using QWidget::update;
};

// The child processes measured from outside, with the coach's CPU and memory over the last hour.
class PerfSubprocessesCard final : public PerfTableSection {
    Q_OBJECT
public:
    explicit PerfSubprocessesCard(QWidget *parent = nullptr);
    // An empty trend hides the chart block but leaves the rows untouched by that choice.
    void update(int cores, const QList<ProcessSnapshot> &processes, bool coachLive, const CoachTrend &trend);
    using QWidget::update;

    QWidget *trend() const { return m_trend; }
    PerfSparkline *cpuChart() const { return m_cpu; }
    PerfSparkline *memoryChart() const { return m_memory; }

private:
    // Parent of both charts, so that one call shows or hides them together.
    QWidget *m_trend;
    PerfSparkline *m_cpu;
    PerfSparkline *m_memory;
};

// The frame-work and resident-memory series of the screen.
class TrendsSection final : public PerfSection {
    Q_OBJECT
public:
    explicit TrendsSection(QWidget *parent = nullptr);
    // Both series may be empty; the constructor itself calls this with two empty lists.
    void update(const QList<double> &frameSeries, const QList<double> &memorySeries);
    using QWidget::update;

    PerfSparkline *frameChart() const { return m_frames; }
    PerfSparkline *memoryChart() const { return m_memory; }

private:
    PerfSparkline *m_frames;
    PerfSparkline *m_memory;
};

class WhereTable final : public PerfTableSection {
    Q_OBJECT
public:
    explicit WhereTable(QWidget *parent = nullptr);
    void update(const PerfSnapshot &snapshot) { setRows(routeRows(snapshot)); }
    using QWidget::update;
};

class OperationsTable final : public PerfTableSection {
    Q_OBJECT
public:
    explicit OperationsTable(QWidget *parent = nullptr);
    void update(const PerfSnapshot &snapshot) { setRows(operationRows(snapshot)); }
    using QWidget::update;
};

class MarksList final : public PerfTableSection {
    Q_OBJECT
public:
    explicit MarksList(QWidget *parent = nullptr);
    void update(const PerfSnapshot &snapshot) { setRows(markRows(snapshot)); }
    using QWidget::update;
};

class EventsList final : public PerfTableSection {
    Q_OBJECT
public:
    static constexpr int kDefaultLimit = 50;

    explicit EventsList(int limit = kDefaultLimit, QWidget *parent = nullptr);
    void update(const PerfSnapshot &snapshot);
    using QWidget::update;

private:
    // Has to match the number in the title, which is written once in the constructor.
    int m_limit;
};

} // namespace kestrevan::perf_monitor
