/*
 * Paints a small box of text rows over a spot in the window that holds an anchor widget. Rows are
 * stored first, sizeFor measures them, and showOver takes a box in the anchor's coordinates, maps
 * it to the window and raises the card there. Painting walks the rows with the same height and dot
 * sizes as the measuring, so the two must change together. The free function at the end yields the
 * area, in a widget's own coordinates, that a caller can fit such a box into.
 */
#include "presentation/widgets/pga_v3/tip/pga_v3_tip_card.h"

#include "core/theme/pga_v3_kit_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_box_paint.h"

#include <QAbstractScrollArea>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kestrevan {

PgaV3TipCard::PgaV3TipCard(QWidget *anchor, const PgaV3TipStyle &style)
    : QWidget(anchor ? anchor->window() : nullptr), m_anchor(anchor), m_style(style)
{
    setObjectName(QStringLiteral("pga-tip-card"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    // The card is the window's child, so it must not outlive its anchor.
    if (anchor)
        connect(anchor, &QObject::destroyed, this, &QObject::deleteLater);
}

PgaV3TipCard::~PgaV3TipCard() = default;

// Only repaints: the geometry stays as last set, so rows of another size need a new sizeFor and
// showOver.
void PgaV3TipCard::setRows(QList<Row> rows)
{
    m_rows = std::move(rows);
    update();
}

QStringList PgaV3TipCard::texts() const
{
    QStringList out;
    for (const Row &row : m_rows)
        out.append(row.text);
    return out;
}

double PgaV3TipCard::rowWidth(const Row &row) const
{
    // At zoom 1 a dot puts 6 + 5 = 11 pixels before the text; the painting moves x by the same
    // amount.
    const double dot = row.dot ? zoomed(kDot) + zoomed(kDotGap) : 0;
    return dot + TextPainter::width(row.style, row.text);
}

double PgaV3TipCard::rowHeight(const Row &row) const
{
    return row.style.lineHeight();
}

// The widest row sets the width and the heights and gaps add up. Rows 40 and 60 wide with 10 of
// padding on each side give 80; a maxWidth of 70 gives 70, and a negative one counts as 0.
QSize PgaV3TipCard::sizeFor(std::optional<double> maxWidth) const
{
    const QMarginsF pad = zoomed(m_style.padding);
    double width = 0;
    double height = 0;
    for (const Row &row : m_rows) {
        width = std::max(width, rowWidth(row));
        height += zoomed(row.gapBefore) + rowHeight(row);
    }
    width += pad.left() + pad.right();
    if (maxWidth)
        width = std::min(width, std::max(0.0, *maxWidth));
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height + pad.top() + pad.bottom()))};
}

void PgaV3TipCard::showOver(const QRectF &box)
{
    m_boxInAnchor = box;
    // The anchor may have moved into another window since the card was made.
    if (m_anchor && parentWidget() != m_anchor->window())
        setParent(m_anchor->window());
    QPointF topLeft = box.topLeft();
    // The whole-pixel point is mapped and the lost fraction added back: 10.4 maps as 10, then
    // gains 0.4.
    if (m_anchor && parentWidget())
        topLeft = m_anchor->mapTo(parentWidget(), box.topLeft().toPoint()) + (box.topLeft() - box.topLeft().toPoint());
    setGeometry(QRectF(topLeft, box.size()).toAlignedRect());
    // setParent hides a widget, so this is also needed after a move to another window.
    show();
    raise();
    update();
}

void PgaV3TipCard::paintEvent(QPaintEvent *)
{
    const PgaV3TipStyle &st = m_style;
    QPainter painter(this);
    paintPgaV3Box(painter, rect(), st.fill, st.border, st.radius);
    const QMarginsF pad = zoomed(st.padding);
    const double left = pad.left();
    const double right = width() - pad.right();
    double y = pad.top();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Row &row : std::as_const(m_rows)) {
        y += zoomed(row.gapBefore);
        const double h = rowHeight(row);
        double x = left;
        if (row.dot) {
            const double d = zoomed(kDot);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(*row.dot));
            painter.drawEllipse(QRectF(x, y + (h - d) / 2, d, d));
            x += d + zoomed(kDotGap);
        }
        // Half a pixel of slack keeps rounding from cutting text: 100.3 wide in a room of 100 is
        // still drawn whole.
        const double room = std::max(0.0, right - x);
        // Plain text, cut to the room the card has.
        const QString shown = TextPainter::width(row.style, row.text) <= room + 0.5
                                  ? row.text
                                  : QFontMetricsF(row.style.font()).elidedText(row.text, Qt::ElideRight, room);
        TextPainter::draw(painter, QRectF(x, y, room, h), Qt::AlignLeft | Qt::AlignVCenter, shown, row.style);
        y += h;
    }
}

std::optional<QRectF> pgaV3VisibleArea(const QWidget *widget)
{
    // A widget that is itself a window has no surrounding window to show a card in, so it yields
    // none.
    const QWidget *host = widget ? widget->window() : nullptr;
    if (!host || !widget->isVisible() || host == widget)
        return std::nullopt;
    QRectF area(0, 0, host->width(), host->height());
    for (const QWidget *w = widget->parentWidget(); w && w != host; w = w->parentWidget()) {
        const auto *scroll = qobject_cast<const QAbstractScrollArea *>(w);
        if (!scroll || !scroll->viewport() || !scroll->viewport()->isVisible())
            continue;
        const QWidget *viewport = scroll->viewport();
        const QRectF visible = QRectF(QRectF(viewport->mapTo(host, QPoint(0, 0)), QSizeF(viewport->size())))
                                   .intersected(area);
        // A viewport that does not overlap the window leaves the whole window as the area. Either
        // way the search ends at this scroll area.
        if (visible.left() < visible.right() && visible.top() < visible.bottom())
            area = visible;
        break;
    }
    // For a widget at (30, 40) in an 800 by 600 window, the uncut area runs from (-30, -40) to
    // (770, 560).
    return area.translated(-QPointF(widget->mapTo(host, QPoint(0, 0))));
}

} // namespace kestrevan
