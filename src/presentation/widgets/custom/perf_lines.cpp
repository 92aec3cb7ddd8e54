/*
 * Two thin decorative widgets that fix their thickness in the constructor, leave their length to
 * the layout and fill their whole rectangle when painted.
 */
#include "presentation/widgets/custom/perf_lines.h"

#include <QPainter>

namespace kestrevan {

PerfHairline::PerfHairline(bool vertical, QWidget *parent) : QWidget(parent), m_vertical(vertical)
{
    if (m_vertical) {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    } else {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

void PerfHairline::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(perfSkinStyle().hairline));
}

PerfEdgeBar::PerfEdgeBar(PerfTone tone, QWidget *parent) : QWidget(parent), m_tone(tone)
{
    setFixedWidth(kWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void PerfEdgeBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(perfToneColor(m_tone)));
    // Qt limits a corner radius to half the side, so across the 2 px width the radius of 2 acts as
    // 1.
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}

} // namespace kestrevan
