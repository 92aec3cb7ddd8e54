/*
 * Draws a score as a ring with the number in its middle and a caption underneath. The score is
 * turned into a fraction and a tone colour, which rebuildRing stores in m_ring; paintEvent then
 * renders that ring into a pixmap and reuses it until the ring or the pixel size changes. A null
 * m_ringCache is the signal that the ring must be drawn again. The texts are not cached and are
 * drawn on each paint.
 */
#include "presentation/widgets/pga_v3/proof/pga_v3_radial_phase_score.h"

#include "core/theme/ds_type.h"
#include "core/theme/pga_v3_text_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestrevan {

void DebriefRadialPainter::paint(QPainter &painter, const QRectF &square) const
{
    const double stroke = zoomed(kStroke);
    // The pen is centred on the circle, so the radius is cut by half a stroke to keep the ring
    // inside the square: side 112 and stroke 9 give 51.5, with the outer edge at 56.
    const double radius = (square.width() - stroke) / 2;
    const QRectF circle(square.center() - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgba(pgaDebriefStyle().ringTrack), stroke));
    painter.drawEllipse(circle);
    if (!drawsArc())
        return;
    QPen arc(QColor::fromRgba(m_color), stroke);
    arc.setCapStyle(Qt::RoundCap);
    // The negative span below makes the arc run clockwise; a fraction of 0.75 becomes -4320
    // sixteenths, three quarters of the full 5760.
    painter.setPen(arc);
    // Qt counts angles anticlockwise from three o'clock in 1/16 degree.
    painter.drawArc(circle, 90 * 16, -int(std::lround(m_fraction * 360 * 16)));
}

PgaV3RadialPhaseScore::PgaV3RadialPhaseScore(double score, double size, QWidget *parent)
    : QWidget(parent), m_score(score), m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    rebuildRing();
}

PgaDebriefTone PgaV3RadialPhaseScore::toneFor(double score)
{
    // Compares the exact score, not the rounded text: 6.96 is caution although it is shown as 7.0.
    if (score >= 7)
        return PgaDebriefTone::good;
    return score >= 5 ? PgaDebriefTone::caution : PgaDebriefTone::bad;
}

// Scores outside 0 to 10 are held at an empty or a full ring: 12 gives 1 and -1 gives 0.
double PgaV3RadialPhaseScore::fractionFor(double score) { return std::clamp(score / 10, 0.0, 1.0); }

void PgaV3RadialPhaseScore::setScore(double score)
{
    m_score = score;
    rebuildRing();
    // Needed even when the ring is kept: going from 12 to 13 leaves fraction and colour alone but
    // changes the number.
    update();
}

void PgaV3RadialPhaseScore::rebuildRing()
{
    const DebriefRadialPainter next(fractionFor(m_score), pgaDebriefStyle().toneColor(toneFor(m_score)));
    // A null cache never returns early, so the constructor's call replaces the placeholder ring
    // that m_ring starts with.
    if (!m_ringCache.isNull() && !next.shouldRepaint(m_ring))
        return;
    m_ring = next;
    m_ringCache = QPixmap();
}

QSize PgaV3RadialPhaseScore::sizeHint() const
{
    const double labelHeight = PgaV3TextStyles::label().lineHeight();
    return {zoomedPx(m_size), zoomedPx(m_size + kLabelGap) + int(std::ceil(labelHeight))};
}

void PgaV3RadialPhaseScore::paintEvent(QPaintEvent *)
{
    const double side = zoomed(m_size);
    const qreal dpr = devicePixelRatioF();
    // The pixmap's width is in device pixels, so a change of zoom or screen scale shows up here:
    // side 112 at a ratio of 1.5 needs 168.
    if (m_ringCache.isNull() || m_ringCache.width() != int(std::ceil(side * dpr))) {
        m_ringCache = QPixmap(QSize(int(std::ceil(side * dpr)), int(std::ceil(side * dpr))));
        // Set before painting, so the ring can be drawn in the same logical units as the widget.
        m_ringCache.setDevicePixelRatio(dpr);
        m_ringCache.fill(Qt::transparent);
        QPainter ringPainter(&m_ringCache);
        m_ring.paint(ringPainter, QRectF(0, 0, side, side));
        ++m_ringPaints;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(QPointF(0, 0), m_ringCache);

    const TextStyle number = PgaV3TextStyles::numberXl(m_ring.color());
    const TextStyle outOf = DsType::small().withTabularFigures();
    const double gap = zoomed(4);
    const QSizeF numberSize = TextPainter::size(number, scoreText());
    const QSizeF outOfSize = TextPainter::size(outOf, kOutOf);
    // Centres number, gap and "/ 10" as one stack: heights 30, 4 and 14 in a side of 112 start at
    // 32.
    const double top = (side - numberSize.height() - gap - outOfSize.height()) / 2;
    TextPainter::draw(painter, QRectF(0, top, side, numberSize.height()), Qt::AlignHCenter | Qt::AlignTop, scoreText(),
                      number);
    TextPainter::draw(painter, QRectF(0, top + numberSize.height() + gap, side, outOfSize.height()),
                      Qt::AlignHCenter | Qt::AlignTop, kOutOf, outOf);
    const TextStyle label = PgaV3TextStyles::label();
    TextPainter::draw(painter, QRectF(0, side + zoomed(kLabelGap), side, label.lineHeight()),
                      Qt::AlignHCenter | Qt::AlignTop, kLabel, label);
}

} // namespace kestrevan
