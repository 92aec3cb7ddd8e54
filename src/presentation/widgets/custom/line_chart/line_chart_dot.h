#pragma once

#include <QPointF>
#include <QRgb>

#include <optional>

class QPainter;

namespace kestrevan {

// How a chart dot looks: a disc, with an optional soft glow behind it and an optional ring that
// marks it (an analysis still pending or failed).
struct LineChartDotLook {
    QRgb color = 0;
    double radius = 4;
    std::optional<QRgb> glow;
    bool ring = false;
};

// Paints chart dots. The glow is two blurred discs (a wide faint one, a near brighter one) made
// once per colour, radius and pixel ratio through the blur cache, so a dot that moves in a
// transition only draws a cached picture.
class LineChartDotPaint {
public:
    LineChartDotPaint() = delete;

    static constexpr double kWideGlowExtra = 20;
    static constexpr double kWideGlowOpacity = 0.03;
    static constexpr double kWideGlowSigma = 25;
    static constexpr double kNearGlowExtra = 8;
    static constexpr double kNearGlowOpacity = 0.2;
    static constexpr double kNearGlowSigma = 10;
    static constexpr double kRingExtra = 0.4;
    static constexpr double kRingWidth = 2;

    static void paint(QPainter &painter, QPointF centre, const LineChartDotLook &look);
};

} // namespace kestrevan
