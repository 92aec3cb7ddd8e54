/*
 * Shows a short label inside a rounded border whose size follows the text. setContent changes
 * label and colour together, renews the accessible name and asks for a new layout and a repaint.
 */
#include "presentation/screens/performance_monitor/kit/perf_chip.h"

#include "core/theme/perf_monitor_styles.h"
#include "core/theme/text_painter.h"

#include <QPainter>

#include <cmath>

namespace kestrevan::perf_monitor {

PerfChip::PerfChip(QString label, QRgb color, QWidget *parent) : QWidget(parent), m_label(std::move(label)), m_color(color)
{
    setAccessibleName(m_label);
}

void PerfChip::setContent(const QString &label, QRgb color)
{
    if (label == m_label && color == m_color)
        return;
    m_label = label;
    m_color = color;
    setAccessibleName(label);
    updateGeometry();
    update();
}

QSize PerfChip::sizeHint() const
{
    const QSizeF text = TextPainter::size(kPerfHeader, m_label);
    // The extra 2 is the 1 px border on both sides: text 40.3 wide needs 40.3 + 12 + 2 = 54.3,
    // rounded up to 55 so it is not cut.
    return {int(std::ceil(text.width() + 2 * kPadX + 2)), int(std::ceil(text.height() + 2 * kPadY + 2))};
}

void PerfChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset centres the 1 px pen on whole pixels; on the bare edge half of it would
    // fall outside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor::fromRgba(m_color), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, 2, 2);
    TextPainter::draw(painter, QRectF(rect()).adjusted(kPadX + 1, 0, -kPadX - 1, 0), Qt::AlignCenter, m_label,
                      kPerfHeader);
}

} // namespace kestrevan::perf_monitor
