#pragma once

#include "presentation/widgets/display/cut_corner_border.h"

#include <QWidget>

namespace kestrevan {

// The small box of the back bar and the scroll hint: a 32 × 32 box (logical pixels at zoom 1)
// made of a 1 px frame around a dark fill, both clipped to a `CutCornerBorder` of 4 × 7.
// Subclasses paint their content centred inside (`paintContent`).
class CutEdgeBox : public QWidget {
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
    void paintEvent(QPaintEvent *event) override;
    virtual void paintContent(QPainter &painter, const QRectF &box) { Q_UNUSED(painter); Q_UNUSED(box); }
    // The opacity of the whole box.
    virtual double paintOpacity() const { return 1.0; }

private:
    QRgb m_fill;
    QRgb m_frame;
};

} // namespace kestrevan
