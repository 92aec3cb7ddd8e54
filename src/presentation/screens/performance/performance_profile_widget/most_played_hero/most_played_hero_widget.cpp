/*
 * Builds a headed panel around a table whose header and rows share one Column, and swaps both the
 * rows and the Column's parent as needed. buildRows() turns the heroes into a plain group or a
 * lazy list and hands it to Column::setRows(), which deletes the rows it replaces.
 * Table::arrange() compares the offered width with the narrow limit and, when applying, has
 * setNarrow() move the Column into or out of a horizontal scroller. The QPointers to group and
 * list clear themselves when their widget is deleted, so after a rebuild the one not in use reads
 * as null.
 */
#include "presentation/screens/performance/performance_profile_widget/most_played_hero/most_played_hero_widget.h"

#include "core/theme/perf_type.h"
#include "core/theme/ui_scale.h"
#include "presentation/screens/performance/performance_profile_widget/most_played_hero/most_played_hero_row.h"
#include "presentation/screens/performance/performance_profile_widget/most_played_hero/most_played_heroes_data.h"
#include "presentation/widgets/common/arranged.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/custom/custom_table/table_cells.h"
#include "presentation/widgets/custom/perf_panel.h"
#include "presentation/widgets/custom/scrolling/horizontal_scroller.h"
#include "presentation/widgets/custom/scrolling/lazy_list.h"
#include "presentation/widgets/motion/reveal_group.h"

#include <QVBoxLayout>

namespace kestrevan {

namespace {

const QMargins kHeroesPanelPadding{24, 20, 24, 16};
constexpr int kHeroesHeadingGap = 16;
const QMargins kHeroesHeaderPadding{12, 0, 12, 10};

RevealGroupOptions rowEntrance()
{
    RevealGroupOptions options;
    options.stagger = MostPlayedHeroWidget::kStagger;
    options.maxStaggered = MostPlayedHeroWidget::kPlainRowsAtMost;
    options.startDelay = std::chrono::milliseconds(0);
    options.distance = MostPlayedHeroWidget::kEntranceRise;
    options.duration = MostPlayedHeroWidget::kEntranceDuration;
    // Must stay set, since buildRows() dereferences it to ask whether the rows were already
    // revealed.
    options.onceKey = MostPlayedHeroWidget::kRevealKey;
    return options;
}

} // namespace

// The header over the rows, as tall as both.
class MostPlayedHeroWidget::Column final : public Arranged<QWidget> {
public:
    explicit Column(QWidget *header) : m_header(header) { header->setParent(this); }

    // Takes ownership of `rows` and deletes the previous ones. Reparenting hides a widget, hence
    // show(). The direct arrange() places the new rows at the current width at once, as no resize
    // event comes if the Column's own size stays the same.
    void setRows(QWidget *rows)
    {
        delete m_rows.data();
        m_rows = rows;
        rows->setParent(this);
        rows->show();
        updateGeometry();
        arrange(width(), true);
    }

protected:
    int preferredWidth() const override { return m_header->sizeHint().width(); }
    int arrange(int width, bool apply) const override
    {
        const int header = preferredHeight(m_header, width);
        // Before the first setRows() there are no rows, and the height is the header's alone.
        const int rows = m_rows ? preferredHeight(m_rows, width) : 0;
        if (apply) {
            m_header->setGeometry(0, 0, width, header);
            if (m_rows)
                m_rows->setGeometry(0, header, width, rows);
        }
        return header + rows;
    }

private:
    QWidget *m_header;
    QPointer<QWidget> m_rows;
};

// The table at the width the panel offers, or 900 px wide in a scroller when offered less.
class MostPlayedHeroWidget::Table final : public Arranged<QWidget> {
public:
    Table(MostPlayedHeroWidget *owner, Column *column) : m_owner(owner), m_column(column)
    {
        column->setParent(this);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] { updateGeometry(); });
    }

    Column *column() const { return m_column; }

protected:
    int preferredWidth() const override { return zoomedPx(kNarrowWidth); }

    int arrange(int width, bool apply) const override
    {
        // The limit is in logical pixels, so the zoom is divided out: at zoom 0.8 an offered 720
        // px counts as 900 and stays wide, while 719 px counts as 898.75 and is narrow.
        const bool narrow = width / UiScale::instance().zoom() < kNarrowWidth;
        if (!narrow) {
            // A measuring pass must not move widgets between parents, so setNarrow() is called
            // just when applying. It comes before setGeometry() because the position is relative
            // to the parent, which has to be the table again by then.
            if (apply) {
                m_owner->setNarrow(false, m_column);
                m_column->setGeometry(0, 0, width, preferredHeight(m_column, width));
            }
            return preferredHeight(m_column, width);
        }
        const int fixed = zoomedPx(kNarrowWidth);
        const int height = preferredHeight(m_column, fixed);
        if (apply) {
            HorizontalScroller *scroller = m_owner->setNarrow(true, m_column);
            m_column->resize(fixed, height);
            // The bar's height is added below the Column so that the bar does not cover the last
            // row.
            scroller->setGeometry(0, 0, width, height + scroller->barHeight());
            return height + scroller->barHeight();
        }
        // Until a scroller has been created there is no bar to measure, and 12 zoomed pixels stand
        // in for it.
        return height + (m_owner->m_scroller ? m_owner->m_scroller->barHeight() : zoomedPx(12));
    }

