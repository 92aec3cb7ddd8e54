/*
 * Draws a small info icon and shows its message in a tooltip card after the pointer has rested on
 * it. Entering starts a single-shot timer, whose timeout wraps the message, fills the card and
 * places it within the window. Leaving or hiding the icon stops the timer and hides the card,
 * which is kept for the next hover.
 */
#include "presentation/widgets/pga_v3/scorecard/sc_info_tip.h"

#include "core/theme/sc_scorecard_style.h"
#include "core/theme/ui_scale.h"
#include "core/utils/timer.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/pga_v3/tip/pga_v3_tip_card.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace kestrevan {

ScInfoTip::ScInfoTip(const QString &message, QWidget *parent)
    : QWidget(parent), m_message(message), m_delay(new Timer(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleDescription(message);
    m_delay->setSingleShot(true);
    connect(m_delay, &Timer::timeout, this, &ScInfoTip::showTooltip);
}

ScInfoTip::~ScInfoTip()
{
    // Deleting null does nothing, so an icon that never showed its tooltip needs no test.
    delete m_tooltip.data();
}

std::chrono::milliseconds ScInfoTip::hoverDelay() const
{
    return std::chrono::milliseconds(style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, this));
}

QSize ScInfoTip::sizeHint() const
{
    const int side = zoomedPx(kSize);
    return {side, side};
}

QStringList ScInfoTip::tipLines(double maxWidth) const
{
    // The wrapping of the display texts, paragraph by paragraph.
    const int width = std::max(1, static_cast<int>(std::floor(maxWidth)));
    QStringList lines;
    for (const QString &paragraph : m_message.split(QLatin1Char('\n'))) {
        const DisplayText measure(paragraph, &ScScorecardStyle::tipText);
        const QStringList wrapped = measure.linesFor(width);
        // An empty paragraph is kept as a blank line, so "a\n\nb" gives three lines.
        lines += wrapped.isEmpty() ? QStringList{QString()} : wrapped;
    }
    return lines;
}

PgaV3TipCard *ScInfoTip::tooltip() const
{
    // Null while the card exists but is hidden, so enterEvent() can start the delay again.
    return m_tooltip && m_tooltip->isVisible() ? m_tooltip.data() : nullptr;
}

void ScInfoTip::paintEvent(QPaintEvent *)
{
    const ScScorecardStyle &st = scScorecardStyle();
    const double w = width();
    const double h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = QColor::fromRgba(st.infoIcon);

    painter.setOpacity(0.7);
    painter.setPen(QPen(color, 1));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel inside the edge, so the 1 px outline is not cut off: a width of 14 gives a
    // radius of 6.5.
    const double r = w / 2 - 0.5;
    painter.drawEllipse(QPointF(w / 2, h / 2), r, r);

    painter.setOpacity(0.85);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QPointF(w / 2, 0.31 * h), 0.7, 0.7);
    const QRectF stem(w / 2 - 0.6, 0.45 * h, 1.2, 0.32 * h);
    painter.drawRoundedRect(stem, std::min(2.0, stem.width() / 2), std::min(2.0, stem.width() / 2));
}

void ScInfoTip::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (m_message.isEmpty() || tooltip())
        return;
    m_delay->setInterval(hoverDelay());
    m_delay->start();
}

void ScInfoTip::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    hideTooltip();
}

void ScInfoTip::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    hideTooltip();
}

void ScInfoTip::showTooltip()
{
    const ScScorecardStyle &st = scScorecardStyle();
    if (!m_tooltip)
        m_tooltip = new PgaV3TipCard(this, st.tip);
    const QWidget *host = window();
    // The icon's corner in window coordinates. `left` and `top` below are relative to the icon, so
    // the window's limits are shifted by this origin.
    const QPoint origin = mapTo(host, QPoint(0, 0));
    const double gap = zoomed(kTipGap);
    const QMarginsF pad = zoomed(st.tip.padding);
    // As wide as the message needs, up to the window's width.
    const double room = std::max(1.0, host->width() - 2 * gap - pad.left() - pad.right());
    const double textWidth = std::min(zoomed(kTipMaxTextWidth), room);
    const TextStyle text = ScScorecardStyle::tipText();
    QList<PgaV3TipCard::Row> rows;
    for (const QString &line : tipLines(textWidth))
        rows.append({line, text, std::nullopt, 0});
    m_tooltip->setRows(rows);
    const QSize size = m_tooltip->sizeFor();

    // Centred over the icon and kept inside the window; below the icon when there is no room above.
    const double minLeft = gap - origin.x();
    // Raised to minLeft when the card is too wide for the window, since std::clamp needs its lower
    // bound not to exceed the upper; the card then starts at the left gap.
    const double maxLeft = std::max(minLeft, host->width() - gap - origin.x() - double(size.width()));
    // With the icon at x 10, 14 wide, a gap of 6 and a card of 200, centring gives -93 and the
    // limit -4, so the card starts at x 6 in the window.
    const double left = std::clamp((width() - size.width()) / 2.0, minLeft, maxLeft);
    double top = -gap - size.height();
    if (origin.y() + top < 0)
        top = height() + gap;
    m_tooltip->showOver(QRectF(QPointF(left, top), QSizeF(size)));
}

void ScInfoTip::hideTooltip()
{
    // Stops a pending delay too, so a pointer that only passes over the icon does not open the
    // card after it has left.
    m_delay->stop();
    if (m_tooltip)
        m_tooltip->hide();
}

} // namespace kestrevan
