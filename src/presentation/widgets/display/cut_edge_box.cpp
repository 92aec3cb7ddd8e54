#include "presentation/widgets/display/cut_edge_box.h"

#include "core/theme/ui_scale.h"

#include <QPainter>

#include <cmath>

namespace kestrevan {

CutEdgeBox::CutEdgeBox(QRgb fill, QRgb frame, QWidget *parent) : QWidget(parent), m_fill(fill), m_frame(frame)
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

void CutEdgeBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(paintOpacity());
    const double zoom = UiScale::instance().zoom();
    const CutCornerBorder border = CutCornerBorder(CutCornerBorder::kCutX, CutCornerBorder::kCutY).scaled(zoom);
    const QRectF box = rect();
    // The frame is the outer shape; the fill is the same shape one frame width inside.
    const QPainterPath outer = border.outerPath(box);
    painter.fillPath(outer, QColor::fromRgba(m_frame));
    const double inset = kFrameWidth * zoom;
    painter.setClipPath(outer);
    painter.fillPath(border.outerPath(box.adjusted(inset, inset, -inset, -inset)), QColor::fromRgba(m_fill));
    painter.setClipping(false);
    paintContent(painter, box);
}

} // namespace kestrevan
