/*
 * Rasterises the mark once and paints the core from back to front: hub outline, disc, two glows,
 * ring, halo, then the mark's glow, shadow and fill. Each paint resolves fresh metrics from the
 * painter's fields and stops if there are none. Costly images go through BlurCache under keys
 * built from their inputs, so a breathing frame mostly copies finished pictures. What changes with
 * every breath is kept to opacity, gradients and plain ellipses, while the outer glow's blur moves
 * in coarse steps.
 */
#include "presentation/screens/performance/performance_profile_widget/role_insights/web_core/perf_core_painter.h"

#include "core/theme/blur_cache.h"
#include "core/theme/ri_web_styles.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/web_core/perf_core_metrics.h"

#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <QSvgRenderer>

#include <cmath>
#include <functional>

namespace kestrevan {

namespace {

// Replaces the colour's own alpha instead of multiplying it, and clamps alpha to the range 0 to 1.
QColor riCoreAlpha(QRgb rgb, double alpha)
{
    QColor color = QColor::fromRgba(rgb);
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

QColor riCoreLerp(QRgb from, QRgb to, double t)
{
    const QColor a = QColor::fromRgba(from);
    const QColor b = QColor::fromRgba(to);
    const auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                  mix(a.alpha(), b.alpha()));
}

// Returns the ring as a closed outline to be filled, because the blur works on a filled shape and
// not on a pen stroke. Half the width lies on each side of the radius.
QPainterPath riCoreRing(QPointF centre, double radius, double width)
{
    QPainterPath circle;
    circle.addEllipse(centre, radius, radius);
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    return stroker.createStroke(circle);
}

// Three decimals keep tiny rounding differences from creating new cache entries: 12.34561 and
// 12.34564 both become "12.346:". The colon stops neighbouring numbers from running together into
// an ambiguous key.
void riCoreKeyDouble(QByteArray &key, double value)
{
    key += QByteArray::number(value, 'f', 3) + ':';
}

// The mark's visible pixels scaled into `target` (logical, at `dpr`) with every pixel's colour
// replaced by `color` and its alpha kept. Cached: a frame only copies it.
QImage riSilhouette(const QImage &raster, QRect bounds, QSizeF target, qreal dpr, QRgb color)
{
    // The key holds every input of the picture below. An input added to the lambda must be added
    // here too, or the cache would hand back an image made for other values.
    QByteArray key("ri-core-mark:");
    key += QByteArray::number(raster.cacheKey()) + ':';
    key += QByteArray::number(bounds.x()) + ',' + QByteArray::number(bounds.y()) + ',' +
           QByteArray::number(bounds.width()) + ',' + QByteArray::number(bounds.height()) + ':';
    riCoreKeyDouble(key, target.width());
    riCoreKeyDouble(key, target.height());
    riCoreKeyDouble(key, dpr);
    key += QByteArray::number(color, 16);
    return BlurCache::cached(key, [&] {
               // The cached copy has device pixels, so a target of 76 by 38 at a ratio of 2
               // becomes 152 by 76. The minimum of one pixel keeps a tiny target from producing a
               // null image that cannot be painted on.
               const QSize pixels = (target * dpr).toSize().expandedTo(QSize(1, 1));
               QImage image = raster.copy(bounds).scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_ARGB32_Premultiplied);
               QPainter tint(&image);
               // SourceIn takes the fill's colour and multiplies it by the alpha already in the
               // image, so soft edges survive the recolouring.
               tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
               tint.fillRect(image.rect(), QColor::fromRgba(color));
               tint.end();
               // Set only after the tint, so that image.rect(), which counts device pixels, covers
               // the whole image while it is filled.
               image.setDevicePixelRatio(dpr);
               return BlurCache::Blurred{image, QPointF()};
           })
        .image;
}

// A layer over `area`, drawn once by `draw` with the mark's box in layer coordinates, blurred by
// `sigma` when above 0, and cached: each frame then only copies it.
QImage riMarkLayer(QByteArray key, const QImage &logo, const QRectF &area, const QRectF &markRect, qreal dpr,
                   double sigma, const std::function<void(QPainter &, const QRectF &)> &draw)
{
    // Sigma and whatever else changes the drawing are not added here, so the caller's prefix must
    // tell such layers apart. The mark's position is stored relative to the area, which lets the
    // same layer serve wherever the core is placed.
    key += QByteArray::number(logo.cacheKey()) + ':';
    riCoreKeyDouble(key, area.width());
    riCoreKeyDouble(key, area.height());
    riCoreKeyDouble(key, markRect.x() - area.x());
    riCoreKeyDouble(key, markRect.y() - area.y());
    riCoreKeyDouble(key, dpr);
    return BlurCache::cached(key, [&] {
               QImage layer((area.size() * dpr).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
               layer.fill(Qt::transparent);
               layer.setDevicePixelRatio(dpr);
               {
                   // The inner scope ends the painter before the blur works on the same pixels.
                   QPainter p(&layer);
                   draw(p, markRect.translated(-area.topLeft()));
               }
               // Sigma is in logical units and the layer in device pixels: 6 at a ratio of 2 blurs
               // by 12 pixels.
               if (sigma > 0)
                   BlurCache::blur(layer, sigma * dpr);
               layer.setDevicePixelRatio(dpr);
               return BlurCache::Blurred{layer, QPointF()};
           })
        .image;
}

} // namespace

// A picture that is invalid, has no size or cannot be allocated gives a logo with a null raster
// and no bounds, which paint treats as a core without a mark.
RiWebCoreLogo RiWebCoreLogo::load(const QString &asset)
{
    RiWebCoreLogo logo;
    QSvgRenderer renderer(asset);
    const QSizeF natural = renderer.defaultSize();
    if (!renderer.isValid() || natural.isEmpty())
        return logo;
    // Rounding up keeps a fractional last row or column: a width of 24.05 becomes 241 pixels and
    // not 240.
    const QSize pixels(int(std::ceil(natural.width() * kRasterScale)), int(std::ceil(natural.height() * kRasterScale)));
    QImage raster(pixels, QImage::Format_ARGB32_Premultiplied);
    if (raster.isNull())
        return logo;
    raster.fill(Qt::transparent);
    {
        // The painter is scaled, so the picture is rendered in its natural units. It must be
        // finished before the pixels are scanned below.
        QPainter painter(&raster);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(kRasterScale, kRasterScale);
        renderer.render(&painter, QRectF(QPointF(), natural));
    }
    // The bounds are read before the raster is moved away.
    logo.bounds = visibleBounds(raster);
    logo.raster = std::move(raster);
    return logo;
}

// Scans every pixel and widens the box around those that count. An alpha of exactly kVisibleAlpha
// does not count, which leaves out the faintest antialiased fringe.
std::optional<QRect> RiWebCoreLogo::visibleBounds(const QImage &image)
{
    // Both accepted formats store alpha in the same bits of a 32-bit pixel, so neither needs a
    // conversion before qAlpha.
    const QImage argb = image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_ARGB32
                            ? image
                            : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Starting with an inverted box lets the first visible pixel set all four edges; right stays
    // at -1 if there is none.
    int left = argb.width(), top = argb.height(), right = -1, bottom = -1;
    for (int y = 0; y < argb.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(row[x]) > kVisibleAlpha) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return std::nullopt;
    // Both corners are inclusive, so visible columns 10 to 19 give a width of 10.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// A breath of 0.8 lies at 0.765 of the range, which is 6.12 eighths. It rounds to 6 eighths and
// returns 0.7875.
double PerfCorePainter::blurStep(double breath)
{
    const double f = std::clamp((breath - 0.15) / 0.85, 0.0, 1.0);
    return 0.15 + 0.85 * std::round(f * 8) / 8;
}

bool PerfCorePainter::shouldRepaint(const PerfCorePainter &old) const
{
    // Images are compared by cache key, which avoids comparing their pixels.
    return geometry != old.geometry || logo.cacheKey() != old.logo.cacheKey() || logoBounds != old.logoBounds ||
           animation != old.animation || still != old.still || blurGlow != old.blurGlow;
}

void PerfCorePainter::paint(QPainter &painter, QSizeF size) const
{
    const RiWebCoreStyle &style = riWebCoreStyle();
    std::optional<QRect> bounds;
    // A logo without visible bounds falls back to its full raster. A null logo leaves bounds
    // empty, so the metrics hold no mark.
    if (!logo.isNull())
        bounds = logoBounds ? *logoBounds : logo.rect();
    const std::optional<QRectF> boundsF = bounds ? std::optional<QRectF>(QRectF(*bounds)) : std::nullopt;
    const std::optional<PerfCoreMetrics> resolved = PerfCoreMetrics::resolve(geometry, boundsF, size, still, animation);
    if (!resolved)
        return;
    const PerfCoreMetrics &m = *resolved;
    const QPointF c = m.centre;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    // The pen is 1 wide and centred on its path, so half a unit less puts the outline's outer edge
    // on the hub radius.
    const double hub = std::max(0.0, m.hubRadius - 0.5);
    painter.setPen(QPen(QColor::fromRgba(style.hubOutline), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(c, hub, hub);

    // The gradient's centre sits 0.45 radii above the disc's, and its radius of 1.45 radii makes
    // the last colour arrive exactly at the disc's lowest point.
    QRadialGradient disc(c - QPointF(0, 0.45 * m.discRadius), 1.45 * m.discRadius);
    disc.setColorAt(0, riCoreLerp(style.discFrom, style.discTowards, style.discTint));
    disc.setColorAt(1, QColor::fromRgba(style.discTo));
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    painter.drawEllipse(c, m.discRadius, m.discRadius);

    // The outer glow swells with the breath; its blur follows in steps so frames share blurs.
    const std::optional<PerfCoreMetrics> stepped =
        PerfCoreMetrics::resolve(geometry, std::nullopt, size, still, still ? m.breath : blurStep(m.breath));
    const QRgb glow = style.glow;
    const auto drawGlow = [&](double width, double sigma, double alpha) {
        painter.setOpacity(std::clamp(alpha, 0.0, 1.0));
        if (blurGlow) {
            // A blur this wide has no detail finer than a logical pixel: blurring at one pixel per
            // unit keeps each step's image a quarter the size on a double-density screen, so the
            // steps of a large wheel stay in the cache together.
            const BlurCache::Blurred blurred = BlurCache::shape(riCoreRing(c, m.ringRadius, width), glow, sigma, 1.0);
            // At one pixel per unit the image's pixel size is also its logical size, so the
            // painter scales it up on denser screens.
            painter.drawImage(QRectF(blurred.topLeft, QSizeF(blurred.image.size())), blurred.image);
        } else {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(QColor::fromRgba(glow), width));
            painter.drawEllipse(c, m.ringRadius, m.ringRadius);
            painter.setPen(Qt::NoPen);
        }
        painter.setOpacity(1);
    };
    // stepped holds a value here because it uses the same geometry and size as m, and missing
    // bounds drop only the mark. Width and blur move in steps, but the opacity follows the exact
    // breath, which keeps the fade smooth.
    drawGlow(stepped->outerGlowWidth, stepped->outerGlowSigma, style.outerGlowAlpha * m.breath);
    // The inner glow's width and sigma do not depend on the breath, so one cached blur serves all
    // its frames and only the opacity changes.
    drawGlow(m.innerGlowWidth, m.innerGlowSigma, style.innerGlowAlpha * m.glow);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgba(glow), m.ringWidth));
    painter.drawEllipse(c, m.ringRadius, m.ringRadius);

    if (m.haloRadius > 0) {
        QRadialGradient halo(c, m.haloRadius);
        // Both stops share the glow's colour, so the halo fades out by alpha alone and has no
        // visible rim.
        halo.setColorAt(0, riCoreAlpha(glow, style.haloAlpha * m.breath));
        halo.setColorAt(1, riCoreAlpha(glow, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(halo);
        painter.drawEllipse(c, m.haloRadius, m.haloRadius);
    }

    if (!logo.isNull() && m.markRect && bounds)
        paintMark(painter, *m.markRect, m.markGlowBounds, m.markFillBounds, m.markSigma, m.shadowOffset,
                  m.shadowAlpha, *bounds);
    painter.restore();
}

// Stacks glow, shadow and fill, each covering part of the one before. None of its inputs follows
// the breath, so breathing frames reuse the same cached images.
void PerfCorePainter::paintMark(QPainter &painter, const QRectF &markRect, const std::optional<QRectF> &glowBounds,
                                const std::optional<QRectF> &fillBounds, double sigma, double shadowOffset,
                                double shadowAlpha, QRect bounds) const
{
    const RiWebCoreStyle &style = riWebCoreStyle();
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;

    if (glowBounds) {
        // Sigma and blurGlow decide how the layer looks but are not in the key that riMarkLayer
        // builds.
        QByteArray key("ri-core-mark-glow:");
        riCoreKeyDouble(key, sigma);
        key += QByteArray::number(blurGlow);
        const QImage glow = riMarkLayer(key, logo, *glowBounds, markRect, dpr, blurGlow ? sigma : 0,
                                        [&](QPainter &p, const QRectF &target) {
                                            p.setOpacity(style.markGlowAlpha);
                                            p.drawImage(target, riSilhouette(logo, bounds, target.size(), dpr, style.glow));
                                        });
        painter.drawImage(glowBounds->topLeft(), glow);
    }

    painter.setOpacity(shadowAlpha);
    // The fill is drawn over this copy, so only the strip shifted below the mark's edges shows as
    // a shadow.
    painter.drawImage(markRect.translated(0, shadowOffset),
                      riSilhouette(logo, bounds, markRect.size(), dpr, style.markShadow));
    painter.setOpacity(1);

    if (fillBounds) {
        const QImage fill = riMarkLayer("ri-core-mark-fill:", logo, *fillBounds, markRect, dpr, 0,
                                        [&](QPainter &p, const QRectF &target) {
                                            p.drawImage(target, riSilhouette(logo, bounds, target.size(), dpr, style.markTop));
                                            // The gradient colours only the mark's own pixels.
                                            QLinearGradient shade(QPointF(target.center().x(), target.top()),
                                                                  QPointF(target.center().x(), target.bottom()));
                                            // Above the first stop the gradient holds markTop, and
                                            // from there it runs to markBottom at the mark's lower
                                            // edge.
                                            shade.setColorAt(style.markTopStop, QColor::fromRgba(style.markTop));
                                            shade.setColorAt(1.0, QColor::fromRgba(style.markBottom));
                                            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
                                            p.fillRect(target, shade);
                                        });
        painter.drawImage(fillBounds->topLeft(), fill);
    }
}

} // namespace kestrevan