private:
    MostPlayedHeroWidget *m_owner;
    Column *m_column;
};

MostPlayedHeroWidget::MostPlayedHeroWidget(QList<MostPlayedHeroModel> heroes, QWidget *parent)
    : QWidget(parent), m_heroes(std::move(heroes))
{
    setObjectName(QStringLiteral("most-played-heroes"));
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_heading = new PerfPanelHeading(QStringLiteral("Top picks"), QStringLiteral("Most played heroes"));
    column->addWidget(m_heading);
    addZoomedSpacing(column, kHeroesHeadingGap);
    m_header = new TableHeaderRow(MostPlayedHeroesData::columns(), [] { return PerfType::eyebrow(); }, kHeroesHeaderPadding);
    m_header->setObjectName(QStringLiteral("most-played-heroes-header"));
    m_table = new Table(this, new Column(m_header));
    column->addWidget(m_table);

    auto *panel = new PerfPanel(inner, kHeroesPanelPadding);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    // Comes after the table is made, because the rows are handed over through `m_table->column()`.
    buildRows();
}

MostPlayedHeroWidget::~MostPlayedHeroWidget() = default;

void MostPlayedHeroWidget::setHeroes(QList<MostPlayedHeroModel> heroes)
{
    m_heroes = std::move(heroes);
    buildRows();
}

RevealGroup *MostPlayedHeroWidget::rowGroup() const
{
    return m_group.data();
}

LazyList *MostPlayedHeroWidget::rowList() const
{
    return m_list.data();
}

HorizontalScroller *MostPlayedHeroWidget::horizontalScroller() const
{
    // The scroller is kept, hidden, after the table widens again, so its existence alone does not
    // mean narrow.
    return m_narrow ? m_scroller.data() : nullptr;
}

// Runs on every applied arrange, so repeated calls with the same state change little: the scroller
// is created once and the column is moved in just when it is not there yet. A table that has not
// been narrow skips the second branch and returns null.
HorizontalScroller *MostPlayedHeroWidget::setNarrow(bool narrow, QWidget *column)
{
    if (narrow) {
        if (!m_scroller) {
            m_scroller = new HorizontalScroller(m_table);
            m_scroller->setObjectName(QStringLiteral("most-played-heroes-scroller"));
        }
        if (m_scroller->widget() != column) {
            m_scroller->setWidget(column);
            // The scroll area paints its widget in the window colour; the panel shows through instead.
            column->setAutoFillBackground(false);
        }
        m_scroller->show();
    } else if (m_narrow) {
        // The scroller gives the column up before it is reparented, so the two do not both hold
        // it; show() undoes the hiding that reparenting brings.
        if (m_scroller && m_scroller->widget() == column)
            m_scroller->takeWidget();
        column->setParent(m_table);
        column->show();
        if (m_scroller)
            m_scroller->hide();
    }
    m_narrow = narrow;
    return m_scroller;
}

void MostPlayedHeroWidget::buildRows()
{
    const QList<ColumnConfig> columns = MostPlayedHeroesData::columns();
    const QList<TableRowBuilder> rows = MostPlayedHeroesData::rows(m_heroes);
    const RevealGroupOptions entrance = rowEntrance();
    // Six heroes or fewer, none included, are built at once into a group; a seventh switches to
    // the list, which builds rows on request.
    if (rows.size() <= kPlainRowsAtMost) {
        QList<QWidget *> children;
        for (const TableRowBuilder &cells : rows)
            children.append(new MostPlayedHeroRow(columns, cells()));
        auto *group = new RevealGroup(children, entrance);
        group->setObjectName(QStringLiteral("most-played-heroes-rows"));
        m_group = group;
        m_table->column()->setRows(group);
        return;
    }
    // The group's verdict, taken once for the list as a whole.
    const bool atRest = Reveal::seen(*entrance.onceKey);
    // The list calls this after buildRows() has returned, so everything is captured by value. An
    // index outside the rows yields null.
    auto *list = new LazyList([rows, columns, entrance, atRest](int index) -> QWidget * {
        if (index < 0 || index >= rows.size())
            return nullptr;
        return RevealGroup::wrapChild(new MostPlayedHeroRow(columns, rows[index]()), index, entrance, atRest);
    });
    list->setObjectName(QStringLiteral("most-played-heroes-list"));
    list->setOptions({.maxHeight = kListMaxHeight});
    list->setCount(int(rows.size()));
    m_list = list;
    m_table->column()->setRows(list);
}

} // namespace kestrevan
