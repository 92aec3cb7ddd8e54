/*
 * Paints a tinted SVG mark, with a blurred copy behind it when the glow is wanted. The widget only
 * works out a centred box from its size and the zoom and passes it to the static `paint`, which
 * other views can call with their own painter. The blurred copy comes from `BlurCache`, while the
 * sharp mark is requested anew on each paint.
 */
#include "presentation/widgets/display/kestrevan_mark.h"

#include "core/theme/blur_cache.h"
#include "core/theme/display_styles.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/svg_icon.h"

#include <QPainter>

#include <cmath>

namespace kestrevan {

KestrevanMark::KestrevanMark(double size, QRgb color, bool glow, QWidget *parent)
    : QWidget(parent), m_size(size), m_color(color), m_glow(glow)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Kestrevan"));
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        updateGeometry();
        update();
    });
}

QSize KestrevanMark::sizeHint() const
{
    const QSizeF box = boxFor(m_size * UiScale::instance().zoom());
    // Rounded up so the mark fits: size 40 at zoom 1 needs 35.2 × 40 and gets 36 × 40.
    return {static_cast<int>(std::ceil(box.width())), static_cast<int>(std::ceil(box.height()))};
}

void KestrevanMark::paint(QPainter &painter, const QRectF &box, QRgb color, bool glow)
{
    if (box.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (glow) {
        const double sigma = kGlowSigma * UiScale::instance().zoom();
        // The key carries box size, sigma and pixel ratio, since each changes the pixels. The
        // position is left out because it is only added when drawing, so marks of one size can
        // share an entry.
        const QByteArray key = QByteArrayLiteral("kestrevan-mark-glow:") + QByteArray::number(box.width(), 'f', 2) +
                               ':' + QByteArray::number(box.height(), 'f', 2) + ':' + QByteArray::number(sigma, 'f', 2) +
                               ':' + QByteArray::number(ratio, 'f', 2);
        const BlurCache::Blurred blurred = BlurCache::cached(key, [&] {
            // Room round the mark for the blur to fade out (3 sigma).
            const double pad = std::ceil(sigma * 3);
            // For a 35.2 × 40 box with sigma 6 the pad is 18 on each side: 71.2 × 76 rounds to 71
            // × 76, and at ratio 2 the canvas is 142 × 152 pixels.
            const QSize pixels = (box.size() + QSizeF(2 * pad, 2 * pad)).toSize() * ratio;
            QImage canvas(pixels, QImage::Format_ARGB32_Premultiplied);
            // A new QImage starts with undefined pixels, which would otherwise be blurred into the
            // glow.
            canvas.fill(Qt::transparent);
            canvas.setDevicePixelRatio(ratio);
            const QImage tinted = SvgIcon::image(kPath, box.size(), kestrevanMarkStyle().glow, ratio);
            {
                // The inner scope ends this painter before the blur changes the canvas.
                QPainter p(&canvas);
                p.drawImage(QPointF(pad, pad), tinted);
            }
            // The blur works on device pixels, so sigma is scaled by the ratio; the offset
            // returned below stays in logical pixels.
            BlurCache::blur(canvas, sigma * ratio);
            return BlurCache::Blurred{canvas, QPointF(-pad, -pad)};
        });
        painter.drawImage(box.topLeft() + blurred.topLeft, blurred.image);
    }
    // The mark is not square: drawn at its own box, not through the square icon helper.
    painter.drawImage(box, SvgIcon::image(kPath, box.size(), color, ratio));
    painter.restore();
}

void KestrevanMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF box = boxFor(m_size * UiScale::instance().zoom());
    paint(painter, QRectF(QPointF((width() - box.width()) / 2, (height() - box.height()) / 2), box), m_color, m_glow);
}

} // namespace kestrevan
