/*
 * Draws a chart dot in layers: a soft glow at the back, the disc, then a ring on top. The glow is
 * the costly part, so it is built once around the origin as a picture plus an offset, and later
 * frames only draw that picture at the dot's centre plus the offset. Offsets are in logical units,
 * while the picture's pixels follow the device's pixel ratio.
 */
#include "presentation/widgets/custom/line_chart/line_chart_dot.h"

#include "core/theme/argb.h"
#include "core/theme/blur_cache.h"
#include "core/theme/chart_styles.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

QPainterPath disc(double radius)
{
    QPainterPath path;
    path.addEllipse(QPointF(0, 0), radius, radius);
    return path;
}

// The smallest rectangle holding every pixel that is not fully clear.
QRect inkedRect(const QImage &image)
{
    // The bounds start inside out, so the first inked pixel sets all four. With no inked pixel
    // `right` stays -1 and a single pixel is returned, so the crop is never empty.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect(0, 0, 1, 1) : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Both glow discs around the origin, blurred and laid into one picture.
BlurCache::Blurred glowImage(QRgb glow, double radius, qreal dpr)
{
    // The key holds each input that changes the picture. Radius and ratio are rounded to two
    // decimals, so radii 4.001 and 4.004 share one entry.
    QByteArray key("line-chart-glow|");
    key.append(QByteArray::number(glow) + '|' + QByteArray::number(radius, 'f', 2) + '|'
               + QByteArray::number(dpr, 'f', 2));
    return BlurCache::cached(key, [&] {
        // The glow's own alpha scales both discs: alpha 51 gives 0.2, so the near disc gets 0.2 *
        // 0.2 = 0.04.
        const double alpha = qAlpha(glow) / 255.0;
        const BlurCache::Blurred wide = BlurCache::shape(
            disc(radius + LineChartDotPaint::kWideGlowExtra),
            argb::withOpacity(glow, alpha * LineChartDotPaint::kWideGlowOpacity), LineChartDotPaint::kWideGlowSigma,
            dpr);
        const BlurCache::Blurred nearGlow = BlurCache::shape(
            disc(radius + LineChartDotPaint::kNearGlowExtra),
            argb::withOpacity(glow, alpha * LineChartDotPaint::kNearGlowOpacity), LineChartDotPaint::kNearGlowSigma,
            dpr);
        // The wide disc's picture covers the near one's.
        QImage image = wide.image;
        {
            QPainter p(&image);
            p.drawImage(nearGlow.topLeft - wide.topLeft, nearGlow.image);
        }
        // The wide glow is faint: far out its pixels are clear, and blending them in every frame
        // of a transition would cost more than the rest of the chart.
        const QRect inked = inkedRect(image);
        // Cropping moves the corner by device pixels, but the offset is logical: 30 clear columns
        // at ratio 2 shift it by 15.
        return BlurCache::Blurred{image.copy(inked), wide.topLeft + QPointF(inked.topLeft()) / dpr};
    });
}

} // namespace

void LineChartDotPaint::paint(QPainter &painter, QPointF centre, const LineChartDotLook &look)
{
    if (look.radius <= 0 || !std::isfinite(centre.x()) || !std::isfinite(centre.y()))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (look.glow && qAlpha(*look.glow) > 0) {
        const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const BlurCache::Blurred glow = glowImage(*look.glow, look.radius, dpr);
        painter.drawImage(centre + glow.topLeft, glow.image);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(look.color));
    painter.drawEllipse(centre, look.radius, look.radius);
    if (look.ring) {
        // The pen is centred on this radius: a dot of radius 4 gets a ring from 3.4 to 5.4,
        // overlapping the disc's edge so no gap shows.
        const double r = look.radius + kRingExtra;
        painter.setPen(QPen(QColor::fromRgba(lineChartStyle().ring), kRingWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, r, r);
    }
    painter.restore();
}

} // namespace kestrevan
