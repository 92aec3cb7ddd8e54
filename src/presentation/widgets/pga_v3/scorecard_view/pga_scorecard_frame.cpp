/*
 * Arranges scorecard sections and grids by hand instead of through Qt layouts. Two free functions
 * do the arithmetic: one splits a number of items into balanced rows, the other cuts a row into
 * pixel cells. The section places a title, a description, a painted rule and a content widget, and
 * the grid picks a column count from the width and runs the two functions row by row. In both, a
 * single arrange method serves measuring and placing, moving children when apply is true and
 * returning the height either way.
 */
#include "presentation/widgets/pga_v3/scorecard_view/pga_scorecard_frame.h"

#include "core/theme/sc_scorecard_style.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/display/display_text.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrevan {

// Uses the fewest rows that hold the items, then spreads them evenly with the larger rows first.
// Seven items in three columns give 3, 2, 2, and four items give 2, 2 rather than 3, 1. An empty
// count returns early, so rows is at least one and the divisions are defined.
std::vector<int> scGridRowSizes(int count, int columns)
{
    if (count < 1)
        return {};
    columns = std::max(columns, 1);
    const int rows = (count + columns - 1) / columns;
    const int base = count / rows;
    const int extra = count % rows;
    std::vector<int> sizes;
    sizes.reserve(std::size_t(rows));
    for (int i = 0; i < rows; ++i)
        sizes.push_back(i < extra ? base + 1 : base);
    return sizes;
}

// Returns the left edge and width of the cells. Three cells in 101 pixels with a gap of 8 are
// 28.33 wide exactly, which gives (0, 28), (36, 29) and (73, 28): widths differ by a pixel, but
// the last one ends at 101.
QList<std::pair<int, int>> scEqualCells(int count, int width, int gap)
{
    QList<std::pair<int, int>> cells;
    if (count < 1)
        return cells;
    // Clamped because the gaps alone can exceed a narrow width; the width clamp in the loop then
    // covers a last cell whose left edge lies beyond the row.
    const double cell = std::max(0.0, double(width - (count - 1) * gap) / count);
    for (int i = 0; i < count; ++i) {
        // Both edges are rounded from the exact layout, so the cells and gaps fill the row.
        const int left = int(std::lround(i * (cell + gap)));
        const int right = i == count - 1 ? width : int(std::lround(i * (cell + gap) + cell));
        cells.append({left, std::max(0, right - left)});
    }
    return cells;
}

// --- PgaScorecardSectionShell ---------------------------------------------------------------

PgaScorecardSectionShell::PgaScorecardSectionShell(const QString &title, const QString &description,
                                                   QWidget *child, QWidget *parent)
    : Arranged<QWidget>(parent),
      m_title(new DisplayText(title, &ScScorecardStyle::sectionTitle, Qt::AlignLeft, 1, this)),
      m_description(new DisplayText(description, &ScScorecardStyle::sectionDescription, Qt::AlignLeft, 0, this)),
      m_child(child)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The content is optional. Reparenting hides a widget in Qt, hence the explicit show.
    if (m_child) {
        m_child->setParent(this);
        m_child->show();
    }
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        updateGeometry();
        arrange(width(), true);
    });
}

// The width at which title and description fit side by side without wrapping, or the content's own
// width if that is larger.
int PgaScorecardSectionShell::preferredWidth() const
{
    const int header = m_title->sizeHint().width() + zoomedPx(kTitleGap) + m_description->sizeHint().width();
    return std::max(header, m_child ? m_child->sizeHint().width() : 0);
}

// Repeats the header height calculation of arrange, including the lower limit of 1 on the
// description width. The two have to change together, or the rule is painted through the texts or
// the content.
QRect PgaScorecardSectionShell::ruleRect() const
{
    const int titleWidth = std::min(m_title->sizeHint().width(), width());
    const int descWidth = std::max(1, width() - titleWidth - zoomedPx(kTitleGap));
    const int header = std::max(m_title->sizeHint().height(), m_description->heightForWidth(descWidth));
    return {0, header + zoomedPx(kRuleGap), width(), std::max(1, zoomedPx(kRuleHeight))};
}

