#pragma once

#include "core/utils/clock.h"
#include "presentation/widgets/custom/custom_table/column_config.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QScrollArea;

namespace kestrevan {

class CommonTableRow;
class HorizontalScroller;
class LazyList;
class Reveal;
class TableHeaderRow;
class Timer;

// What the owner hands the table on every rebuild.
struct CommonTableInputs {
    QList<ColumnConfig> columns;
    // One entry per row: makes that row's cell views, in column order. Called when the row is
    // first laid out, and again on every rebuild while the row stays built.
    QList<TableRowBuilder> rows;
    // A click on row i.
    std::function<void(int)> onRowTap;
    // Key under which the row list keeps its scroll offset across rebuilds.
    QString storageKey;
    std::function<void()> onLoadMore;
    bool hasMore = false;
    bool isLoadingMore = false;
    // Key of the once-per-process row entrance.
    QString revealKey;
};

// The match-history table: a column header over one row per entry, a hover highlight, a tap per
// row, a staggered entrance the first time the rows appear in the process, and a request for more
// rows near the end of the list. It knows nothing of what the rows show.
//
// From 7 rows, or while the loading row shows, the rows stand in a lazily built list at most
// 432 px tall; otherwise in a plain column. In a window narrower than 936 px the table is laid
// out 900 px wide in a horizontal scroller. Lengths are logical pixels at zoom 1.
class CommonTableWidget final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kNarrowWindowBelow = 936;
    static constexpr double kNarrowWidth = 900;
    static constexpr double kListMaxHeight = 432;
    static constexpr double kListBuildAhead = 216;
    // Room kept for the vertical scroll bar beside the header and the plain column.
    static constexpr double kScrollBarRoom = 12;
    static constexpr int kListFromRows = 7;
    static constexpr int kMaxEntrances = 8;
    static constexpr std::chrono::milliseconds kStagger{30};
    static constexpr std::chrono::milliseconds kEntranceDuration{320};
    static constexpr double kEntranceRise = 12;
    // 8 × the stagger, plus the entrance, plus 60 ms.
    static constexpr std::chrono::milliseconds kEntranceWindow{620};
    static constexpr std::chrono::milliseconds kLoadMoreInterval{800};
    static constexpr double kLoadMoreReach = 280;

    explicit CommonTableWidget(CommonTableInputs inputs, QWidget *parent = nullptr);
    ~CommonTableWidget() override;

    // The owner's rebuild: new inputs, keeping the entrance count, the hovered row, the time of
    // the last request for more and the scroll offsets.
    void setInputs(CommonTableInputs inputs);
    const CommonTableInputs &inputs() const { return m_inputs; }

    bool isNarrow() const { return m_narrow; }
    bool usesList() const;
    bool showsLoadingRow() const;
    // Rows, plus the loading row while it shows.
    int itemCount() const;
    int entranceCount() const { return m_entranceCount; }
    bool rowsAtRest() const { return m_rowsAtRest; }
    bool isEntranceDone() const { return m_entranceDone; }
    std::optional<int> hoveredRow() const { return m_hovered; }

    TableHeaderRow *header() const { return m_header; }
    LazyList *rowList() const { return m_list; }
    // The horizontal scroller of the narrow layout; none while wide.
    QScrollArea *horizontalScroller() const;
    // Row `index` when built, and the entrance around it (none for rows without one).
    CommonTableRow *rowAt(int index) const;
    Reveal *revealAt(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class CommonTableRow;
    class Column;

    void rowEntered(int index);
    void rowLeft(int index);
    void rowTapped(int index);
    void repaintRow(std::optional<int> index);

    QWidget *buildItem(int index);
    QWidget *withEntrance(CommonTableRow *row, int index);
    void applyRows(int previousRows, bool previousLoading);
    void rebuildHeader();
    void applyListOptions();
    bool windowIsNarrow() const;
    void updateLayoutMode();
    void place();
    int columnHeight(int width) const;

    void onScroll();
    void scheduleFillCheck();
    void checkFill();
    void requestMore();

    CommonTableInputs m_inputs;
    int m_entranceCount = 0;
    bool m_rowsAtRest = false;
    bool m_entranceDone = false;
    std::optional<int> m_hovered;
    std::optional<Clock::TimePoint> m_lastRequest;
    bool m_fillCheckQueued = false;
    bool m_narrow = false;
    bool m_tearingDown = false;

    QPointer<Column> m_column;
    TableHeaderRow *m_header = nullptr;
    LazyList *m_list;
    QPointer<HorizontalScroller> m_scroller;
    Timer *m_entranceTimer = nullptr;
    Timer *m_retryTimer;
};

} // namespace kestrevan
