/*
 * Sizes and paints a label in a rounded box. The constructor settles the fill, border width and
 * radius once from the options and the badge theme, and they stay at zoom 1 until a size or a
 * paint asks for them. The size hint and the label rectangle add up padding and border in the same
 * way, so a change to one needs the same change in the other.
 */
#include "presentation/widgets/custom/custom_badge.h"

#include "core/theme/app_theme.h"
#include "core/theme/ui_scale.h"
#include "core/theme/text_painter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kestrevan {

CustomBadge::CustomBadge(CustomBadgeOptions options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    const AppBadgeTheme &theme = AppTheme::darkTheme()->badgeWidget();
    m_fill = resolveFill(m_options, theme);
    m_borderWidth = m_options.borderWidth.value_or(theme.borderWidth);
    m_borderRadius = m_options.borderRadius.value_or(theme.borderRadius);
    // Fixed both ways, so layouts keep the badge at its size hint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_options.text);
}

CustomBadge::Fill CustomBadge::resolveFill(const CustomBadgeOptions &options, const AppBadgeTheme &theme)
{
    if (options.gradient)
        return {options.gradient, std::nullopt};
    if (options.backgroundColor)
        return {std::nullopt, options.backgroundColor};
    return {theme.gradient, std::nullopt};
}

QSize CustomBadge::sizeHint() const
{
    // The border claims its width inside the box, around the padding.
    const QSizeF text = TextPainter::size(m_options.textStyle, m_options.text);
    // With padding 8 and border 1 at zoom 1, the text gains 2 × 9 = 18 px. Rounding up below keeps
    // a fractional text width from being cut.
    const double w = text.width() + 2 * zoomed(m_options.paddingHorizontal + m_borderWidth);
    const double h = text.height() + 2 * zoomed(m_options.paddingVertical + m_borderWidth);
    return QSize(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)));
}

QRectF CustomBadge::labelRect() const
{
    const double dx = zoomed(m_options.paddingHorizontal + m_borderWidth);
    const double dy = zoomed(m_options.paddingVertical + m_borderWidth);
    // The drop moves the rectangle without resizing it, so the size hint does not count it.
    return QRectF(rect()).adjusted(dx, dy, -dx, -dy).translated(0, zoomed(kLabelDrop));
}

void CustomBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();

    const double borderRadius = zoomed(m_borderRadius);
    const double borderWidth = zoomed(m_borderWidth);
    QPainterPath outline;
    outline.addRoundedRect(box, borderRadius, borderRadius);
    if (m_fill.gradient)
        painter.fillPath(outline, QBrush(m_fill.gradient->toGradient(box)));
    else if (m_fill.color)
        painter.fillPath(outline, QColor::fromRgba(*m_fill.color));

    // Qt draws a pen of width 0 as a one-pixel line, so a badge without a border must skip this.
    if (borderWidth > 0) {
        // A pen is centred on its path: with radius 6 and width 2 the path runs 1 px inside with
        // radius 5, and the outer edge of the line meets the box.
        const double half = borderWidth / 2;
        const QRectF stroke = box.adjusted(half, half, -half, -half);
        const double radius = std::max(0.0, borderRadius - half);
        painter.setPen(QPen(QColor::fromRgba(m_options.borderColor), borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(stroke, radius, radius);
    }

    // The colour for a label whose style sets none.
    painter.setPen(palette().color(QPalette::WindowText));
    TextPainter::draw(painter, labelRect(), Qt::AlignCenter, m_options.text, m_options.textStyle);
}

} // namespace kestrevan
