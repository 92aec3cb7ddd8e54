/*
 * Stacks a column header over a lazy list of rows and switches the pair between a full-width
 * layout and a fixed-width one inside a horizontal scroller. The constructor and setInputs store
 * the inputs, and the list calls back into buildItem, which reads them, so they must be in place
 * before the list is counted or invalidated. Sizes go up through heightForWidth and down through
 * place, both using columnHeight. Scrolling and a queued check after layout end in requestMore,
 * which spaces the load callback. Rows report hover and taps by index.
 */
#include "presentation/widgets/custom/custom_table/common_table_widget.h"

#include "core/theme/table_styles.h"
#include "core/theme/ui_scale.h"
#include "core/utils/timer.h"
#include "presentation/widgets/common/arranged.h"
#include "presentation/widgets/custom/custom_table/common_table_row.h"
#include "presentation/widgets/custom/custom_table/table_cells.h"
#include "presentation/widgets/custom/scrolling/lazy_list.h"
#include "presentation/widgets/custom/scrolling/horizontal_scroller.h"
#include "presentation/widgets/motion/reveal.h"

#include <QEvent>
#include <QScrollArea>

#include <algorithm>

namespace kestrevan {

// The header over the rows.
class CommonTableWidget::Column final : public Arranged<QWidget> {
public:
    explicit Column(CommonTableWidget *table) : m_table(table) {}

protected:
    int preferredWidth() const override { return m_table->m_list->sizeHint().width(); }
    // Measures and places with the same heights, so the height reported to the table matches the
    // geometry given when `apply` is set.
    int arrange(int width, bool apply) const override
    {
        const int header = preferredHeight(m_table->m_header, width);
        const int rows = preferredHeight(m_table->m_list, width);
        if (apply) {
            m_table->m_header->setGeometry(0, 0, width, header);
            m_table->m_list->setGeometry(0, header, width, rows);
        }
        return header + rows;
    }

private:
    CommonTableWidget *m_table;
};

namespace {

QList<int> columnFlex(const QList<ColumnConfig> &columns)
{
    QList<int> flex;
    for (const ColumnConfig &column : columns)
        flex.append(column.flex);
    return flex;
}

// A list item is either the bare row or a Reveal around it; the loading row is neither and gives
// null.
CommonTableRow *rowOf(QWidget *item)
{
    if (auto *row = qobject_cast<CommonTableRow *>(item))
        return row;
    if (auto *reveal = qobject_cast<Reveal *>(item))
        return qobject_cast<CommonTableRow *>(reveal->child());
    return nullptr;
}

} // namespace

CommonTableWidget::CommonTableWidget(CommonTableInputs inputs, QWidget *parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_column(new Column(this)),
      m_list(new LazyList([this](int index) { return buildItem(index); })), m_retryTimer(new Timer(this))
{
    setObjectName(QStringLiteral("common-table"));
    // Fixed by the first inputs and read by withEntrance, so it is set before setCount can ask for
    // items. Later pages do not raise it.
    m_entranceCount = int(m_inputs.rows.size());
    // Also marks the entrance played for the rest of the process.
    m_rowsAtRest = Reveal::seen(m_inputs.revealKey);
    if (!m_rowsAtRest) {
        m_entranceTimer = new Timer(this);
        m_entranceTimer->setSingleShot(true);
        // Entrance rows built after this window, such as one scrolled into view late, are created
        // at rest.
        connect(m_entranceTimer, &Timer::timeout, this, [this] { m_entranceDone = true; });
        m_entranceTimer->start(kEntranceWindow);
    }
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &Timer::timeout, this, &CommonTableWidget::checkFill);

    m_column->setParent(this);
    // Reads the list's count, which is still 0 here, so nothing is invalidated on the first call.
    rebuildHeader();
    m_list->setParent(m_column);
    connect(m_list, &LazyList::offsetChanged, this, &CommonTableWidget::onScroll);
    applyListOptions();
    m_list->setCount(itemCount());

    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A zoom change can cross the narrow threshold without any resize event, so the mode is
    // checked again before placing.
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        updateGeometry();
        updateLayoutMode();
        place();
    });
    updateLayoutMode();
    scheduleFillCheck();
}

