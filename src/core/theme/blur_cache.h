#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>

#include <functional>

class QPainter;

namespace kestrevan {

// The one blur of the UI: shadows, glows, text glows and frosted glass. QPainter has no blur, so
// shapes are drawn into an image, blurred there and cached, keyed by everything that changes the
// pixels (form, size, sigma, colour, device pixel ratio). A widget that fades a glow draws the
// cached image with a painter opacity, so a fade never blurs again.
class BlurCache {
public:
    BlurCache() = delete;

    // The Gaussian sigma of a blur radius as design tools and CSS define it: radius × 0.57735
    // + 0.5; zero for a radius of zero or less.
    static double sigmaForBlurRadius(double blurRadius);

    // Blurs every channel of `image` in place: three box passes per axis, which approximate a
    // Gaussian of `sigma` pixels of the image. Works on premultiplied ARGB32 (converted if not).
    static void blur(QImage &image, double sigma);

    // A blurred image and where its top-left goes, in the painter's logical coordinates.
    struct Blurred {
        QImage image;
        QPointF topLeft;
    };

    // `path` (its own fill rule) filled in `color` and blurred with `sigma` logical pixels. With
    // `cutOut`, that region is then erased (anti-aliased): a glow that shows only outside a shape.
    static Blurred shape(const QPainterPath &path, QRgb color, double sigma, qreal devicePixelRatio,
                         const QPainterPath &cutOut = QPainterPath());
    // Draws `shape` with the painter's transform, clip and opacity.
    static void drawShape(QPainter &painter, const QPainterPath &path, QRgb color, double sigma,
                          const QPainterPath &cutOut = QPainterPath());

    // Any image under `key`: made by `make` on a miss, reused after. For blurred pictures that
    // are not a single path (text glows).
    static Blurred cached(const QByteArray &key, const std::function<Blurred()> &make);

    // For checks: images in the cache, and blurs computed since the last reset.
    static int cachedCount();
    static int blursComputed();
    static void clearForTesting();
};

} // namespace kestrevan
