/*
 * Draws the outlined boxes of the kit and finds the height a widget wants at a given width, for
 * parents that place their children by hand.
 */
#include "presentation/widgets/pga_v3/atoms/pga_v3_box_paint.h"

#include "core/theme/ui_scale.h"

#include <QPainter>

#include <algorithm>

namespace kestrevan {

void paintPgaV3Box(QPainter &painter, const QRectF &rect, QRgb fill, QRgb border, double radius)
{
    const double line = zoomed(1);
    // A pen is centred on its path, so moving the path in by half the line keeps the whole border
    // inside the rectangle.
    const QRectF inner = rect.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    // Less the same half line, so the border's outer edge has the requested radius.
    const double r = std::max(0.0, zoomed(radius) - line / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(qAlpha(border) ? QPen(QColor::fromRgba(border), line) : QPen(Qt::NoPen));
    painter.setBrush(qAlpha(fill) ? QBrush(QColor::fromRgba(fill)) : QBrush(Qt::NoBrush));
    painter.drawRoundedRect(inner, r, r);
    painter.restore();
}

} // namespace kestrevan

#include <QWidget>

namespace kestrevan {

int pgaV3HeightFor(const QWidget *widget, int width)
{
    // Lets callers pass a child that is gone.
    if (!widget)
        return 0;
    if (widget->hasHeightForWidth())
        return std::max(0, widget->heightForWidth(width));
    // A fixed height has no size hint of its own.
    return std::max({0, widget->sizeHint().height(), widget->minimumHeight()});
}

} // namespace kestrevan
