/*
 * Builds a table from plain fixed-height cells, shows it in a window and reads back its geometry,
 * motion, hover, taps and paging requests. The fixture supplies the inputs, counts what the
 * callbacks report and moves time with advance(), so the 800 ms limit on requests is checked to
 * the millisecond. Stored scroll offsets and the fact that a first entrance has played outlive a
 * table, and the tests that build two tables in a row depend on this.
 */
#include "presentation/widgets/custom/custom_table/common_table_row.h"
#include "presentation/widgets/custom/custom_table/common_table_widget.h"
#include "presentation/widgets/custom/custom_table/table_cells.h"
#include "presentation/widgets/custom/scrolling/lazy_list.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/motion/reveal.h"

#include "../perf_skin_fixture.h"

#include <QApplication>
#include <QEnterEvent>
#include <QScrollArea>
#include <QTest>

#include <vector>

using namespace kestrevan;

namespace {

constexpr int kCommonTableCellHeight = 48;

// A cell of a fixed height that asks for nothing else.
class CommonTableCell final : public QWidget {
public:
    QSize sizeHint() const override { return {40, kCommonTableCellHeight}; }
};

QList<ColumnConfig> commonTableColumns(int count = 8)
{
    QList<ColumnConfig> columns;
    for (int i = 0; i < count; ++i)
        columns.append({QStringLiteral("Column %1").arg(i), i == 0 ? 14 : 10, Qt::AlignHCenter, {}});
    return columns;
}

// The builder makes new cells without a parent when it is called, so the caller takes them over.
// The count is captured by value because the builder runs after this function has returned.
TableRowBuilder commonTableCells(int cells)
{
    return [cells] {
        QList<QWidget *> list;
        for (int i = 0; i < cells; ++i)
            list.append(new CommonTableCell);
        return list;
    };
}

QList<TableRowBuilder> commonTableRows(int rows, int cells = 8)
{
    QList<TableRowBuilder> list;
    for (int i = 0; i < rows; ++i)
        list.append(commonTableCells(cells));
    return list;
}

class CommonTableTest : public test::PerfSkinFixture {
protected:
    // Stored offsets live outside the widgets. Without a reset, a test could start scrolled to
    // where an earlier one stopped.
    CommonTableTest() { LazyList::resetStoredOffsetsForTesting(); }
    ~CommonTableTest() override { LazyList::resetStoredOffsetsForTesting(); }

    // The callbacks write into the fixture, so a table must not call them after it is gone.
    // Handing new inputs to setInputs() plays the owner's part: more rows, or a change of hasMore
    // and loading.
    CommonTableInputs inputs(int rows, bool hasMore = false, bool loading = false)
    {
        CommonTableInputs in;
        in.columns = commonTableColumns();
        in.rows = commonTableRows(rows);
        in.onRowTap = [this](int index) { taps.push_back(index); };
        in.storageKey = QStringLiteral("game_history_table");
        in.onLoadMore = [this] { ++loadMoreCalls; };
        in.hasMore = hasMore;
        in.isLoadingMore = loading;
        in.revealKey = QStringLiteral("game_analysis.rows");
        return in;
    }

    // Events are drained before the table is handed back, so work put off until after layout has
    // run. A short page with more to come has already made its first request by then.
    CommonTableWidget *table(CommonTableInputs in, QSize window = {1440, 900})
    {
        CommonTableWidget *shown = show(new CommonTableWidget(std::move(in)), window);
        test::drainEvents();
        return shown;
    }