CommonTableWidget::~CommonTableWidget()
{
    // Rows being deleted may still report a leave; the table no longer listens.
    m_tearingDown = true;
    // In the narrow layout the scroller owns the column and deletes it too; m_column is a
    // QPointer, so it is null by then and the next delete does nothing. In the wide layout the
    // column is the table's own child and is deleted separately.
    delete m_scroller;
    delete m_column;
}

void CommonTableWidget::setInputs(CommonTableInputs inputs)
{
    // The old row count and loading state are taken before the inputs are replaced; applyRows
    // needs them to tell which list slot held the loading row.
    const int previousRows = int(m_inputs.rows.size());
    const bool previousLoading = showsLoadingRow();
    const bool columnsChanged = inputs.columns != m_inputs.columns;
    m_inputs = std::move(inputs);
    if (columnsChanged)
        rebuildHeader();
    applyRows(previousRows, previousLoading);
    updateGeometry();
    place();
    scheduleFillCheck();
}

// An empty table shows no loading row, even while the first page is loading.
bool CommonTableWidget::showsLoadingRow() const
{
    return m_inputs.isLoadingMore && !m_inputs.rows.isEmpty();
}

bool CommonTableWidget::usesList() const
{
    return m_inputs.rows.size() >= kListFromRows || showsLoadingRow();
}

int CommonTableWidget::itemCount() const
{
    return int(m_inputs.rows.size()) + (showsLoadingRow() ? 1 : 0);
}

QScrollArea *CommonTableWidget::horizontalScroller() const
{
    return m_narrow ? m_scroller.data() : nullptr;
}

// Null for a row that is not built, and for the loading row, whose index equals the row count. A
// hovered index left over from a longer list is therefore harmless to look up.
CommonTableRow *CommonTableWidget::rowAt(int index) const
{
    return index < int(m_inputs.rows.size()) ? rowOf(m_list->builtItem(index)) : nullptr;
}

Reveal *CommonTableWidget::revealAt(int index) const
{
    return index < int(m_inputs.rows.size()) ? qobject_cast<Reveal *>(m_list->builtItem(index)) : nullptr;
}

QWidget *CommonTableWidget::buildItem(int index)
{
    const int rows = int(m_inputs.rows.size());
    if (index >= rows)
        return index == rows && showsLoadingRow() ? new CommonTableLoadingRow : nullptr;
    auto *row = new CommonTableRow(this, index, columnFlex(m_inputs.columns));
    const auto &cells = m_inputs.rows[index];
    // A row without a builder still stands in the list, with no cells.
    row->setCells(cells ? cells() : QList<QWidget *>());
    return withEntrance(row, index);
}

QWidget *CommonTableWidget::withEntrance(CommonTableRow *row, int index)
{
    // Only rows of the first build get an entrance, and only the first eight; the rest, and rows
    // of later pages, simply appear.
    if (index >= m_entranceCount || index >= kMaxEntrances)
        return row;
    // The wrapper is made even when nothing will move; `animate` alone decides that. Row 3 starts
    // after 3 × 30 = 90 ms, and the last possible one, row 7, after 210 ms, ending at 530 ms,
    // inside the 620 ms window.
    RevealOptions options;
    options.delay = kStagger * index;
    options.distance = kEntranceRise;
    options.duration = kEntranceDuration;
    options.animate = !m_rowsAtRest && !m_entranceDone;
    options.replay = true;
    return new Reveal(row, options);
}

// Brings the list from the old inputs to the new ones. With 10 rows and a loading row growing to
// 20 rows, slot 10 is invalidated, rows 0 to 9 get new cells if built, and rows 10 to 19 come from
// buildItem.
void CommonTableWidget::applyRows(int previousRows, bool previousLoading)
{
    const int rows = int(m_inputs.rows.size());
    // The loading row's slot now holds a row, or the loading row went away.
    if (previousLoading)
        m_list->invalidate(previousRows);
    m_list->setCount(itemCount());
    // Rows that stay built take their new cells in place, keeping their entrance and hover.
    for (int i = 0; i < std::min(previousRows, rows); ++i) {
        CommonTableRow *row = rowAt(i);
        // Rows not built yet need nothing here: buildItem reads the new inputs when their turn
        // comes.
        if (!row)
            continue;
        const auto &cells = m_inputs.rows[i];
        row->setCells(cells ? cells() : QList<QWidget *>());
    }
    applyListOptions();
}

