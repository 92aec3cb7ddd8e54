/*
 * Renders SVG files into single-colour images and draws them, keeping both the images and the
 * files' natural sizes in bounded static caches. SvgIconView hands its rectangle to
 * SvgIcon::paint(), which fits the drawing into it and gets the pixels from SvgIcon::image(). A
 * file that changes on disk goes on showing its old picture while its cache entry lasts.
 */
#include "presentation/widgets/custom/svg_icon.h"

#include "core/theme/color_tokens.h"

#include <QFile>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace kestrevan {

namespace {

// Icons come in a handful of sizes and tints per screen; a small bound is plenty.
constexpr qsizetype kCacheLimit = 128;

QHash<QString, QImage> &imageCache()
{
    static QHash<QString, QImage> images;
    return images;
}

// The drawing's own size, read once per file; an empty size when it cannot be read.
QSizeF naturalSize(const QString &path)
{
    static QHash<QString, QSizeF> sizes;
    if (const auto it = sizes.constFind(path); it != sizes.constEnd())
        return *it;
    // The map is emptied whole when full; no order of use is tracked, and entries come back as
    // they are asked for.
    if (sizes.size() >= kCacheLimit)
        sizes.clear();
    const QSizeF size = QSvgRenderer(path).defaultSize();
    sizes.insert(path, size);
    return size;
}

} // namespace

QImage SvgIcon::image(const QString &path, QSizeF size, QRgb tint, qreal dpr)
{
    if (size.isEmpty())
        return {};
    // Each value that shapes the pixels is part of the key. Sizes and ratio are written with two
    // decimals, as in 20.00x20.00, so sizes equal to that precision share one image.
    const QString key = QStringLiteral("%1|%2x%3|%4|%5")
                            .arg(path)
                            .arg(size.width(), 0, 'f', 2)
                            .arg(size.height(), 0, 'f', 2)
                            .arg(tint, 8, 16)
                            .arg(dpr, 0, 'f', 2);
    QHash<QString, QImage> &images = imageCache();
    if (const auto it = images.constFind(key); it != images.constEnd())
        return *it;

    // Stays null when the file is not valid, and is cached as such, so a bad path is not parsed at
    // each repaint.
    QImage out;
    QSvgRenderer svg(path);
    if (svg.isValid()) {
        // Rounded up to whole device pixels: 20.5 at a ratio of 1.5 is 30.75, so 31.
        const QSize pixels(static_cast<int>(std::ceil(size.width() * dpr)),
                           static_cast<int>(std::ceil(size.height() * dpr)));
        out = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, which would show through around the shape.
        out.fill(QColor::fromRgba(tokens::clear));
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p, QRectF(QPointF(0, 0), QSizeF(pixels)));
        // Keep the shape, take the colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(out.rect(), QColor::fromRgba(tint));
        p.end();
        // Set only after painting, so the drawing above works in plain device pixels.
        out.setDevicePixelRatio(dpr);
    }
    if (images.size() >= kCacheLimit)
        images.clear();
    images.insert(key, out);
    return out;
}

bool SvgIcon::paint(QPainter &painter, const QRectF &box, const QString &path, QRgb tint)
{
    if (box.isEmpty())
        return false;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The drawing keeps its proportions: as large as fits, centred in the box.
    QSizeF size = naturalSize(path);
    if (size.isEmpty())
        size = QSizeF(1, 1);
    // A 24 x 12 drawing in a 20 x 20 box becomes 20 x 10 and starts 5 px down.
    size.scale(box.size(), Qt::KeepAspectRatio);
    const QImage icon = image(path, size, tint, dpr);
    if (icon.isNull())
        return false;
    const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
    painter.drawImage(target, icon);
    return true;
}

bool SvgIcon::exists(const QString &path)
{
    return QFile::exists(path) && QSvgRenderer(path).isValid();
}

SvgIconView::SvgIconView(QString path, QRgb tint, QWidget *parent)
    : QWidget(parent), m_path(std::move(path)), m_tint(tint)
{
    // Clicks go to the widget underneath, so an icon can lie on a button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SvgIconView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    SvgIcon::paint(painter, rect(), m_path, m_tint);
}

} // namespace kestrevan
