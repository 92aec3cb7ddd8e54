/*
 * Builds the widgets of the performance monitor's sections and fills them from snapshots.
 * Constructors set up fixed titles, headers and charts once; later update calls turn a snapshot
 * into tile contents or rows through the row functions and hand those to the existing widgets. The
 * table sections share one base that swaps between a table and an empty line, so a subclass
 * supplies its texts and its rows. Column headers and flex factors are separate lists paired by
 * position and must stay the same length. Nothing here refreshes by itself: what is on screen is
 * whatever the last update passed.
 */
#include "presentation/screens/performance_monitor/sections/perf_sections.h"

#include "core/theme/app_dimensions.h"
#include "core/theme/perf_monitor_styles.h"
#include "presentation/screens/performance_monitor/kit/perf_formats.h"
#include "presentation/screens/performance_monitor/kit/perf_sparkline.h"
#include "presentation/screens/performance_monitor/kit/perf_stat_tile.h"
#include "presentation/screens/performance_monitor/kit/perf_table.h"
#include "presentation/widgets/common/wrap_layout.h"

#include <QVBoxLayout>

namespace kestrevan::perf_monitor {

namespace {

// Fixes the digit count at one, so that the function takes a single double and can be given to a
// sparkline as its format.
QString perfSectionsOneDecimal(double v)
{
    return fixed(v, 1);
}

} // namespace

// Starts without tiles; the first update creates them, because their number comes from the
// contents.
StatTiles::StatTiles(QWidget *parent) : QWidget(parent)
{
    auto *wrap = new WrapLayout(8, 8, this);
    wrap->setContentsMargins(0, 0, 0, 0);
}

// Reuses tiles by position instead of rebuilding the row. With 8 tiles and 9 contents, one tile is
// appended and then all nine are rewritten, so a tile has no lasting tie to one metric and must
// get its label again each time.
void StatTiles::update(const PerfSnapshot &snapshot, const std::optional<FlightRecorderSample> &coach)
{
    const QList<PerfTileContent> contents = statTiles(snapshot, coach);
    while (m_tiles.size() < contents.size()) {
        // The tile is made without a parent; adding it to the layout makes it a child of this
        // widget, which then owns it.
        m_tiles.append(new PerfStatTile);
        layout()->addWidget(m_tiles.last());
    }
    for (qsizetype i = 0; i < contents.size(); ++i) {
        const PerfTileContent &c = contents.at(i);
        m_tiles.at(i)->setContent(c.label, c.value, c.detail, c.tone, c.width);
    }
}

// Table and empty line sit in the same column, and one of them is visible at a time. The table
// starts hidden, so the empty text shows until the first setRows with rows.
PerfTableSection::PerfTableSection(const QString &title, const std::optional<QString> &note,
                                   const QStringList &headers, const QList<double> &flex, const QString &emptyText,
                                   QWidget *parent)
    : PerfSection(title, note, parent)
{
    // Has no parent until setContent takes it at the end, once the column is filled.
    auto *content = new QWidget;
    m_body = new QVBoxLayout(content);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    m_table = new PerfTable(headers, flex);
    m_empty = new PerfEmpty(emptyText);
    m_body->addWidget(m_table);
    m_body->addWidget(m_empty);
    m_table->hide();
    setContent(content);
}

void PerfTableSection::setRows(QList<PerfRow> rows)
{
    // Read before the move below, since the list can't be relied on afterwards.
    const bool any = !rows.isEmpty();
    m_table->setRows(std::move(rows));
    m_table->setVisible(any);
    m_empty->setVisible(!any);
}

bool PerfTableSection::showsTable() const
{
    // Asks for the explicit hidden flag rather than isVisible, which would also be false whenever
    // a parent isn't on screen yet. The answer therefore follows the last setRows even in a
    // section that was never shown.
    return !m_table->isHidden();
}

PhaseTable::PhaseTable(QWidget *parent)
    : PerfTableSection(QStringLiteral("By window phase"),
                       QStringLiteral("Unfocused and hidden should sit near 0 fps and near-idle CPU (the app is "
                                      "behind the game)."),
                       {"phase", "time", "fps", "cpu %"}, {2, 2, 1.5, 1.5}, QStringLiteral("No phase data yet"), parent)
{
}

// Adds a block with two charts under the table and the empty line of the base class. The block has
// its own visibility, so the charts can show even when there are no process rows.
PerfSubprocessesCard::PerfSubprocessesCard(QWidget *parent)
    : PerfTableSection(QStringLiteral("Subprocesses"),
                       QStringLiteral("Measured from outside by pid. In-match vs idle CPU shows whether the coach "
                                      "goes quiet between matches."),
                       {"name", "pid", "CPU now", "CPU in-match avg", "CPU idle avg", "RSS now / max MB", "threads",
                        "restarts"},
                       {3, 1.2, 1.2, 1.5, 1.5, 2, 1.2, 1.6},
                       QStringLiteral("no child processes seen yet (the coach appears once it is launched)"), parent)
{
    m_trend = new QWidget;
    auto *trend = new QVBoxLayout(m_trend);
    trend->setContentsMargins(0, int(AppDimensions::heightMd()), 0, 0);
    trend->setSpacing(12);
    m_cpu = new PerfSparkline;
    m_memory = new PerfSparkline;
    trend->addWidget(m_cpu);
    trend->addWidget(m_memory);
    // Stays hidden until an update brings a trend that isn't empty.
    m_trend->hide();
    body()->addWidget(m_trend);
}

// Refreshes chip, rows and charts in that order. The chip and the rows follow every call, while
// the charts get new data only when there is a trend. The core count is passed on to each row,
// where the idle CPU threshold needs it to turn a share of the machine into a share of one core.
void PerfSubprocessesCard::update(int cores, const QList<ProcessSnapshot> &processes, bool coachLive,
                                  const CoachTrend &trend)
{
    setChip(coachLive ? std::optional<QString>(QStringLiteral("coach live")) : std::nullopt, perfMonitorStyle().live);
    QList<PerfRow> rows;
    for (const ProcessSnapshot &process : orderProcesses(processes))
        rows.append(processRow(process, cores));
    setRows(std::move(rows));
    // Visibility is set before the early return, so an empty trend hides the charts. They keep
    // their previous data while hidden and get new data before they are next painted.
    m_trend->setVisible(!trend.isEmpty());
    if (trend.isEmpty())
        return;
    const PerfMonitorStyle &style = perfMonitorStyle();
    // The fields are named initialisers and must stay in the order in which the struct declares
    // them. Each series goes with its own in-match list: cpuLive with cpu here, memoryLive with
    // memory below.
    m_cpu->setData({.label = QStringLiteral("Coach CPU (%), last hour"),
                    .values = trend.cpu,
                    .format = perfSectionsOneDecimal,
                    .unit = QStringLiteral("%"),
                    .color = style.series,
                    .zeroBased = true,
                    .inMatch = trend.cpuLive,
                    .inMatchLegend = QStringLiteral("in match")});
    m_memory->setData({.label = QStringLiteral("Coach RSS (MB), last hour"),
                       .values = trend.memory,
                       .format = fmtMb,
                       .unit = QStringLiteral(" MB"),
                       .color = style.memorySeries,
                       .zeroBased = false,
                       .inMatch = trend.memoryLive,
                       .inMatchLegend = QStringLiteral("in match")});
}

TrendsSection::TrendsSection(QWidget *parent) : PerfSection(QStringLiteral("Trends"), std::nullopt, parent)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    m_frames = new PerfSparkline;
    m_memory = new PerfSparkline;
    layout->addWidget(m_frames);
    layout->addWidget(m_memory);
    setContent(content);
    // Gives both charts their labels, units and colours before any samples arrive. It has to come
    // last, because update dereferences the charts created above.
    update({}, {});
}

