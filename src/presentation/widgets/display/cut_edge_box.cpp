/*
 * Draws a fixed-size cut-corner box as two nested fills, then hands the painter to the subclass
 * hook for the content. Zoom is read at each size query and each paint, so a change of units only
 * needs a new layout and a repaint.
 */
#include "presentation/widgets/display/cut_edge_box.h"

#include "core/theme/ui_scale.h"

#include <QPainter>

#include <cmath>

namespace kestrevan {

CutEdgeBox::CutEdgeBox(QRgb fill, QRgb frame, QWidget *parent)
    : PressableWidget(PressableSurfaceParams{.enabled = false}, parent), m_fill(fill), m_frame(frame)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        updateGeometry();
        update();
    });
}

QSize CutEdgeBox::sizeHint() const
{
    const int side = static_cast<int>(std::round(kSide * UiScale::instance().zoom()));
    return {side, side};
}

void CutEdgeBox::paintContent(QPainter &painter, const QRectF &box)
{
    const double zoom = UiScale::instance().zoom();
    const CutCornerBorder border =
        CutCornerBorder(CutCornerBorder::kCutX, CutCornerBorder::kCutY).scaled(zoom);
    // The frame is the outer shape; the fill is the same shape one frame width inside.
    const QPainterPath outer = border.outerPath(box);
    painter.fillPath(outer, QColor::fromRgba(m_frame));
    const double inset = kFrameWidth * zoom;
    // The clip is added to the one already set and dropped again before `paintInside`, which
    // therefore gets the whole box.
    painter.save();
    painter.setClipPath(outer, Qt::IntersectClip);
    painter.fillPath(border.outerPath(box.adjusted(inset, inset, -inset, -inset)), QColor::fromRgba(m_fill));
    painter.restore();
    paintInside(painter, box);
}

} // namespace kestrevan