void CommonTableWidget::rebuildHeader()
{
    delete m_header;
    m_header = new TableHeaderRow(m_inputs.columns, [] { return TableStyles::header(); }, {}, m_column);
    m_header->setObjectName(QStringLiteral("common-table-header"));
    // A child added to a parent that is already visible stays hidden until shown, which is the
    // case on a later rebuild.
    m_header->show();
    if (m_list->count() > 0) {
        // Rows are laid out by the columns' flex: make them again under the new columns.
        for (int i = 0; i < m_list->count(); ++i)
            m_list->invalidate(i);
    }
    m_header->setRowPadding(m_narrow ? QMargins() : QMargins(0, 0, int(kScrollBarRoom), 0));
}

void CommonTableWidget::applyListOptions()
{
    LazyListOptions options;
    options.storageKey = m_inputs.storageKey;
    if (usesList()) {
        options.maxHeight = kListMaxHeight;
        options.buildAhead = kListBuildAhead;
    } else {
        options.endInset = kScrollBarRoom;
    }
    const LazyListOptions &current = m_list->options();
    // Options are handed over only when one of the four fields used here differs, so an ordinary
    // rebuild leaves the list's settings untouched.
    if (current.maxHeight != options.maxHeight || current.buildAhead != options.buildAhead ||
        current.endInset != options.endInset || current.storageKey != options.storageKey)
        m_list->setOptions(options);
}

// Compares the whole window's width, not the table's, in logical pixels: 1170 px at zoom 1.25 is
// exactly 936 and still counts as wide.
bool CommonTableWidget::windowIsNarrow() const
{
    const double zoom = UiScale::instance().zoom();
    return window()->width() / zoom < kNarrowWindowBelow;
}

void CommonTableWidget::updateLayoutMode()
{
    const bool narrow = windowIsNarrow();
    // The flag alone is not enough to skip the work: the column must also sit under the parent
    // that the mode calls for.
    if (narrow == m_narrow && (narrow ? m_scroller && m_scroller->widget() == m_column.data() : m_column->parentWidget() == this))
        return;
    m_narrow = narrow;
    if (narrow) {
        if (!m_scroller) {
            m_scroller = new HorizontalScroller(this);
            m_scroller->setObjectName(QStringLiteral("common-table-scroller"));
        }
        m_scroller->setWidget(m_column);
        // QScrollArea::setWidget turns the background fill on, so it is switched off after that
        // call, not before.
        m_column->setAutoFillBackground(false);
        m_scroller->show();
    } else {
        // takeWidget hands the column back, so the hidden scroller no longer owns it. The scroller
        // itself is kept for the next narrow spell.
        if (m_scroller && m_scroller->widget() == m_column.data())
            m_scroller->takeWidget();
        m_column->setParent(this);
        // Changing a widget's parent hides it, so it has to be shown again.
        m_column->show();
        if (m_scroller)
            m_scroller->hide();
    }
    // The header keeps the scroll bar's room only at full width.
    m_header->setRowPadding(narrow ? QMargins() : QMargins(0, 0, int(kScrollBarRoom), 0));
    updateGeometry();
}

int CommonTableWidget::columnHeight(int width) const
{
    return preferredHeight(m_header, width) + preferredHeight(m_list, width);
}

int CommonTableWidget::heightForWidth(int width) const
{
    if (!m_narrow)
        return columnHeight(width);
    // The given width does not matter here: the column keeps its fixed width and the scroller's
    // bar adds its height below.
    return columnHeight(zoomedPx(kNarrowWidth)) + m_scroller->barHeight();
}

