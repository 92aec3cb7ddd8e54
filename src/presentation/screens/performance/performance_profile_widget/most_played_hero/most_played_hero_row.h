#pragma once

#include "presentation/widgets/common/arranged.h"
#include "presentation/widgets/custom/custom_table/column_config.h"
#include "presentation/widgets/custom/custom_table/table_cells.h"

namespace kestrevan {

// One hero's row: the six cells by the columns' flex inside 12 × 11 px of padding, a hairline on
// top, and the hover fill while the pointer is over it. It does not react to taps.
class MostPlayedHeroRow final : public Arranged<QWidget> {
    Q_OBJECT

public:
    static inline const QMargins kPadding{12, 11, 12, 11};

    MostPlayedHeroRow(const QList<ColumnConfig> &columns, QList<QWidget *> cells, QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }
    QList<QWidget *> cells() const { return m_cells.cells(); }

protected:
    int preferredWidth() const override { return m_cells.preferredWidth(); }
    int arrange(int width, bool apply) const override { return m_cells.arrange(width, apply); }
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setHovered(bool hovered);

    TableCells m_cells;
    bool m_hovered = false;
};

} // namespace kestrevan
