/*
 * Paints a scroll bar as a bare rounded thumb and keeps its thickness in step with the UI scale.
 * Geometry and input stay with QScrollBar and the style; only the painting is replaced, and it
 * asks the style for the thumb's place.
 */
#include "presentation/widgets/custom/scrolling/table_scroll_bar.h"

#include "core/theme/table_styles.h"
#include "core/theme/ui_scale.h"

#include <QPainter>
#include <QStyleOptionSlider>

namespace kestrevan {

TableScrollBar::TableScrollBar(Qt::Orientation orientation, QWidget *parent) : QScrollBar(orientation, parent)
{
    UiScale::follow(this, [this] {
        const int thickness = zoomedPx(tableScrollBarStyle().thickness);
        if (this->orientation() == Qt::Vertical)
            setFixedWidth(thickness);
        else
            setFixedHeight(thickness);
    });
}

QRect TableScrollBar::thumbRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

void TableScrollBar::paintEvent(QPaintEvent *)
{
    const TableScrollBarStyle &st = tableScrollBarStyle();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double inset = zoomed(st.thumbInset);
    // The thumb stands where the style has it, so dragging grabs what is drawn.
    QRectF thumb = QRectF(thumbRect());
    // Inset across the bar only, so the thumb keeps its full length along the track. A 12 px thick
    // thumb with an inset of 3 is drawn 6 px thick, with a radius of 3.
    thumb = orientation() == Qt::Vertical ? thumb.adjusted(inset, 0, -inset, 0) : thumb.adjusted(0, inset, 0, -inset);
    if (thumb.isEmpty())
        return;
    const double radius = std::min(thumb.width(), thumb.height()) / 2;
    painter.setPen(Qt::NoPen);
    // underMouse() covers the whole bar, so hovering the track also gives the active colour.
    painter.setBrush(QColor::fromRgba(isSliderDown() || underMouse() ? st.thumbActive : st.thumb));
    painter.drawRoundedRect(thumb, radius, radius);
}

} // namespace kestrevan
