/*
 * Draws a short label in a rounded outline, sized to fit its text. Measuring and painting both go
 * through displayText and textStyle, so the hint matches what is drawn, and a zoom change triggers
 * both a new layout and a repaint.
 */
#include "presentation/widgets/custom/perf_tag.h"

#include "core/theme/perf_type.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"

#include <QPainter>

#include <cmath>

namespace kestrevan {

PerfTag::PerfTag(const QString &label, bool numeric, PerfTone tone, QWidget *parent)
    : PerfTag(label, numeric, tone, kPaddingHorizontal, std::nullopt, parent)
{
}

PerfTag::PerfTag(const QString &label, bool numeric, PerfTone tone, double paddingHorizontal,
                 std::optional<QRgb> fill, QWidget *parent)
    : QWidget(parent), m_label(label), m_numeric(numeric), m_tone(tone), m_paddingHorizontal(paddingHorizontal),
      m_fill(fill)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(displayText());
    UiScale::follow(this, [this] {
        updateGeometry();
        update();
    });
}

QString PerfTag::displayText() const
{
    return m_numeric ? m_label : m_label.toUpper();
}

TextStyle PerfTag::textStyle() const
{
    return (m_numeric ? PerfType::tagNumber() : PerfType::tag()).withColor(perfToneText(m_tone));
}

QSize PerfTag::sizeHint() const
{
    const QSizeF text = TextPainter::size(textStyle(), displayText());
    // Rounded up so the text is not cut: 20.3 px of text with 4 px on each side at zoom 1 gives
    // 28.3, hence 29.
    return {static_cast<int>(std::ceil(text.width() + 2 * zoomed(m_paddingHorizontal))),
            static_cast<int>(std::ceil(text.height() + 2 * zoomed(kPaddingVertical)))};
}

void PerfTag::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1 px pen is centred on its path, so the half-pixel inset keeps the border on whole pixels
    // and inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor::fromRgba(perfToneColor(m_tone)), 1));
    painter.setBrush(m_fill ? QBrush(QColor::fromRgba(*m_fill)) : QBrush(Qt::NoBrush));
    painter.drawRoundedRect(box, zoomed(kRadius), zoomed(kRadius));
    TextPainter::draw(painter, rect(), Qt::AlignCenter, displayText(), textStyle());
}

} // namespace kestrevan
