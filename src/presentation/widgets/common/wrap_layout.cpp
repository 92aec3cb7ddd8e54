/*
 * Flows items into runs and starts a new run when the next item would pass the right edge. arrange
 * does both the measuring and the placing, so the height reported for a width agrees with the
 * placement at that width. The size hint describes all items on a single line, while the minimum
 * size only makes room for the largest item minimum. Empty items take neither room nor a gap.
 */
#include "presentation/widgets/common/wrap_layout.h"

#include "core/theme/ui_scale.h"

#include <QWidget>

namespace kestrevan {

WrapLayout::WrapLayout(double spacing, double runSpacing, QWidget *parent)
    : QLayout(parent), m_spacing(spacing), m_runSpacing(runSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

WrapLayout::~WrapLayout()
{
    // The layout owns its items; takeAt returns null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void WrapLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *WrapLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int WrapLayout::heightForWidth(int width) const
{
    // The zero height does no harm, since arrange reads only the position and width of the
    // rectangle.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize WrapLayout::sizeHint() const
{
    // One line when nothing forces a wrap.
    int width = 0;
    int height = 0;
    int placed = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // The gap precedes each shown item but the first: three items 50 wide with a gap of 8 give
        // 166.
        width += hint.width() + (placed++ > 0 ? zoomedPx(m_spacing) : 0);
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

QSize WrapLayout::minimumSize() const
{
    QSize size;
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void WrapLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrapLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = zoomedPx(m_spacing);
    const int runGap = zoomedPx(m_runSpacing);
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    bool lineEmpty = true;
    // A run is held back until it is complete, because its height and leftover room are not known
    // before its last item.
    QList<std::pair<QLayoutItem *, QRect>> line;
    // Places a finished run; an item aligned to the vertical centre, or every item when the
    // layout centres across, sits in the middle of it.
    const auto placeLine = [&] {
        if (apply && !line.isEmpty()) {
            // QRect::right() is the last pixel inside, one less than the edge. A run 180 wide in
            // an area of 200 leaves 20, so it shifts by 20 to the right or by 10 to the centre.
            const int room = area.right() + 1 - line.last().second.right() - 1;
            int shift = 0;
            if (room > 0 && (m_runAlignment & Qt::AlignRight))
                shift = room;
            else if (room > 0 && (m_runAlignment & Qt::AlignHCenter))
                shift = room / 2;
            for (const auto &[item, box] : line) {
                const bool centred = m_centeredAcross || (item->alignment() & Qt::AlignVCenter);
                item->setGeometry(box.translated(shift, centred ? (lineHeight - box.height()) / 2 : 0));
            }
        }
        line.clear();
    };
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        QSize hint = item->sizeHint();
        // A narrower box may need more height, so the item is measured at its hint width capped to
        // the area.
        if (item->hasHeightForWidth())
            hint.setHeight(item->heightForWidth(std::min(hint.width(), std::max(area.width(), 1))));
        // An item that ends exactly on the edge still fits: in an area of 200 with 120 used and a
        // gap of 8, a width of 72 stays and 73 wraps. The first item of a run never wraps, however
        // wide; it is cut to the area below.
        if (!lineEmpty && x + gap + hint.width() > area.right() + 1) {
            placeLine();
            x = area.x();
            y += lineHeight + runGap;
            lineHeight = 0;
            lineEmpty = true;
        }
        if (!lineEmpty)
            x += gap;
        const int width = area.width() > 0 ? std::min(hint.width(), area.width()) : hint.width();
        line.append({item, QRect(QPoint(x, y), QSize(width, hint.height()))});
        x += width;
        lineHeight = std::max(lineHeight, hint.height());
        lineEmpty = false;
    }
    // No further item follows to trigger the placing of the last run.
    placeLine();
    const QMargins m = contentsMargins();
    return y + lineHeight - area.y() + m.top() + m.bottom();
}

} // namespace kestrevan
