#include "core/theme/text_painter.h"

#include "core/theme/tabular_digits.h"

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

// One pass of a box blur over the alpha channel, horizontally or vertically.
void boxBlurAlpha(QImage &image, int radius, bool horizontal)
{
    if (radius < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    std::vector<int> alpha(static_cast<size_t>(length));
    for (int line = 0; line < lines; ++line) {
        const auto pixel = [&](int i) -> QRgb & {
            const int x = horizontal ? i : line;
            const int y = horizontal ? line : i;
            return reinterpret_cast<QRgb *>(image.scanLine(y))[x];
        };
        for (int i = 0; i < length; ++i)
            alpha[static_cast<size_t>(i)] = qAlpha(pixel(i));
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? alpha[static_cast<size_t>(i)] : 0;
        const int window = 2 * radius + 1;
        for (int i = 0; i < length; ++i) {
            const int a = sum / window;
            pixel(i) = qRgba(0, 0, 0, a);
            const int out = i - radius;
            const int in = i + radius + 1;
            if (out >= 0)
                sum -= alpha[static_cast<size_t>(out)];
            if (in < length)
                sum += alpha[static_cast<size_t>(in)];
        }
    }
}

// A blurred copy of the text in the shadow's colour: three box blurs approximate a Gaussian whose
// sigma follows the blur radius as CSS and the design tools define it (sigma ≈ radius × 0.577 + 0.5).
void drawShadow(QPainter &painter, QPointF baseline, const QString &text, const QFont &font, bool tabular,
                const TextShadow &shadow)
{
    const QFontMetricsF metrics(font, painter.device());
    const double sigma = shadow.blurRadius > 0 ? shadow.blurRadius * 0.57735 + 0.5 : 0;
    const int margin = static_cast<int>(std::ceil(sigma * 3));
    const double advance = tabular ? TabularDigits::advance(font, text) : metrics.horizontalAdvance(text);
    const QRectF glyphs(baseline.x(), baseline.y() - metrics.ascent(), advance, metrics.height());
    const QRectF area = glyphs.adjusted(-margin, -margin, margin, margin).translated(shadow.offset);
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;

    QImage mask((area.size() * dpr).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(dpr);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font);
        p.setPen(Qt::black);
        drawRun(p, baseline + shadow.offset - area.topLeft(), text, tabular);
    }
    if (sigma > 0) {
        // Three passes of width w give a Gaussian of sigma² = 3 (w² − 1) / 12.
        const int radius = std::max(
            1, static_cast<int>(std::lround((std::sqrt(4 * sigma * dpr * sigma * dpr + 1) - 1) / 2)));
        for (int pass = 0; pass < 3; ++pass) {
            boxBlurAlpha(mask, radius, true);
            boxBlurAlpha(mask, radius, false);
        }
    }
    {
        QPainter p(&mask);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(QPointF(0, 0), area.size()), QColor::fromRgba(shadow.color));
    }
    painter.drawImage(area.topLeft(), mask);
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
