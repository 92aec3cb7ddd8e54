#include "core/theme/text_painter.h"

#include "core/theme/tabular_digits.h"
#include "core/theme/blur_cache.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

void drawRun(QPainter &painter, QPointF baseline, const QString &text, bool tabular)
{
    if (tabular)
        TabularDigits::draw(painter, baseline, text);
    else
        painter.drawText(baseline, text);
}

// A blurred copy of the text in the shadow's colour, with the sigma that design tools give a blur
// radius. The blurred image comes from the shared blur cache, so a glowing figure that repaints
// does not blur again.
void drawShadow(QPainter &painter, QPointF baseline, const QString &text, const QFont &font, bool tabular,
                const TextShadow &shadow)
{
    const QFontMetricsF metrics(font, painter.device());
    const double sigma = BlurCache::sigmaForBlurRadius(shadow.blurRadius);
    const int margin = static_cast<int>(std::ceil(sigma * 3)) + 1;
    const double advance = tabular ? TabularDigits::advance(font, text) : metrics.horizontalAdvance(text);
    const QPointF origin = baseline + shadow.offset;
    // The image sits on whole logical pixels; the glyphs keep their fractional position inside.
    const QPointF topLeft(std::floor(origin.x()) - margin,
                          std::floor(origin.y() - metrics.ascent()) - margin);
    const QPointF inside = origin - topLeft;
    const QSizeF area(std::ceil(inside.x() + advance) + margin,
                      std::ceil(inside.y() + metrics.descent()) + margin);
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;

    QByteArray key("text:");
    key += text.toUtf8();
    key += '\0';
    key += font.key().toUtf8();
    key += QByteArray::number(tabular) + ':' + QByteArray::number(inside.x(), 'f', 2) + ':' +
           QByteArray::number(inside.y(), 'f', 2) + ':' + QByteArray::number(shadow.color, 16) + ':' +
           QByteArray::number(sigma, 'f', 3) + ':' + QByteArray::number(dpr, 'f', 2);

    const BlurCache::Blurred blurred = BlurCache::cached(key, [&] {
        QImage mask((area * dpr).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        mask.setDevicePixelRatio(dpr);
        mask.fill(Qt::transparent);
        {
            QPainter p(&mask);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setFont(font);
            p.setPen(QColor::fromRgba(shadow.color));
            drawRun(p, inside, text, tabular);
        }
        BlurCache::blur(mask, sigma * dpr);
        mask.setDevicePixelRatio(dpr);
        return BlurCache::Blurred{mask, QPointF()};
    });
    painter.drawImage(topLeft, blurred.image);
}

} // namespace

double TextPainter::width(const TextStyle &style, const QString &text)
{
    const QFont font = style.font();
    if (style.usesTabularFigures())
        return TabularDigits::advance(font, text);
    return QFontMetricsF(font).horizontalAdvance(text);
}

QSizeF TextPainter::size(const TextStyle &style, const QString &text)
{
    return {width(style, text), style.lineHeight()};
}

void TextPainter::draw(QPainter &painter, const QRectF &box, Qt::Alignment alignment, const QString &text,
                       const TextStyle &style)
{
    const QFont font = style.font();
    const QFontMetricsF metrics(font, painter.device());
    const double lineBox = style.lineHeight();
    const double textWidth =
        style.usesTabularFigures() ? TabularDigits::advance(font, text) : metrics.horizontalAdvance(text);

    double x = box.left();
    if (alignment & Qt::AlignRight)
        x = box.right() - textWidth;
    else if (alignment & Qt::AlignHCenter)
        x = box.left() + (box.width() - textWidth) / 2;

    double top = box.top();
    if (alignment & Qt::AlignBottom)
        top = box.bottom() - lineBox;
    else if (alignment & Qt::AlignVCenter)
        top = box.top() + (box.height() - lineBox) / 2;

    // The glyphs sit centred in the line box; extra leading is shared above and below.
    const double glyphHeight = metrics.ascent() + metrics.descent();
    const double baseline = top + (lineBox - glyphHeight) / 2 + metrics.ascent();
    drawAtBaseline(painter, QPointF(x, baseline), text, style);
}

void TextPainter::drawAtBaseline(QPainter &painter, QPointF baseline, const QString &text,
                                 const TextStyle &style)
{
    if (text.isEmpty())
        return;
    const QFont font = style.font();
    const bool tabular = style.usesTabularFigures();
    painter.save();
    if (style.shadows) {
        for (const TextShadow &shadow : *style.shadows)
            drawShadow(painter, baseline, text, font, tabular, shadow);
    }
    painter.setFont(font);
    if (style.color)
        painter.setPen(QColor::fromRgba(*style.color));
    drawRun(painter, baseline, text, tabular);
    painter.restore();
}

} // namespace kestrevan
