#pragma once

#include "core/theme/text_style.h"
#include "presentation/widgets/common/arranged.h"
#include "presentation/widgets/custom/custom_table/column_config.h"

#include <QList>
#include <QMargins>
#include <QPointer>

#include <functional>
#include <optional>
#include <utility>

class QPainter;

namespace kestrevan {

class DisplayText;

// Where each cell of a row stands across `width`: cell i starts where the flex of the cells before
// it ends, rounded to whole pixels, so the cells meet without gaps. Flex below 0 counts as 0.
QList<std::pair<int, int>> flexSpans(const QList<int> &flex, int width);

// A table row's cells laid out by flex inside a padding (logical pixels at zoom 1): each cell as
// wide as its share and as tall as it asks at that width, centred in the row's height. At most one
// cell per column is shown; the rest are deleted.
class TableCells {
public:
    TableCells(QWidget *host, QList<int> flex, QMargins padding = {});

    // Takes over `cells` (the previous ones are deleted).
    void setCells(QList<QWidget *> cells);
    QList<QWidget *> cells() const;
    const QList<int> &flex() const { return m_flex; }

    // The row's height at `width`; with `apply` the cells are put there.
    int arrange(int width, bool apply) const;
    // The widest the cells ask for, padding included.
    int preferredWidth() const;

private:
    QWidget *m_host;
    QList<int> m_flex;
    QMargins m_padding;
    QList<QPointer<QWidget>> m_cells;
};

// Paints a row's ground: the hover fill when hovered, then the one-pixel line along the top.
void paintTableRowGround(QPainter &painter, const QRectF &rect, QRgb divider, std::optional<QRgb> hoverFill);

// A header row: one label per column, upper-cased in `style`, with the column's alignment inside
// its padding, on one line cut with an ellipsis; the row's own padding around the labels.
class TableHeaderRow final : public Arranged<QWidget> {
    Q_OBJECT

public:
    TableHeaderRow(const QList<ColumnConfig> &columns, std::function<TextStyle()> style, QMargins rowPadding = {},
                   QWidget *parent = nullptr);

    QList<DisplayText *> labels() const;
    void setRowPadding(QMargins rowPadding);

protected:
    int preferredWidth() const override;
    int arrange(int width, bool apply) const override;

private:
    QList<ColumnConfig> m_columns;
    QList<DisplayText *> m_labels;
    QMargins m_rowPadding;
};

} // namespace kestrevan