// The title keeps its preferred width and the description wraps in the remainder, so the taller of
// the two sets the header. With a title 24 high and a description 32 high, the title starts at 8
// and the description at 0.
int PgaScorecardSectionShell::arrange(int width, bool apply) const
{
    const int titleWidth = std::min(m_title->sizeHint().width(), width);
    const int titleHeight = m_title->sizeHint().height();
    const int descLeft = titleWidth + zoomedPx(kTitleGap);
    const int descWidth = std::max(1, width - descLeft);
    const int descHeight = m_description->heightForWidth(descWidth);
    const int header = std::max(titleHeight, descHeight);
    // The rule's height has a floor of one pixel, so it does not vanish at a small scale.
    const int contentTop = header + zoomedPx(kRuleGap) + std::max(1, zoomedPx(kRuleHeight)) + zoomedPx(kContentGap);
    const int contentHeight = m_child ? preferredHeight(m_child, width) : 0;
    if (apply) {
        // Both texts stand on the header's bottom edge.
        m_title->setGeometry(0, header - titleHeight, titleWidth, titleHeight);
        m_description->setGeometry(descLeft, header - descHeight, descWidth, descHeight);
        if (m_child)
            m_child->setGeometry(0, contentTop, width, contentHeight);
    }
    return contentTop + contentHeight;
}

void PgaScorecardSectionShell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(ruleRect(), QColor::fromRgba(scScorecardStyle().sectionRule));
}

// --- PgaScorecardResponsiveGrid -------------------------------------------------------------

PgaScorecardResponsiveGrid::PgaScorecardResponsiveGrid(int maxColumns, double minColumnWidth,
                                                       QList<QWidget *> children, bool equalHeights,
                                                       QWidget *parent)
    : Arranged<QWidget>(parent), m_maxColumns(maxColumns), m_minColumnWidth(minColumnWidth),
      m_equalHeights(equalHeights)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (QWidget *child : children) {
        child->setParent(this);
        child->show();
        // Held through QPointer, so a child deleted elsewhere turns null and cells() leaves it out
        // of the next arrangement.
        m_children.append(child);
    }
}

// Drops one column at a time until the columns are wide enough, stopping at one even if that is
// too narrow. If the gap were 10, a width of 500 and a minimum of 240 would reject three columns
// at 160 and accept two at 245.
int PgaScorecardResponsiveGrid::columnsFor(double width, int maxColumns, double minColumnWidth)
{
    int count = std::max(maxColumns, 1);
    while (count > 1 && (width - (count - 1) * kGap) / count < minColumnWidth)
        --count;
    return count;
}

QList<QWidget *> PgaScorecardResponsiveGrid::cells() const
{
    QList<QWidget *> cells;
    for (const QPointer<QWidget> &child : m_children)
        if (child)
            cells.append(child);
    return cells;
}

// Asks for room for the full column count at minimum width, adding up in unscaled units and
// converting once at the end.
int PgaScorecardResponsiveGrid::preferredWidth() const
{
    const int columns = std::max(m_maxColumns, 1);
    return zoomedPx(columns * m_minColumnWidth + (columns - 1) * kGap);
}

int PgaScorecardResponsiveGrid::arrange(int width, bool apply) const
{
    const QList<QWidget *> items = cells();
    if (items.isEmpty())
        return 0;
    const double zoom = UiScale::instance().zoom();
    // The minimum width and gap are in unscaled units, so the pixel width is divided by the zoom
    // before comparing; at zoom 2, 1000 pixels count as 500.
    const int columns = columnsFor(width / zoom, m_maxColumns, m_minColumnWidth);
    const int gap = zoomedPx(kGap);
    int top = 0;
    int next = 0;
    const std::vector<int> rows = scGridRowSizes(int(items.size()), columns);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Cells are cut for this row's own item count, so a row with fewer items has wider cells
        // instead of an empty slot at the end.
        const QList<std::pair<int, int>> boxes = scEqualCells(rows[r], width, gap);
        int rowHeight = 0;
        QList<int> heights;
        for (int i = 0; i < rows[r]; ++i) {
            // Heights depend on the cell width and the tallest sets the row, so the whole row is
            // measured before anything in it is placed.
            heights.append(preferredHeight(items[next + i], boxes[i].second));
            rowHeight = std::max(rowHeight, heights.last());
        }
        if (apply)
            for (int i = 0; i < rows[r]; ++i)
                items[next + i]->setGeometry(boxes[i].first, top, boxes[i].second,
                                             m_equalHeights ? rowHeight : heights[i]);
        next += rows[r];
        // The gap goes between rows and not after the last, so the returned height ends at the
        // bottom of the last row.
        top += rowHeight + (r + 1 < rows.size() ? gap : 0);
    }
    return top;
}

} // namespace kestrevan
