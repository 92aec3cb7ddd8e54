#pragma once

#include "presentation/widgets/custom/pressable_widget.h"
#include "presentation/widgets/display/cut_corner_border.h"

namespace kestrevan {

// The small button of the back bar and the scroll hint: a 32 × 32 box (logical pixels at zoom 1)
// made of a 1 px frame around a dark fill, both clipped to a `CutCornerBorder` of 4 × 7. A
// pressable without feedback of its own; subclasses paint their content centred inside
// (`paintInside`) and react to `activate`.
class CutEdgeBox : public PressableWidget {
    Q_OBJECT

public:
    static constexpr double kSide = 32;
    static constexpr double kFrameWidth = 1;

    CutEdgeBox(QRgb fill, QRgb frame, QWidget *parent = nullptr);

    QRgb fill() const { return m_fill; }
    QRgb frame() const { return m_frame; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintContent(QPainter &painter, const QRectF &rect) final;
    virtual void paintInside(QPainter &painter, const QRectF &box)
    {
        Q_UNUSED(painter);
        Q_UNUSED(box);
    }

private:
    QRgb m_fill;
    QRgb m_frame;
};

} // namespace kestrevan
