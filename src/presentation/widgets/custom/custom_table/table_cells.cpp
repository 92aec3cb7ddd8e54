/*
 * Splits a row's width among its columns by flex and places widgets in the resulting spans, for
 * body rows through TableCells and for the header through TableHeaderRow. Both share flexSpans, so
 * equal flex and equal inner width give the same column edges. Their arrange methods serve for
 * measuring as well as placing, depending on `apply`. Paddings are stored in logical pixels and
 * zoomed at each use, so a zoom change needs a new layout but no update of stored values.
 */
#include "presentation/widgets/custom/custom_table/table_cells.h"

#include "core/theme/ui_scale.h"
#include "presentation/widgets/display/display_text.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrevan {

// Rounds the running total instead of each share, so errors do not add up. Flex {1, 1, 1} over 100
// px gives edges 0, 33, 67 and 100, hence widths 33, 34 and 33. When no flex is above 0, every
// span is {0, 0}.
QList<std::pair<int, int>> flexSpans(const QList<int> &flex, int width)
{
    QList<std::pair<int, int>> spans;
    long long total = 0;
    for (int f : flex)
        total += std::max(0, f);
    long long before = 0;
    for (int f : flex) {
        const int start = total > 0 ? int(std::llround(double(before) * width / double(total))) : 0;
        before += std::max(0, f);
        const int end = total > 0 ? int(std::llround(double(before) * width / double(total))) : 0;
        spans.append({start, end - start});
    }
    return spans;
}

namespace {

QMargins zoomedMargins(QMargins design)
{
    return {zoomedPx(design.left()), zoomedPx(design.top()), zoomedPx(design.right()), zoomedPx(design.bottom())};
}

} // namespace

TableCells::TableCells(QWidget *host, QList<int> flex, QMargins padding)
    : m_host(host), m_flex(std::move(flex)), m_padding(padding)
{
}

void TableCells::setCells(QList<QWidget *> cells)
{
    // A cell already destroyed elsewhere reads as null through its QPointer, and deleting null
    // does nothing.
    for (const QPointer<QWidget> &cell : std::as_const(m_cells))
        delete cell.data();
    m_cells.clear();
    for (int i = 0; i < cells.size(); ++i) {
        if (!cells[i])
            continue;
        // Cells past the last column are not shown.
        if (i >= m_flex.size()) {
            delete cells[i];
            continue;
        }
        cells[i]->setParent(m_host);
        // Setting a parent leaves the widget hidden, so it must be shown explicitly.
        cells[i]->show();
        m_cells.append(cells[i]);
    }
}

// Skips cells destroyed since setCells. Their slots stay in m_cells, so the cells after them keep
// their columns.
QList<QWidget *> TableCells::cells() const
{
    QList<QWidget *> cells;
    for (const QPointer<QWidget> &cell : m_cells) {
        if (cell)
            cells.append(cell);
    }
    return cells;
}

int TableCells::preferredWidth() const
{
    const QMargins padding = zoomedMargins(m_padding);
    int width = 0;
    for (const QPointer<QWidget> &cell : m_cells) {
        if (cell)
            width += cell->sizeHint().width();
    }
    return width + padding.left() + padding.right();
}

int TableCells::arrange(int width, bool apply) const
{
    const QMargins padding = zoomedMargins(m_padding);
    const int inner = std::max(0, width - padding.left() - padding.right());
    // Flex beyond the last cell is dropped, so fewer cells share the full width: flex {2, 1, 1}
    // with two cells over 300 px gives 200 and 100.
    const QList<int> flex = m_flex.mid(0, m_cells.size());
    const QList<std::pair<int, int>> spans = flexSpans(flex, inner);
    // Heights are collected first because centring needs the tallest. Beside a 31 px cell, a 20 px
    // one is moved down by (31 - 20) / 2 = 5 px.
    QList<int> heights;
    int tallest = 0;
    for (int i = 0; i < m_cells.size(); ++i) {
        const int h = m_cells[i] ? preferredHeight(m_cells[i], spans[i].second) : 0;
        heights.append(h);
        tallest = std::max(tallest, h);
    }
    if (apply) {
        for (int i = 0; i < m_cells.size(); ++i) {
            if (!m_cells[i])
                continue;
            const int top = padding.top() + (tallest - heights[i]) / 2;
            m_cells[i]->setGeometry(padding.left() + spans[i].first, top, spans[i].second, heights[i]);
        }
    }
    return tallest + padding.top() + padding.bottom();
}

void paintTableRowGround(QPainter &painter, const QRectF &rect, QRgb divider, std::optional<QRgb> hoverFill)
{
    if (hoverFill)
        painter.fillRect(rect, QColor::fromRgba(*hoverFill));
    // Drawn after the fill, so the hover colour does not cover the line.
    painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), 1), QColor::fromRgba(divider));
}

TableHeaderRow::TableHeaderRow(const QList<ColumnConfig> &columns, std::function<TextStyle()> style,
                               QMargins rowPadding, QWidget *parent)
    : Arranged<QWidget>(parent), m_columns(columns), m_rowPadding(rowPadding)
{
    // Labels are appended in column order; the layout below relies on label i belonging to column
    // i.
    for (const ColumnConfig &column : columns) {
        auto *label = new DisplayText(column.label.toUpper(), style, column.alignment, 1, this);
        m_labels.append(label);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] { updateGeometry(); });
}

QList<DisplayText *> TableHeaderRow::labels() const
{
    return m_labels;
}

void TableHeaderRow::setRowPadding(QMargins rowPadding)
{
    m_rowPadding = rowPadding;
    updateGeometry();
    // New padding need not change the header's own size, so no resize event may follow; the labels
    // are placed here directly.
    arrange(width(), true);
}

// The sum of what the labels ask for. Since arrange shares the width by flex, a label can still
// get less than its hint at this width.
int TableHeaderRow::preferredWidth() const
{
    const QMargins row = zoomedMargins(m_rowPadding);
    int width = row.left() + row.right();
    for (int i = 0; i < m_labels.size(); ++i) {
        const QMargins cell = zoomedMargins(m_columns[i].padding);
        width += m_labels[i]->sizeHint().width() + cell.left() + cell.right();
    }
    return width;
}

int TableHeaderRow::arrange(int width, bool apply) const
{
    const QMargins row = zoomedMargins(m_rowPadding);
    QList<int> flex;
    for (const ColumnConfig &column : m_columns)
        flex.append(column.flex);
    const QList<std::pair<int, int>> spans = flexSpans(flex, std::max(0, width - row.left() - row.right()));
    int tallest = 0;
    for (int i = 0; i < m_labels.size(); ++i) {
        const QMargins cell = zoomedMargins(m_columns[i].padding);
        // A column's padding is taken out of its span: a 100 px span with 8 px on both sides
        // leaves 84 px for the label, and never less than 0. Labels start at the top padding and
        // are not centred as body cells are.
        const int labelWidth = std::max(0, spans[i].second - cell.left() - cell.right());
        const int h = preferredHeight(m_labels[i], labelWidth);
        if (apply)
            m_labels[i]->setGeometry(row.left() + spans[i].first + cell.left(), row.top() + cell.top(), labelWidth, h);
        tallest = std::max(tallest, h + cell.top() + cell.bottom());
    }
    return tallest + row.top() + row.bottom();
}

} // namespace kestrevan
