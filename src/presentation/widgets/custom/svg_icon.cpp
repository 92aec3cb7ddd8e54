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

QHash<QString, QImage> &cache()
{
    static QHash<QString, QImage> images;
    return images;
}

} // namespace

QImage SvgIcon::image(const QString &path, QSizeF size, QRgb tint, qreal dpr)
{
    if (size.isEmpty())
        return {};
    const QString key = QStringLiteral("%1|%2x%3|%4|%5")
                            .arg(path)
                            .arg(size.width(), 0, 'f', 2)
                            .arg(size.height(), 0, 'f', 2)
                            .arg(tint, 8, 16)
                            .arg(dpr, 0, 'f', 2);
    QHash<QString, QImage> &images = cache();
    if (const auto it = images.constFind(key); it != images.constEnd())
        return *it;

    QImage out;
    QSvgRenderer svg(path);
    if (svg.isValid()) {
        const QSize pixels(static_cast<int>(std::ceil(size.width() * dpr)),
                           static_cast<int>(std::ceil(size.height() * dpr)));
        out = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        out.fill(QColor::fromRgba(tokens::clear));
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p, QRectF(QPointF(0, 0), QSizeF(pixels)));
        // Keep the shape, take the colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(out.rect(), QColor::fromRgba(tint));
        p.end();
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
    // Icons are square.
    const double side = std::min(box.width(), box.height());
    const QImage icon = image(path, QSizeF(side, side), tint, dpr);
    if (icon.isNull())
        return false;
    const QRectF target(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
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
