/*
 * Draws a single line of text, scaling its font down when the widget is too narrow. The style
 * function is called anew for every measurement and paint, so the widget holds no resolved style.
 * `sizeHint` reports the unscaled size, while the minimum width of 0 lets a layout squeeze the
 * widget and leave the rest to `fit`.
 */
#include "presentation/widgets/pga_v3/debrief/debrief_fit_text.h"

#include "core/theme/text_painter.h"

#include <QPainter>

#include <cmath>

namespace kestrevan {

DebriefFitText::DebriefFitText(const QString &text, StyleFn style, Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent), m_text(text), m_style(std::move(style)), m_alignment(alignment)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void DebriefFitText::setStyleFn(StyleFn style)
{
    m_style = std::move(style);
    update();
}

TextStyle DebriefFitText::fittedStyle(int width) const { return fit(m_style(), m_text, width); }

TextStyle DebriefFitText::fit(const TextStyle &style, const QString &text, double width)
{
    const double natural = TextPainter::width(style, text);
    // Text without width would divide by zero below, and a style without a size has nothing to
    // scale.
    if (natural <= width || natural <= 0 || !style.size)
        return style;
    // Text 200 wide in 150 scales by 0.75: size 20 becomes 15, and a line height of 1.2 becomes
    // 1.6, so the box stays 24 tall. The 0.1 floor keeps the size above zero at tiny widths.
    TextStyle fitted = style.withSize(*style.size * std::max(0.1, width / natural));
    // Keep the full line box so the row does not jump.
    fitted.height = style.height ? std::optional<double>(*style.height * *style.size / *fitted.size) : std::nullopt;
    return fitted;
}

QSize DebriefFitText::sizeHint() const
{
    const TextStyle style = m_style();
    return {int(std::ceil(TextPainter::width(style, m_text))), int(std::ceil(style.lineHeight()))};
}

QSize DebriefFitText::minimumSizeHint() const { return {0, sizeHint().height()}; }

void DebriefFitText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    TextPainter::draw(painter, rect(), m_alignment | Qt::AlignVCenter, m_text, fittedStyle(width()));
}

} // namespace kestrevan
