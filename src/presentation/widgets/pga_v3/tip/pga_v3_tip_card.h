#pragma once

#include "core/theme/pga_v3_kit_styles.h"
#include "core/theme/text_style.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace kestrevan {

// The kit's hover read-out: a small box of plain-text rows. It lives in the anchor's window, above
// everything (the window's root overlay), so no scrolling or clipping view around the anchor cuts
// it; it ignores the pointer. The anchor owns it: it goes when the anchor goes. The box has the
// kit's tip look unless the caller gives another.
class PgaV3TipCard : public QWidget {
    Q_OBJECT

public:
    struct Row {
        QString text;
        TextStyle style;
        // A 6 px round dot, 5 px before the text.
        std::optional<QRgb> dot;
        // Space above the row, at zoom 1.
        double gapBefore = 0;
    };

    static constexpr double kDot = 6;
    static constexpr double kDotGap = 5;

    explicit PgaV3TipCard(QWidget *anchor, const PgaV3TipStyle &style = pgaV3KitStyle().tip);
    ~PgaV3TipCard() override;

    void setRows(QList<Row> rows);
    const QList<Row> &rows() const { return m_rows; }
    QStringList texts() const;

    // The size the rows ask for, with no width given (none) or at most `maxWidth` wide, the rows
    // then cut with an ellipsis; `width` fixes the width.
    QSize sizeFor(std::optional<double> maxWidth = std::nullopt) const;

    // Shows the card over `box`, given in the anchor's coordinates.
    void showOver(const QRectF &box);
    // `box` in the anchor's coordinates, as last shown.
    QRectF boxInAnchor() const { return m_boxInAnchor; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double rowWidth(const Row &row) const;
    double rowHeight(const Row &row) const;

    QPointer<QWidget> m_anchor;
    PgaV3TipStyle m_style;
    QList<Row> m_rows;
    QRectF m_boxInAnchor;
};

// The part of `widget`'s window that can show a read-out for it: the window's rectangle, cut to
// the viewport of the nearest enclosing scroll area when the two overlap, in `widget`'s own
// coordinates. None while `widget` is not shown in a window.
std::optional<QRectF> pgaV3VisibleArea(const QWidget *widget);

} // namespace kestrevan
