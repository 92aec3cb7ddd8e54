/*
 * Paints a horizontal bar with a partial fill and keeps one child widget for each tick fraction.
 * The options are the single source: painting reads them directly, while the ticks are rebuilt
 * whenever they change and moved again on each resize. Tick widgets and fractions are matched by
 * index, so the new options must be stored before the ticks are rebuilt.
 */
#include "presentation/widgets/custom/perf_meter.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

// One tick: a plain mark in its colour.
class PerfMeterTick : public QWidget {
public:
    PerfMeterTick(QRgb color, QWidget *parent) : QWidget(parent), m_color(color)
    {
        setObjectName(QStringLiteral("perf-meter-tick"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(m_color));
    }

private:
    QRgb m_color;
};

// NaN is caught first because std::clamp would pass it through, and it would then reach the fill
// width and the rounding of tick positions.
double perfMeterClamped(double fraction)
{
    return std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
}

} // namespace

PerfMeter::PerfMeter(PerfMeterOptions options, QWidget *parent) : QWidget(parent), m_options(std::move(options))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    rebuildTicks();
}

void PerfMeter::setOptions(PerfMeterOptions options)
{
    // The size hint depends only on the bar height and on whether there are ticks, so other
    // changes need just a repaint.
    const bool resized = options.height != m_options.height || options.ticks.isEmpty() != m_options.ticks.isEmpty();
    m_options = std::move(options);
    rebuildTicks();
    if (resized)
        updateGeometry();
    update();
}

double PerfMeter::fillFraction() const
{
    return perfMeterClamped(m_options.value);
}

QRectF PerfMeter::fillRect() const
{
    return {0, 0, width() * fillFraction(), m_options.height};
}

QSize PerfMeter::sizeHint() const
{
    const double strip = m_options.ticks.isEmpty() ? 0 : kTickStrip;
    return {0, int(std::ceil(m_options.height + strip))};
}

QSize PerfMeter::minimumSizeHint() const
{
    return sizeHint();
}

void PerfMeter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath bar;
    bar.addRoundedRect(QRectF(0, 0, width(), m_options.height), kRadius, kRadius);
    // The clip rounds the fill's outer corners along with the track's; the right edge of a partial
    // fill stays straight.
    painter.setClipPath(bar);
    painter.fillRect(QRectF(0, 0, width(), m_options.height), QColor::fromRgba(perfSkinStyle().track));
    painter.fillRect(fillRect(), QColor::fromRgba(m_options.color));
}

void PerfMeter::resizeEvent(QResizeEvent *)
{
    placeTicks();
}

void PerfMeter::rebuildTicks()
{
    qDeleteAll(m_ticks);
    m_ticks.clear();
    for (qsizetype i = 0; i < m_options.ticks.size(); ++i) {
        auto *tick = new PerfMeterTick(m_options.tickColor, this);
        // A child added to a parent that is already visible stays hidden until it is shown.
        tick->show();
        m_ticks.append(tick);
    }
    placeTicks();
}

void PerfMeter::placeTicks()
{
    // Centred at the fraction of the width, kept whole inside it: an end for a fraction outside 0 … 1.
    const double top = m_options.height;
    // With a bar of 4 and a tick of 2 the top is 4 + (2 - 2) / 2 = 4, directly below the bar.
    const double tickTop = top + (kTickStrip - m_options.tickHeight) / 2;
    for (qsizetype i = 0; i < m_ticks.size(); ++i) {
        // Scaled by the width less the tick's own pixel: in 101 px, 0.25 lands at 25 and 1 at 100,
        // the last column.
        const double left = std::max(0, width() - 1) * perfMeterClamped(m_options.ticks[i]);
        m_ticks[i]->setGeometry(int(std::lround(left)), int(std::lround(tickTop)), 1,
                                int(std::lround(m_options.tickHeight)));
    }
}

} // namespace kestrevan
