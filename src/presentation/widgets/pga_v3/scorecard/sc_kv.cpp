/*
 * Builds and paints a row with a label on the left, a number on the right and optional verdict
 * meter and caption beneath. The label and pill live in a wrapping group widget, while the number
 * and its suffix are drawn directly in paintEvent. The geometry comes from layoutFor, which
 * measures without moving anything: heightForWidth reports its height, place applies its
 * rectangles to the child widgets, and valueRect gives the painter its box. A new part therefore
 * has to be added there first, or the reported height and the drawing drift apart.
 */
#include "presentation/widgets/pga_v3/scorecard/sc_kv.h"

#include "core/scorecard/sc_caption.h"
#include "core/theme/pga_v3_text_styles.h"
#include "core/theme/sc_scorecard_style.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/common/wrap_layout.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/pga_v3/scorecard/sc_headings.h"
#include "presentation/widgets/pga_v3/scorecard/sc_verdict_marks.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

// Shared by measuring in valueWidth and drawing in paintEvent, so the room reserved for the suffix
// matches what is painted.
TextStyle scKvOutOfStyle()
{
    return PgaV3TextStyles::number({.color = scScorecardStyle().textMuted, .size = 11});
}

} // namespace

// The initialisers read m_input, since the parameter has been moved from by then; this relies on
// m_input being declared before the members that use it.
ScKv::ScKv(ScKvInput input, QWidget *parent)
    : QWidget(parent), m_input(std::move(input)), m_captionText(scCaption(m_input.scoreKey)),
      m_group(new QWidget(this)),
      m_label(new ScLabelWithTip(new DisplayText(m_input.label, &ScScorecardStyle::caption, Qt::AlignLeft, 0),
                                 m_input.tooltip))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Adding the label and pill to this layout places them under m_group, so they wrap as a unit,
    // whereas the bar and caption are direct children positioned by place.
    auto *wrap = new WrapLayout(kItemGap, kLineGap, m_group);
    wrap->setCenteredAcross(true);
    wrap->addWidget(m_label);
    if (m_input.verdict) {
        m_pill = new ScVerdictPill(*m_input.verdict);
        wrap->addWidget(m_pill);
        m_bar = new ScVerdictBar(m_input.verdict->percent, valueColor(), this);
    }
    if (!m_captionText.isEmpty())
        m_caption = new DisplayText(m_captionText, &ScScorecardStyle::caption, Qt::AlignLeft, 0, this);
    setAccessibleName(m_input.label + QStringLiteral(": ") + m_input.value);
    // A change of units can leave the widget's size as it was, in which case no resize event
    // follows, so the children are placed again here as well as asking the parent for a new
    // layout.
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        updateGeometry();
        place();
    });
}

QRgb ScKv::valueColor() const
{
    const ScScorecardStyle &st = scScorecardStyle();
    return m_input.verdict ? st.verdictColor(m_input.verdict->tone) : st.textPrimary;
}

ScInfoTip *ScKv::infoTip() const
{
    return m_label->infoTip();
}

// Rounds up after adding the suffix, so the integer casts in the callers lose nothing: 30.2 plus
// 14.5 gives 45.
double ScKv::valueWidth() const
{
    double width = TextPainter::width(PgaV3TextStyles::numberMd(valueColor()), m_input.value);
    if (m_input.outOf)
        width += TextPainter::width(scKvOutOfStyle(), kOutOfSeparator + *m_input.outOf);
    return std::ceil(width);
}

// Stacks the parts from the top. With the constants at face value, a group 20 high, a value 18
// high and a caption 14 high, the group starts at 7, the value at 8, the bar at 33 and the caption
// at 44, for a total height of 65.
ScKv::Layout ScKv::layoutFor(int width) const
{
    Layout out;
    const int pad = zoomedPx(kPadY);
    const double value = valueWidth();
    // The number keeps its full width and the label group takes the rest, down to zero in a narrow
    // row.
    const int groupWidth = std::max(0, width - static_cast<int>(value) - zoomedPx(kValueGap));
    const int groupHeight = m_group->layout()->heightForWidth(groupWidth);
    const double valueHeight = PgaV3TextStyles::numberMd().lineHeight();
    const int rowHeight = std::max(groupHeight, static_cast<int>(std::ceil(valueHeight)));
    out.group = QRect(0, pad + (rowHeight - groupHeight) / 2, groupWidth, groupHeight);
    out.value = QRectF(width - value, pad + (rowHeight - valueHeight) / 2, value, valueHeight);
    int y = pad + rowHeight;
    if (m_bar) {
        y += zoomedPx(kBarGap);
        out.bar = QRect(0, y, width, zoomedPx(ScVerdictBar::kHeight));
        // QRect::bottom() is the last row inside the rectangle, so the next free row is one
        // further down.
        y = out.bar.bottom() + 1;
    }
    if (m_caption) {
        y += zoomedPx(kCaptionGap);
        out.caption = QRect(0, y, width, m_caption->heightForWidth(std::max(1, width)));
        y = out.caption.bottom() + 1;
    }
    out.height = y + pad;
    return out;
}

QRectF ScKv::valueRect() const
{
    return layoutFor(width()).value;
}

QSize ScKv::sizeHint() const
{
    const int width =
        m_group->layout()->sizeHint().width() + zoomedPx(kValueGap) + static_cast<int>(valueWidth());
    return {width, heightForWidth(width)};
}

// Leaves exactly zero width for the label group; the number and its gap are the part that must
// fit.
QSize ScKv::minimumSizeHint() const
{
    const int width = zoomedPx(kValueGap) + static_cast<int>(valueWidth());
    return {width, heightForWidth(width)};
}

int ScKv::heightForWidth(int width) const
{
    return layoutFor(width).height;
}

void ScKv::resizeEvent(QResizeEvent *)
{
    place();
}

void ScKv::place()
{
    const Layout layout = layoutFor(width());
    m_group->setGeometry(layout.group);
    if (m_bar)
        m_bar->setGeometry(layout.bar);
    if (m_caption)
        m_caption->setGeometry(layout.caption);
}

void ScKv::paintEvent(QPaintEvent *)
{
    const QRectF box = valueRect();
    const TextStyle valueStyle = PgaV3TextStyles::numberMd(valueColor());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The value and its " / outOf" share one baseline.
    const QPointF baseline(box.left(), box.top() + (box.height() - valueStyle.lineHeight()) / 2 +
                                           scBaselineIn(valueStyle));
    TextPainter::drawAtBaseline(painter, baseline, m_input.value, valueStyle);
    if (m_input.outOf) {
        // Uses the unrounded width so the suffix follows the number directly; the fraction gained
        // by rounding up in valueWidth stays at the right edge.
        const double x = box.left() + TextPainter::width(valueStyle, m_input.value);
        TextPainter::drawAtBaseline(painter, QPointF(x, baseline.y()), kOutOfSeparator + *m_input.outOf,
                                    scKvOutOfStyle());
    }
}

} // namespace kestrevan
