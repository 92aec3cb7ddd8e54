#include "presentation/widgets/custom/hotkey_chip_widget.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/theme/ui_scale.h"
#include "core/theme/text_painter.h"

#include <QPainter>

#include <cmath>

namespace kestrevan {

HotkeyChipWidget::HotkeyChipWidget(QStringList keys, QWidget *parent)
    : QWidget(parent), m_style(AppTheme::darkTheme()->kit.keyCap), m_keys(std::move(keys))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_keys.join(QLatin1Char(' ')));
}

void HotkeyChipWidget::setKeys(const QStringList &keys)
{
    if (keys == m_keys)
        return;
    m_keys = keys;
    setAccessibleName(m_keys.join(QLatin1Char(' ')));
    updateGeometry();
    update();
}

TextStyle HotkeyChipWidget::capStyle()
{
    return AppTextStyles::code();
}

QList<QRectF> HotkeyChipWidget::capRects() const
{
    QList<QRectF> rects;
    const TextStyle style = capStyle();
    const double height = style.lineHeight() + 2 * zoomed(kPaddingVertical + kBorderWidth);
    double x = 0;
    for (const QString &key : m_keys) {
        const double width = TextPainter::width(style, key) + 2 * zoomed(kPaddingHorizontal + kBorderWidth);
        rects.append(QRectF(x, 0, width, height));
        x += width;
    }
    return rects;
}

QSize HotkeyChipWidget::sizeHint() const
{
    const QList<QRectF> rects = capRects();
    if (rects.isEmpty())
        return {0, 0};
    return {static_cast<int>(std::ceil(rects.last().right())), static_cast<int>(std::ceil(rects.last().height()))};
}

void HotkeyChipWidget::paintEvent(QPaintEvent *)
{
    if (m_keys.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TextStyle style = capStyle();
    const QList<QRectF> rects = capRects();
    const double border = zoomed(kBorderWidth);
    const double radius = zoomed(kRadius) - border / 2;
    const double padH = zoomed(kPaddingHorizontal) + border;
    const double padV = zoomed(kPaddingVertical) + border;
    for (int i = 0; i < rects.size(); ++i) {
        const QRectF &cap = rects[i];
        const QRectF stroke = cap.adjusted(border / 2, border / 2, -border / 2, -border / 2);
        painter.setPen(QPen(QColor::fromRgba(m_style.border), border));
        painter.setBrush(QColor::fromRgba(m_style.fill));
        painter.drawRoundedRect(stroke, radius, radius);
        TextPainter::draw(painter, cap.adjusted(padH, padV, -padH, -padV), Qt::AlignCenter, m_keys[i], style);
    }
}

} // namespace kestrevan