    std::vector<int> taps;
    int loadMoreCalls = 0;
};

TEST_F(CommonTableTest, ScrollingNearTheEndAsksOncePerIntervalAndOnlyWithMore)
{
    CommonTableWidget *t = table(inputs(30, true));
    LazyList *list = t->rowList();
    ASSERT_TRUE(list->canScroll());
    EXPECT_EQ(loadMoreCalls, 0) << "a list that scrolls waits for the user";

    list->setOffset(list->maxOffset());
    EXPECT_EQ(loadMoreCalls, 1);
    advance(799);
    // The list already stands at the end, so it is moved away and back. Both stops lie within 280
    // px of the end and would ask if the interval did not hold them off.
    list->setOffset(list->maxOffset() - 100);
    list->setOffset(list->maxOffset());
    EXPECT_EQ(loadMoreCalls, 1) << "two scrolls near the end within 800 ms ask once";
    advance(1);
    list->setOffset(list->maxOffset() - 10);
    EXPECT_EQ(loadMoreCalls, 2);

    // Further than 280 px from the end asks nothing.
    advance(1000);
    list->setOffset(list->maxOffset() - zoomedPx(281));
    EXPECT_EQ(loadMoreCalls, 2);

    // Busy or nothing more: no request however far the user scrolls.
    t->setInputs(inputs(30, true, true));
    // Waiting out the interval first makes sure that it is the loading flag, and further down
    // hasMore, that stops the request.
    advance(1000);
    list->setOffset(0);
    list->setOffset(list->maxOffset());
    t->setInputs(inputs(30, false));
    test::drainEvents();
    advance(1000);
    list->setOffset(0);
    list->setOffset(list->maxOffset());
    EXPECT_EQ(loadMoreCalls, 2);
}

TEST_F(CommonTableTest, RowsStandInAColumnOrALazyListByCountAndLoadingRow)
{
    struct Case {
        int rows;
        bool loading;
        bool list;
        int items;
    };
    // Six items still stand in a column and seven make a list, but a loading row makes a list of
    // just 3 rows too. With 0 rows the loading flag adds no item, so the table stays an empty
    // column.
    const Case cases[] = {
        {6, false, false, 6}, {7, false, true, 7}, {3, true, true, 4}, {0, true, false, 0}, {12, false, true, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, loading " << c.loading);
        CommonTableWidget *t = table(inputs(c.rows, true, c.loading));
        EXPECT_EQ(t->usesList(), c.list);
        EXPECT_EQ(t->rowList()->isBounded(), c.list);
        EXPECT_EQ(t->itemCount(), c.items);
        EXPECT_EQ(t->rowList()->count(), c.items);
        const bool loadingRow = c.loading && c.rows > 0;
        EXPECT_EQ(t->showsLoadingRow(), loadingRow);
        if (loadingRow) {
            auto *last = qobject_cast<CommonTableLoadingRow *>(t->rowList()->builtItem(c.items - 1));
            ASSERT_NE(last, nullptr) << "the loading row is the last item";
            EXPECT_DOUBLE_EQ(last->barRect().height(), 24.0);
        }
        // Seven rows give 336 px and 3 rows with the loading row 192 px. Twelve rows would need
        // 576 px, so the list stops at 432 px and scrolls.
        if (c.list) {
            EXPECT_EQ(t->rowList()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            // The loading row is as tall as these rows: 24 px between 12 px of padding each side.
            EXPECT_EQ(t->rowList()->height(), std::min(432, c.items * kCommonTableCellHeight));
        } else {
            // A plain column as tall as its rows, 12 px kept free at the end for the bar.
            EXPECT_EQ(t->rowList()->height(), c.items * kCommonTableCellHeight);
            if (c.items > 0) {
                EXPECT_EQ(t->rowAt(0)->width(), t->rowList()->width() - 12);
            }
        }
    }
}

TEST_F(CommonTableTest, ARowShowsOneCellPerColumnAtMostEachInItsShare)
{
    CommonTableInputs in = inputs(2);
    in.rows = {commonTableCells(9), commonTableCells(5)};
    CommonTableWidget *t = table(std::move(in));
    EXPECT_EQ(t->rowAt(0)->cells().size(), 8);
    const QList<QWidget *> five = t->rowAt(1)->cells();
    ASSERT_EQ(five.size(), 5);
    // Flex 14, 10, 10, 10, 10 over the row's width, meeting without gaps.
    const int width = t->rowAt(1)->width();
    // Columns the row has no cell for take no space. The shares add up to 54, not to the 84 of all
    // 8 columns, so the first cell gets about 14/54 of the width and the others about 10/54.
    const QList<std::pair<int, int>> spans = flexSpans({14, 10, 10, 10, 10}, width);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(five[i]->x(), spans[i].first) << i;
        EXPECT_EQ(five[i]->width(), spans[i].second) << i;
    }
    EXPECT_EQ(spans.last().first + spans.last().second, width);
}

TEST_F(CommonTableTest, BelowA936PxWindowTheTableIs900PxWideInAHorizontalScroller)
{
    CommonTableWidget *narrow = table(inputs(3), {935, 700});
    EXPECT_TRUE(narrow->isNarrow());
    ASSERT_NE(narrow->horizontalScroller(), nullptr);
    EXPECT_EQ(narrow->horizontalScroller()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(narrow->rowList()->width(), 900);
    EXPECT_EQ(narrow->header()->width(), 900);

    CommonTableWidget *wide = table(inputs(3), {936, 700});
    EXPECT_FALSE(wide->isNarrow());
    EXPECT_EQ(wide->horizontalScroller(), nullptr);
    EXPECT_EQ(wide->rowList()->width(), 936);
    // The header keeps 12 px for the vertical bar: its last label ends there.
    const QList<DisplayText *> labels = wide->header()->labels();
    EXPECT_EQ(labels.last()->geometry().right() + 1, 936 - 12);
    EXPECT_EQ(labels.first()->text(), QStringLiteral("COLUMN 0"));
}

TEST_F(CommonTableTest, TheFirstTableInAProcessStaggersRowsZeroToSevenAndLaterTablesStandAtRest)
{
    CommonTableWidget *first = table(inputs(10));
    EXPECT_FALSE(first->rowsAtRest());
    for (int i = 0; i < 8; ++i) {
        Reveal *reveal = first->revealAt(i);
        ASSERT_NE(reveal, nullptr) << i;
        EXPECT_EQ(reveal->options().delay, std::chrono::milliseconds(30 * i));
        EXPECT_EQ(reveal->options().duration, std::chrono::milliseconds(320));
        EXPECT_DOUBLE_EQ(reveal->options().distance, 12.0);
        EXPECT_TRUE(reveal->options().replay);
        EXPECT_FALSE(reveal->isAtRest());
    }
    EXPECT_EQ(first->revealAt(8), nullptr) << "from row 8 on rows simply appear";
    EXPECT_NE(first->rowAt(8), nullptr);
    // Row 7 starts after 7 * 30 = 210 ms and moves for 320 ms, so its own motion ends at 530 ms.
    // The entrance as a whole counts as running for longer, up to 620 ms.
    advance(619);
    EXPECT_FALSE(first->isEntranceDone());
    advance(1);
    EXPECT_TRUE(first->isEntranceDone());

    CommonTableWidget *second = table(inputs(10));
    EXPECT_TRUE(second->rowsAtRest());
    for (int i = 0; i < 8; ++i) {
        ASSERT_NE(second->revealAt(i), nullptr);
        EXPECT_TRUE(second->revealAt(i)->isAtRest()) << i;
        EXPECT_TRUE(second->revealAt(i)->options().replay) << "rows at rest still replay on tab entrance";
    }
}

TEST_F(CommonTableTest, RowsOfALaterPageNeverAnimateEvenDuringTheEntrance)
{
    CommonTableWidget *t = table(inputs(3, true));
    ASSERT_EQ(loadMoreCalls, 1) << "a short first page with more to come asks once after layout";
    test::drainEvents();
    EXPECT_EQ(loadMoreCalls, 1);
    // This puts the table in the middle of its entrance. The inputs then change as they would in
    // use: loading starts, then the longer page arrives.
    advance(100);
    t->setInputs(inputs(3, true, true));
    t->setInputs(inputs(10, true));
    // The count stays at the 3 rows of the first page. Rows 3 to 7 would have been staggered in a
    // first page of 10, but here they came too late.
    EXPECT_EQ(t->entranceCount(), 3);
    EXPECT_NE(t->revealAt(2), nullptr);
    for (int i = 3; i < 10; ++i) {
        EXPECT_EQ(t->revealAt(i), nullptr) << i;
        EXPECT_NE(t->rowAt(i), nullptr) << i;
    }
    EXPECT_FALSE(t->isEntranceDone());
}

TEST_F(CommonTableTest, AShortPageAsksAgainOnlyAfterTheInterval)
{
    CommonTableWidget *t = table(inputs(2, true));
    ASSERT_EQ(loadMoreCalls, 1);
    // The next page arrives at once and still does not fill the table.
    t->setInputs(inputs(4, true));
    test::drainEvents();
    EXPECT_EQ(loadMoreCalls, 1);
    // No scroll and no new inputs follow: once 800 ms have passed since the first request, the
    // table asks again by itself.
    advance(799);
    EXPECT_EQ(loadMoreCalls, 1);
    advance(1);
    EXPECT_EQ(loadMoreCalls, 2);
    // Nothing more to come: no asking.
    t->setInputs(inputs(4, false));
    test::drainEvents();
    advance(2000);
    EXPECT_EQ(loadMoreCalls, 2);
}

TEST_F(CommonTableTest, TwoHundredRowsBuildOnlyThoseWithinReach)
{
    CommonTableWidget *t = table(inputs(200));
    LazyList *list = t->rowList();
    // 432 px visible and 216 px ahead: rows starting above 648 px.
    EXPECT_EQ(list->builtCount(), 14);
    EXPECT_EQ(list->builtItem(14), nullptr);
    list->setOffset(48 * 50);
    EXPECT_NE(list->builtItem(50 + 9), nullptr);
    // The reach now ends at 2400 + 648 = 3048 px, inside row 63. Even if all rows from 0 on were
    // kept, that would make 64, so this bound catches a list that builds everything but does not
    // ask for rows left behind to be dropped.
    EXPECT_LT(list->builtCount(), 80);
}

TEST_F(CommonTableTest, HoverFollowsThePointerAndAClickAnywhereOnARowTapsIt)
{
    CommonTableWidget *t = table(inputs(4));
    advance(1000); // the entrance is over: every row stands where it is clicked
    CommonTableRow *one = t->rowAt(1);
    CommonTableRow *two = t->rowAt(2);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(one, &enter);
    EXPECT_EQ(t->hoveredRow(), 1);
    EXPECT_TRUE(one->isHovered());
    EXPECT_EQ(one->cursor().shape(), Qt::PointingHandCursor);
    // Row 2 is entered before row 1 is left. If a leave cleared the hover without checking which
    // row it came from, row 2 would lose it here.
    QApplication::sendEvent(two, &enter);
    QApplication::sendEvent(one, &leave);
    EXPECT_EQ(t->hoveredRow(), 2) << "a late leave keeps the row entered since";
    QApplication::sendEvent(two, &leave);
    EXPECT_EQ(t->hoveredRow(), std::nullopt);

    // The cell does not handle the mouse, so Qt passes the press and release up to its parent and
    // the row gets the tap.
    QTest::mouseClick(two->cells().at(3), Qt::LeftButton);
    QTest::mouseClick(one, Qt::LeftButton, {}, QPoint(one->width() - 2, one->height() / 2));
    EXPECT_EQ(taps, (std::vector<int>{2, 1}));

    // A rebuild keeps the hovered row.
    QApplication::sendEvent(two, &enter);
    t->setInputs(inputs(5));
    EXPECT_EQ(t->hoveredRow(), 2);
    // The row is still the same widget after the rebuild, so a pointer to it taken before
    // setInputs() can be used afterwards.
    EXPECT_EQ(t->rowAt(2), two);
}

TEST_F(CommonTableTest, TheListKeepsItsOffsetUnderItsStorageKey)
{
    CommonTableWidget *first = table(inputs(40));
    first->rowList()->setOffset(300);
    CommonTableWidget *second = table(inputs(40));
    EXPECT_EQ(second->rowList()->offset(), 300);
}

} // namespace