QSize CommonTableWidget::sizeHint() const
{
    const int width = m_narrow ? zoomedPx(kNarrowWidth) : std::max(m_header->sizeHint().width(), m_list->sizeHint().width());
    return {width, heightForWidth(width)};
}

bool CommonTableWidget::event(QEvent *event)
{
    // Posted when a child's size hint changes. There is no QLayout to react to it, so the table
    // passes the change up and places its children by hand.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void CommonTableWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateLayoutMode();
    place();
}

void CommonTableWidget::place()
{
    // updateLayoutMode creates the scroller before the narrow flag can be seen here, so it exists
    // whenever this branch runs.
    if (m_narrow) {
        const int fixed = zoomedPx(kNarrowWidth);
        m_column->resize(fixed, columnHeight(fixed));
        m_scroller->setGeometry(0, 0, width(), height());
        return;
    }
    m_column->setGeometry(0, 0, width(), columnHeight(width()));
}

void CommonTableWidget::rowEntered(int index)
{
    if (m_tearingDown)
        return;
    // The previous row is remembered so that both are repainted: one loses the hover fill, the
    // other gains it. If row 4 is entered before row 3 reports its leave, rowLeft(3) finds 4 and
    // changes nothing.
    const std::optional<int> previous = m_hovered;
    m_hovered = index;
    repaintRow(previous);
    repaintRow(index);
}

void CommonTableWidget::rowLeft(int index)
{
    // A late leave from a row the pointer already left for another keeps the new one.
    if (m_tearingDown || m_hovered != index)
        return;
    m_hovered.reset();
    repaintRow(index);
}

void CommonTableWidget::repaintRow(std::optional<int> index)
{
    if (!index)
        return;
    if (CommonTableRow *row = rowAt(*index))
        row->update();
    if (Reveal *reveal = revealAt(*index))
        reveal->update();
}

void CommonTableWidget::rowTapped(int index)
{
    // Called through a copy, because the handler may call setInputs and replace the stored
    // function while it is running.
    const auto onTap = m_inputs.onRowTap;
    if (!m_tearingDown && onTap)
        onTap(index);
}

void CommonTableWidget::onScroll()
{
    if (!m_inputs.hasMore || m_inputs.isLoadingMore)
        return;
    // At zoom 1 with a maximum offset of 1000, requests start from offset 720. When the whole
    // range is under 280, any scroll qualifies.
    if (m_list->offset() >= m_list->maxOffset() - zoomed(kLoadMoreReach))
        requestMore();
}

void CommonTableWidget::scheduleFillCheck()
{
    if (m_fillCheckQueued)
        return;
    // Several input changes before the event loop runs share one check.
    m_fillCheckQueued = true;
    // After layout: the rows' extent is known by then.
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before the check, so a load callback that calls setInputs at once can queue the
        // next one.
        m_fillCheckQueued = false;
        checkFill();
    }, Qt::QueuedConnection);
}

void CommonTableWidget::checkFill()
{
    if (!m_inputs.hasMore || m_inputs.isLoadingMore)
        return;
    // Rows that cannot be scrolled never reach the end by scrolling: ask for the next page now,
    // or a short first page would leave the rest of the history out of reach.
    if (m_list->canScroll())
        return;
    requestMore();
}

void CommonTableWidget::requestMore()
{
    const Clock::TimePoint now = m_retryTimer->clock().now();
    // With 300 ms gone since the last request, the retry timer is set for the remaining 500 ms and
    // then runs checkFill, which looks at the inputs afresh.
    if (m_lastRequest && now - *m_lastRequest < kLoadMoreInterval) {
        // Too soon after the last request. A table that still cannot scroll asks once the
        // interval is over; a scrolled one asks on the next scroll.
        if (!m_list->canScroll() && !m_retryTimer->isActive())
            m_retryTimer->start(std::chrono::duration_cast<std::chrono::milliseconds>(kLoadMoreInterval - (now - *m_lastRequest)));
        return;
    }
    // Stamped before the callback, so a request made from inside it already counts as too soon.
    m_lastRequest = now;
    const auto onLoadMore = m_inputs.onLoadMore;
    if (onLoadMore)
        onLoadMore();
}

} // namespace kestrevan
