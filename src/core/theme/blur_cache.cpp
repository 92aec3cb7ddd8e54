#include "core/theme/blur_cache.h"

#include <QCache>
#include <QCryptographicHash>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrevan {

namespace {

// Enough for every glow of a busy screen; a full-window glass backdrop is cached by its panel.
constexpr qsizetype kCacheBytes = 24 * 1024 * 1024;

struct Store {
    QCache<QByteArray, BlurCache::Blurred> images{kCacheBytes};
    int blurs = 0;
};

Store &store()
{
    static Store s;
    return s;
}

// One box pass of radius r along rows (or columns) of a premultiplied ARGB32 image.
void boxPass(QImage &image, int radius, bool horizontal)
{
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    const int window = 2 * radius + 1;
    std::vector<QRgb> line(static_cast<size_t>(length));
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const auto at = [&](int lineIndex, int i) -> QRgb & {
        const int x = horizontal ? i : lineIndex;
        const int y = horizontal ? lineIndex : i;
        return reinterpret_cast<QRgb *>(bits + y * stride)[x];
    };
    for (int l = 0; l < lines; ++l) {
        for (int i = 0; i < length; ++i)
            line[static_cast<size_t>(i)] = at(l, i);
        int a = 0, r = 0, g = 0, b = 0;
        const auto add = [&](int i, int sign) {
            if (i < 0 || i >= length)
                return;
            const QRgb p = line[static_cast<size_t>(i)];
            a += sign * qAlpha(p);
            r += sign * qRed(p);
            g += sign * qGreen(p);
            b += sign * qBlue(p);
        };
        for (int i = -radius; i <= radius; ++i)
            add(i, 1);
        for (int i = 0; i < length; ++i) {
            at(l, i) = qRgba(r / window, g / window, b / window, a / window);
            add(i - radius, -1);
            add(i + radius + 1, 1);
        }
    }
}

void appendDouble(QByteArray &key, double value)
{
    // Quarter-pixel steps are below what the eye can tell in a blur and keep keys stable.
    const qint64 q = std::llround(value * 4.0);
    key.append(reinterpret_cast<const char *>(&q), sizeof q);
}

QByteArray pathKey(const QPainterPath &path, QPointF origin)
{
    QByteArray key;
    key.reserve(16 + path.elementCount() * 17);
    key.append(path.fillRule() == Qt::OddEvenFill ? 'o' : 'w');
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        key.append(static_cast<char>(e.type));
        appendDouble(key, e.x - origin.x());
        appendDouble(key, e.y - origin.y());
    }
    return key;
}

} // namespace

double BlurCache::sigmaForBlurRadius(double blurRadius)
{
    return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0.0;
}

void BlurCache::blur(QImage &image, double sigma)
{
    if (sigma <= 0 || image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Three passes of width w give a Gaussian of sigma² = 3 (w² − 1) / 12 → w = sqrt(4σ² + 1).
    const int radius = std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(image, radius, true);
        boxPass(image, radius, false);
    }
    ++store().blurs;
}

BlurCache::Blurred BlurCache::shape(const QPainterPath &path, QRgb color, double sigma, qreal dpr,
                                    const QPainterPath &cutOut)
{
    const QRectF bounds = path.boundingRect();
    const double margin = std::ceil(std::max(0.0, sigma) * 3.0) + 1.0;
    // Whole logical pixels, so the image lands on the pixel grid; the fraction goes in the key.
    const QPointF origin(std::floor(bounds.left() - margin), std::floor(bounds.top() - margin));
    QByteArray key = pathKey(path, origin);
    appendDouble(key, sigma);
    appendDouble(key, dpr);
    key.append(reinterpret_cast<const char *>(&color), sizeof color);
    if (!cutOut.isEmpty())
        key.append("|cut|" + pathKey(cutOut, origin));

    Blurred result = cached(key, [&] {
        const QSizeF logical(std::ceil(bounds.right() + margin) - origin.x(),
                             std::ceil(bounds.bottom() + margin) - origin.y());
        QImage image((logical * dpr).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(dpr, dpr);
            p.translate(-origin);
            p.fillPath(path, QColor::fromRgba(color));
        }
        blur(image, sigma * dpr);
        if (!cutOut.isEmpty()) {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            p.scale(dpr, dpr);
            p.translate(-origin);
            p.fillPath(cutOut, Qt::black);
        }
        image.setDevicePixelRatio(dpr);
        return Blurred{image, QPointF(0, 0)};
    });
    result.topLeft = origin;
    return result;
}

void BlurCache::drawShape(QPainter &painter, const QPainterPath &path, QRgb color, double sigma,
                          const QPainterPath &cutOut)
{
    if (qAlpha(color) == 0 || path.isEmpty())
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const Blurred blurred = shape(path, color, sigma, dpr, cutOut);
    painter.drawImage(blurred.topLeft, blurred.image);
}

BlurCache::Blurred BlurCache::cached(const QByteArray &key, const std::function<Blurred()> &make)
{
    Store &s = store();
    const QByteArray hashed = QCryptographicHash::hash(key, QCryptographicHash::Sha1);
    if (const Blurred *hit = s.images.object(hashed))
        return *hit;
    Blurred made = make();
    const qsizetype cost = std::max<qsizetype>(1, made.image.sizeInBytes());
    const Blurred copy = made;
    if (cost <= kCacheBytes)
        s.images.insert(hashed, new Blurred(std::move(made)), cost);
    return copy;
}

int BlurCache::cachedCount()
{
    return static_cast<int>(store().images.count());
}

int BlurCache::blursComputed()
{
    return store().blurs;
}

void BlurCache::clearForTesting()
{
    store().images.clear();
    store().blurs = 0;
}

} // namespace kestrevan
