/*
 * Provides two small marks for a verdict: an outlined label and a horizontal meter. The label
 * looks up its colour from the verdict's tone whenever it is measured or painted, while the meter
 * keeps the colour and percentage given to it at construction. Both take a fixed height from
 * scaled constants or text, and the meter stretches sideways.
 */
#include "presentation/widgets/pga_v3/scorecard/sc_verdict_marks.h"

#include "core/theme/sc_scorecard_style.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_box_paint.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrevan {

// --- ScVerdictPill -------------------------------------------------------------------------

ScVerdictPill::ScVerdictPill(const ScVerdict &verdict, QWidget *parent)
    : QWidget(parent), m_verdict(verdict), m_text(verdict.label.toUpper())
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Keeps the label's original casing for assistive tools; the upper-cased text is for drawing.
    setAccessibleName(verdict.label);
}

QRgb ScVerdictPill::color() const
{
    return scScorecardStyle().verdictColor(m_verdict.tone);
}

// Measures the upper-cased text, which is what gets painted. At face value a text of 40.3 by 12
// gives 53 by 16.
QSize ScVerdictPill::sizeHint() const
{
    const QSizeF text = TextPainter::size(ScScorecardStyle::verdictPill(color()), m_text);
    return {static_cast<int>(std::ceil(text.width() + 2 * zoomed(kPadX))),
            static_cast<int>(std::ceil(text.height() + 2 * zoomed(kPadY)))};
}

void ScVerdictPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintPgaV3Box(painter, rect(), tokens::clear, color(), scScorecardStyle().radius);
    painter.setRenderHint(QPainter::Antialiasing);
    TextPainter::draw(painter, rect(), Qt::AlignCenter, m_text, ScScorecardStyle::verdictPill(color()));
}

// --- ScVerdictBar --------------------------------------------------------------------------

ScVerdictBar::ScVerdictBar(double percent, QRgb color, QWidget *parent)
    : QWidget(parent), m_percent(percent), m_color(color)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QRectF ScVerdictBar::fillRect() const
{
    // NaN is tested first because std::clamp would pass it through. A percentage of 150 fills the
    // whole bar, and 62.5 on a bar 200 wide fills 125.
    const double fraction = std::isnan(m_percent) ? 0 : std::clamp(m_percent, 0.0, 100.0) / 100;
    return {0, 0, width() * fraction, double(height())};
}

QSize ScVerdictBar::sizeHint() const
{
    return {zoomedPx(60), zoomedPx(kHeight)};
}

// Zero width lets the meter shrink with its row while the height is kept.
QSize ScVerdictBar::minimumSizeHint() const
{
    return {0, zoomedPx(kHeight)};
}

void ScVerdictBar::paintEvent(QPaintEvent *)
{
    const ScScorecardStyle &st = scScorecardStyle();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double radius = zoomed(st.radius);
    painter.setBrush(QColor::fromRgba(st.track));
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    // Drawn after the track so that it covers it, and skipped when there is nothing to fill.
    const QRectF fill = fillRect();
    if (fill.width() > 0) {
        painter.setBrush(QColor::fromRgba(m_color));
        painter.drawRoundedRect(fill, radius, radius);
    }
}

} // namespace kestrevan
