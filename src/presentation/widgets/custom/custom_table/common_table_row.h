#pragma once

#include "presentation/widgets/common/arranged.h"
#include "presentation/widgets/custom/custom_table/table_cells.h"
#include "presentation/widgets/custom/pressable_widget.h"

#include <QPointer>

namespace kestrevan {

class CommonTableWidget;

// One row of the common table: the cells by flex, the divider on top, the hover fill while it is
// the table's hovered row, a click cursor, and a tap anywhere on it (gaps included) reported to
// the table with the row's index.
class CommonTableRow final : public Arranged<PressableWidget> {
    Q_OBJECT

public:
    CommonTableRow(CommonTableWidget *table, int index, QList<int> flex);

    int index() const { return m_index; }
    // Takes over the cell views (those past the last column are deleted).
    void setCells(QList<QWidget *> cells);
    QList<QWidget *> cells() const { return m_cells.cells(); }
    bool isHovered() const;

protected:
    int preferredWidth() const override { return m_cells.preferredWidth(); }
    int arrange(int width, bool apply) const override { return m_cells.arrange(width, apply); }
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void onActivated() override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QPointer<CommonTableWidget> m_table;
    int m_index;
    TableCells m_cells;
};

// The last item of the row list while more rows are on their way: a placeholder bar between the
// row padding, under the same divider as a row.
class CommonTableLoadingRow final : public QWidget {
    Q_OBJECT

public:
    explicit CommonTableLoadingRow(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    // The placeholder bar, in the row's coordinates.
    QRectF barRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kestrevan
