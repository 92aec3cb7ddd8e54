/*
 * Shows a number against its benchmark, with a bar whose midpoint stands for the benchmark. The
 * card paints its own box and the empty track, while the texts, the fill and the mark are child
 * widgets lying on top. layoutFor works out the positions for a given width; place applies them
 * and derives the fill and mark from the track, and paintEvent asks for the same track again. The
 * input is fixed at construction, so later changes come from resizing or from a change of UI
 * units.
 */
#include "presentation/widgets/pga_v3/scorecard/sc_stat_card.h"

#include "core/theme/pga_v3_text_styles.h"
#include "core/theme/sc_scorecard_style.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_atoms.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_box_paint.h"
#include "presentation/widgets/pga_v3/scorecard/sc_headings.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

// Passed to DisplayText as a function rather than a finished style, as are the two lambdas in the
// constructor, which look up their colours when called.
TextStyle scStatValueStyle()
{
    return PgaV3TextStyles::numberLg({.color = scScorecardStyle().textPrimary});
}

TextStyle scStatSmallStyle(QRgb color)
{
    return PgaV3TextStyles::number({.color = color, .size = 11});
}

// `box` on whole pixels, each edge rounded on its own, so a half fill ends where the mark's middle is.
QRect scStatPixels(const QRectF &box)
{
    // An edge pair of 10.4 and 13.7 becomes 10 to 14, four pixels; rounding the width of 3.3 by
    // itself would give three and move the right edge.
    const int left = qRound(box.left());
    const int top = qRound(box.top());
    return {left, top, qRound(box.right()) - left, qRound(box.bottom()) - top};
}

// Rounds up so a fractional line height does not cut off the bottom of the text.
int scStatLine(const TextStyle &style)
{
    return static_cast<int>(std::ceil(style.lineHeight()));
}

} // namespace

// Initialisers read m_input because the parameter is already moved from, and deltaText() is called
// here too, so m_input has to stay the first declared member.
ScStatCard::ScStatCard(ScStatCardInput input, QWidget *parent)
    : QWidget(parent), m_input(std::move(input)),
      m_header(scTitleRow(m_input.displayName, m_input.tooltip, this)),
      m_value(new DisplayText(valueText(m_input.value), scStatValueStyle, Qt::AlignLeft, 1, this)),
      m_vs(new DisplayText(
          QStringLiteral("vs ") + valueText(m_input.benchmark),
          [] { return scStatSmallStyle(scScorecardStyle().textSecondary); }, Qt::AlignLeft, 1, this)),
      m_fill(new PgaV3ColorBlock(kFillName, scScorecardStyle().benchFillColor(m_input.tone),
                                 scScorecardStyle().radius, this)),
      m_mark(new PgaV3ColorBlock(QStringLiteral("sc-stat-mark"), scScorecardStyle().benchmarkMark, 0, this)),
      m_delta(new DisplayText(
          deltaText(),
          [tone = m_input.tone] { return scStatSmallStyle(scScorecardStyle().benchDeltaColor(tone)); },
          Qt::AlignLeft, 1, this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_value->setObjectName(kValueName);
    m_delta->setObjectName(kDeltaName);
    // The mark sits in the middle of the track, where a fill above one half would otherwise be
    // able to cover it.
    m_mark->raise();
    if (!m_input.caption.isEmpty())
        m_caption = new DisplayText(m_input.caption, &ScScorecardStyle::caption, Qt::AlignLeft, 0, this);
    // Reuses the finished label texts, so assistive tools get the same numbers as the screen, such
    // as "42 vs 37.50" after the name.
    setAccessibleName(m_input.displayName + QStringLiteral(": ") + m_value->text() + QLatin1Char(' ') +
                      m_vs->text());
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        updateGeometry();
        place();
    });
}

// The test is on the number itself, not on its rounded form: 42.0 gives "42" but 41.999 gives
// "42.00". NaN and infinities become a dash, and negative zero is replaced so that it does not
// print as "-0".
QString ScStatCard::valueText(double v)
{
    if (!std::isfinite(v))
        return QStringLiteral("—");
    if (v == std::trunc(v))
        return QString::number(v == 0 ? 0.0 : v, 'f', 0);
    return QString::number(v, 'f', 2);
}

double ScStatCard::fillFraction() const
{
    return PgaV3Format::benchFill(m_input.value, m_input.benchmark, m_input.higherIsBetter);
}

// Passes value minus benchmark whichever direction is better; whether the difference is good is
// carried by the tone's colour, not by the sign.
QString ScStatCard::deltaText() const
{
    return PgaV3Format::fmtDelta(m_input.value - m_input.benchmark, 0, false);
}

ScInfoTip *ScStatCard::infoTip() const
{
    return m_header->infoTip();
}