// Replaces the data of both charts as a whole; nothing is appended, so the caller passes the full
// series each time.
void TrendsSection::update(const QList<double> &frameSeries, const QList<double> &memorySeries)
{
    const PerfMonitorStyle &style = perfMonitorStyle();
    // The budget line and the warning level share one constant, so the colour changes where the
    // line is drawn. With 16.7 and 33.4, a frame of 20 ms is over the warning level only, and one
    // of 40 ms is over both.
    m_frames->setData({.label = QStringLiteral("Frame work (ms, slower of build / raster), recent frames"),
                       .values = frameSeries,
                       .format = fmtMs,
                       .unit = QStringLiteral(" ms"),
                       .color = style.series,
                       .budget = kFrameBudgetMs,
                       .note = "line = " + fmtMs(kFrameBudgetMs) + " ms budget",
                       .warnAbove = kFrameBudgetMs,
                       .badAbove = kSevereFrameMs,
                       .zeroBased = true});
    m_memory->setData({.label = QStringLiteral("Resident memory (MB)"),
                       .values = memorySeries,
                       .format = fmtMb,
                       .unit = QStringLiteral(" MB"),
                       .color = style.memorySeries,
                       .zeroBased = false});
}

// The title promises an order that this class doesn't produce: rows appear as routeRows returns
// them.
WhereTable::WhereTable(QWidget *parent)
    : PerfTableSection(QStringLiteral("Where (routes, worst first)"), std::nullopt,
                       {"route", "time", "frames", "over %", "worst work ms", "stalls (worst)"},
                       {4, 1.5, 1.5, 1.5, 1.5, 2}, QStringLiteral("No frames recorded yet"), parent)
{
}

OperationsTable::OperationsTable(QWidget *parent)
    : PerfTableSection(QStringLiteral("Operations (slowest p95 first)"), std::nullopt,
                       {"name", "n (fail)", "p50 ms", "p95 ms", "max ms"}, {4, 1.5, 1.5, 1.5, 1.5},
                       QStringLiteral("No operations recorded yet"), parent)
{
}

MarksList::MarksList(QWidget *parent)
    : PerfTableSection(QStringLiteral("Startup (ms since main())"), std::nullopt, {"mark", "ms"}, {4, 1.5},
                       QStringLiteral("No startup marks recorded"), parent)
{
}

// The limit is used twice, in the title and in the cut of the rows, so it is fixed at construction
// to keep the two in step. With the default of 50 the title reads "Events (newest first, last
// 50)".
EventsList::EventsList(int limit, QWidget *parent)
    : PerfTableSection("Events (newest first, last " + QString::number(limit) + ")", std::nullopt,
                       {"time", "kind", "route", "message"}, {1.2, 1.5, 3, 5}, QStringLiteral("No events yet"), parent),
      m_limit(limit)
{
}

// The note is set again on every call: alerts "a" and "b" give "Alerts raised this session: a, b",
// and a snapshot without alerts passes no note, so an old one isn't carried over.
void EventsList::update(const PerfSnapshot &snapshot)
{
    setNote(snapshot.alerts.isEmpty()
                ? std::nullopt
                : std::optional<QString>("Alerts raised this session: " + snapshot.alerts.join(QStringLiteral(", "))));
    setRows(eventRows(snapshot.events, m_limit));
}

} // namespace kestrevan::perf_monitor
