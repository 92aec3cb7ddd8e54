/*
 * Builds the headings of the scorecard: a text with an optional info icon behind it, and an
 * upper-cased sub-heading with space around it. The label reserves the icon's space first and
 * wraps its text in the rest, using one width rule for both measuring and placing.
 */
#include "presentation/widgets/pga_v3/scorecard/sc_headings.h"

#include "core/theme/sc_scorecard_style.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_atoms.h"
#include "presentation/widgets/pga_v3/scorecard/sc_info_tip.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace kestrevan {

// --- ScLabelWithTip ------------------------------------------------------------------------

ScLabelWithTip::ScLabelWithTip(DisplayText *text, const std::optional<QString> &tooltip, QWidget *parent)
    : QWidget(parent), m_text(text)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_text->setParent(this);
    // m_tip stays null without a message, and each later use tests it, so such a label reserves no
    // space for an icon.
    if (tooltip && !tooltip->isEmpty())
        m_tip = new ScInfoTip(*tooltip, this);
}

int ScLabelWithTip::tipSpace() const
{
    return m_tip ? zoomedPx(kTipGap) + m_tip->sizeHint().width() : 0;
}

int ScLabelWithTip::naturalTextWidth() const
{
    return m_text->sizeHint().width();
}

int ScLabelWithTip::textWidthFor(int width) const
{
    // The text never gets more than it needs, so the icon follows it closely. With a natural width
    // of 120 and 20 for the tip, a row of 100 gives the text 80, and a row of 300 gives it 120.
    return std::clamp(naturalTextWidth(), 0, std::max(0, width - tipSpace()));
}

QSize ScLabelWithTip::sizeHint() const
{
    const int width = naturalTextWidth() + tipSpace();
    return {width, heightForWidth(width)};
}

QSize ScLabelWithTip::minimumSizeHint() const
{
    return {tipSpace(), m_tip ? m_tip->sizeHint().height() : 0};
}

int ScLabelWithTip::heightForWidth(int width) const
{
    // Measured at 1 or more, since the icon's space can use up a narrow row entirely.
    const int text = m_text->heightForWidth(std::max(1, textWidthFor(width)));
    return std::max(text, m_tip ? m_tip->sizeHint().height() : 0);
}

void ScLabelWithTip::resizeEvent(QResizeEvent *)
{
    const int textWidth = textWidthFor(width());
    const int textHeight = m_text->heightForWidth(std::max(1, textWidth));
    const int line = static_cast<int>(std::ceil(m_text->style().lineHeight()));
    // The taller of one text line and the icon. With a line of 16 and an icon of 14 the text
    // starts at 0 and the icon at 1; further wrapped lines do not move the icon.
    const int firstLine = std::max(line, m_tip ? m_tip->sizeHint().height() : 0);
    // A one-line text and the tip are centred on each other.
    m_text->setGeometry(0, std::max(0, (firstLine - line) / 2), textWidth, textHeight);
    if (m_tip) {
        const QSize tip = m_tip->sizeHint();
        m_tip->setGeometry(textWidth + zoomedPx(kTipGap), (firstLine - tip.height()) / 2, tip.width(),
                           tip.height());
    }
}

double scBaselineIn(const TextStyle &style)
{
    const QFontMetricsF metrics(style.font());
    // Centres the glyphs in the line box, then goes down by the ascent: line height 20, ascent 12
    // and descent 4 give 2 + 12 = 14.
    return (style.lineHeight() - metrics.ascent() - metrics.descent()) / 2 + metrics.ascent();
}

ScLabelWithTip *scTitleRow(const QString &title, const std::optional<QString> &tooltip, QWidget *parent)
{
    return new ScLabelWithTip(new PgaV3Label(title), tooltip, parent);
}

// --- ScSubhead -----------------------------------------------------------------------------

ScSubhead::ScSubhead(const QString &text, QWidget *parent)
    : QWidget(parent),
      m_text(new DisplayText(text.toUpper(), &ScScorecardStyle::subhead, Qt::AlignLeft, 1, this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ScSubhead::sizeHint() const
{
    const QSize text = m_text->sizeHint();
    return {text.width(), zoomedPx(kAbove) + text.height() + zoomedPx(kBelow)};
}

QSize ScSubhead::minimumSizeHint() const
{
    // The width may shrink to nothing, but the height with its spacing is kept.
    return {0, sizeHint().height()};
}

void ScSubhead::resizeEvent(QResizeEvent *)
{
    m_text->setGeometry(0, zoomedPx(kAbove), width(), m_text->sizeHint().height());
}

} // namespace kestrevan
