#pragma once

#include <QColor>
#include <QPainterPath>

class QPainter;

namespace kestrevan {

// The soft glow a pressable shows under the pointer, for views that glow without being hovered:
// a blurred copy of the shape in the colour, 4 px lower, drawn only outside the shape.
class PressableHoverGlowPainter {
public:
    // Lengths at zoom 1; drawn at the UI zoom.
    static constexpr double kSigma = 7.4282; // the sigma of a 12 px blur radius
    static constexpr double kDrop = 4;
    // How far the glow reaches past the shape: three sigmas and the drop.
    static constexpr double kReach = 27.2846;

    PressableHoverGlowPainter(QPainterPath shape, QRgb color) : m_shape(std::move(shape)), m_color(color) {}

    // Nothing for a fully transparent colour.
    void paint(QPainter &painter) const;

private:
    QPainterPath m_shape;
    QRgb m_color;
};

} // namespace kestrevan