// Works downwards from the inset: header, value line, bar row, optional caption. It has no side
// effects, so it can be asked about widths the card does not have.
ScStatCard::Layout ScStatCard::layoutFor(int width) const
{
    Layout out;
    const int inset = zoomedPx(kInset);
    const int inner = std::max(0, width - 2 * inset);
    int y = inset;
    out.header = QRect(inset, y, inner, m_header->heightForWidth(inner));
    y = out.header.bottom() + 1 + zoomedPx(kValueGap);

    // The value and the benchmark stand on one baseline.
    const TextStyle valueStyle = m_value->style();
    const TextStyle vsStyle = m_vs->style();
    const double valueBase = scBaselineIn(valueStyle);
    const double vsBase = scBaselineIn(vsStyle);
    // The deeper baseline sets the line, and the other text is pushed down by the difference: with
    // baselines at 20 and 10, the benchmark starts 10 lower than the value.
    const double base = std::max(valueBase, vsBase);
    const int valueWidth = std::min(m_value->sizeHint().width(), inner);
    out.value = QRect(inset, y + qRound(base - valueBase), valueWidth, scStatLine(valueStyle));
    const int vsLeft = inset + valueWidth + zoomedPx(kVsGap);
    out.vs =
        QRect(vsLeft, y + qRound(base - vsBase), std::max(0, inset + inner - vsLeft), scStatLine(vsStyle));
    y = std::max(out.value.bottom(), out.vs.bottom()) + 1 + zoomedPx(kBarGap);

    const int deltaWidth = std::min(m_delta->sizeHint().width(), inner);
    const int deltaHeight = scStatLine(m_delta->style());
    const double barHeight = zoomed(kBarHeight);
    const int rowHeight = std::max(deltaHeight, static_cast<int>(std::ceil(barHeight)));
    // The difference text is measured first and the track gets what is left. At face value a card
    // 220 wide has 192 inside, so a text 30 wide and the gap of 8 leave 154.
    const double trackWidth = std::max(0, inner - deltaWidth - zoomedPx(kDeltaGap));
    out.track = QRectF(inset, y + (rowHeight - barHeight) / 2, trackWidth, barHeight);
    out.delta = QRect(inset + inner - deltaWidth, y + (rowHeight - deltaHeight) / 2, deltaWidth, deltaHeight);
    y += rowHeight;

    if (m_caption) {
        y += zoomedPx(kCaptionGap);
        out.caption = QRect(inset, y, inner, m_caption->heightForWidth(std::max(1, inner)));
        y = out.caption.bottom() + 1;
    }
    out.height = y + inset;
    return out;
}

QRectF ScStatCard::trackRect() const
{
    return layoutFor(width()).track;
}

QSize ScStatCard::sizeHint() const
{
    const int width = zoomedPx(220);
    return {width, heightForWidth(width)};
}

QSize ScStatCard::minimumSizeHint() const
{
    // With the two insets as the whole width the inner width is zero, so text length does not stop
    // the card from shrinking.
    const int width = 2 * zoomedPx(kInset);
    return {width, heightForWidth(width)};
}

int ScStatCard::heightForWidth(int width) const
{
    return layoutFor(width).height;
}

void ScStatCard::resizeEvent(QResizeEvent *)
{
    place();
}

void ScStatCard::place()
{
    const Layout layout = layoutFor(width());
    m_header->setGeometry(layout.header);
    m_value->setGeometry(layout.value);
    m_vs->setGeometry(layout.vs);
    m_delta->setGeometry(layout.delta);
    if (m_caption)
        m_caption->setGeometry(layout.caption);
    const QRectF track = layout.track;
    // With a track from 14 and 154 wide, a fraction of one half ends the fill at 91, and a mark
    // one pixel wide covers 91 to 92, directly after it.
    const double fillWidth = track.width() * fillFraction();
    m_fill->setGeometry(scStatPixels(QRectF(track.topLeft(), QSizeF(fillWidth, track.height()))));
    // Hides the block at zero width, so a value with no fill shows the bare track.
    m_fill->setVisible(fillWidth > 0);
    const double markWidth = zoomed(kMarkWidth);
    m_mark->setGeometry(scStatPixels(
        QRectF(track.left() + track.width() / 2 - markWidth / 2, track.top(), markWidth, track.height())));
}

// A parent paints before its children, so the track drawn here lies beneath the fill and mark
// widgets.
void ScStatCard::paintEvent(QPaintEvent *)
{
    const ScScorecardStyle &st = scScorecardStyle();
    QPainter painter(this);
    paintPgaV3Box(painter, rect(), st.surfaceFill, st.surfaceBorder, st.radius);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(st.track));
    const double radius = zoomed(st.radius);
    painter.drawRoundedRect(trackRect(), radius, radius);
}

} // namespace kestrevan
