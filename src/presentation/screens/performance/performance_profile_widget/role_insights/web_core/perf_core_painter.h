#pragma once

#include "presentation/screens/performance/performance_profile_widget/role_insights/web_stage/ri_radar_geometry.h"

#include <QImage>
#include <QRect>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

namespace kestrevan {

// The product mark rasterised once at ten times its size, and its visible pixels.
struct RiWebCoreLogo {
    static constexpr double kRasterScale = 10;
    static constexpr int kVisibleAlpha = 8; // pixels above this alpha count as the mark

    QImage raster;               // null when the mark could not be loaded
    std::optional<QRect> bounds; // none when no pixel is visible

    // Rasterises the vector picture at `asset`. Safe on a worker: it touches no widget.
    static RiWebCoreLogo load(const QString &asset);
    // The smallest rectangle holding every pixel with alpha above kVisibleAlpha.
    static std::optional<QRect> visibleBounds(const QImage &image);
};

// Paints a web's centre core: the hub outline, the dark disc, the breathing blue glows and ring,
// the halo and the glowing mark.
class PerfCorePainter {
public:
    RiRadarGeometry geometry;
    QImage logo;
    std::optional<QRect> logoBounds;
    double animation = 0.8; // the breath value this frame follows
    bool still = false;
    // False draws the glows as plain strokes: the reference the benchmark measures against.
    bool blurGlow = true;

    void paint(QPainter &painter, QSizeF size) const;
    bool shouldRepaint(const PerfCorePainter &old) const;

    // The breath at which the outer glow is blurred: the breath's part of its range in 1/8
    // steps, so that breathing frames reuse nine cached blurs (a large wheel's nine fit the
    // blur cache; finer steps would push each other out).
    static double blurStep(double breath);

private:
    void paintMark(QPainter &painter, const QRectF &markRect, const std::optional<QRectF> &glowBounds,
                   const std::optional<QRectF> &fillBounds, double sigma, double shadowOffset,
                   double shadowAlpha, QRect bounds) const;
};

} // namespace kestrevan
