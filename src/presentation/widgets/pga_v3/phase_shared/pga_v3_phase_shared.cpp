/*
 * Lays out and paints a set of QWidget blocks by hand, with no QLayout between them. Sizes travel
 * up and geometry travels down: a container asks its children how tall they are at a given width,
 * adds its own gaps and padding, and places them in resizeEvent by the same sums. The two passes
 * have to agree, or a child is cut off or leaves a hole, so a change of spacing belongs in both.
 * Styles and scaled lengths are worked out anew in each call, and text is measured with the style
 * that later draws it.
 */
#include "presentation/widgets/pga_v3/phase_shared/pga_v3_phase_shared.h"

#include "core/theme/bundled_fonts.h"
#include "core/theme/pga_v3_text_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_box_paint.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <numeric>

namespace kestrevan {

namespace {

const PgaV3PhaseStyle &phaseStyle()
{
    return pgaV3KitStyle().phase;
}

// The flag tells Qt that the height depends on the width; the number comes from the class's own
// heightForWidth. The whole policy is replaced, so a different stretch or policy has to be set
// after this call.
void phaseHeightForWidthPolicy(QWidget *widget)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    widget->setSizePolicy(policy);
}

TextStyle phaseSubtitleStyle()
{
    return phaseFace(fonts::kRajdhani, 19, 600, phaseStyle().textPrimary);
}

TextStyle phaseEmptyLineStyle()
{
    return phaseFace(fonts::kGeist, 13, 400, phaseStyle().textSecondary);
}

// The caption under a chip's figure or a verdict's stat.
TextStyle phaseCaptionStyle()
{
    return phaseFace(fonts::kRajdhani, 10, 500, phaseStyle().textSecondary);
}

TextStyle phaseChipValueStyle(QRgb color)
{
    return PgaV3TextStyles::numberLg({.color = color, .size = 19});
}

TextStyle phaseChipNoteStyle()
{
    return phaseFace(fonts::kGeistMono, 10, 400, phaseStyle().textSecondary).withTabularFigures();
}

TextStyle phaseVerdictStyle()
{
    return phaseFace(fonts::kRajdhani, 33, 700, phaseStyle().textPrimary);
}

} // namespace

// --- shared drawing ----------------------------------------------------------------------------

int phaseCeil(double value)
{
    // Scaled sums can land a hair above a whole number, and a plain ceil would then add a pixel.
    // 12.0000004 gives 12 here, while 12.01 still gives 13.
    return static_cast<int>(std::ceil(value - 1e-6));
}

TextStyle phaseFace(const QString &family, double size, int weight, QRgb color, double letterSpacing)
{
    TextStyle s = pgaV3Face(family, UiScale::instance().scaleText(size), weight, color);
    // The spacing is stored as given; unlike the size it does not go through scaleText.
    s.letterSpacing = letterSpacing;
    return s;
}

// The line box is usually taller than the glyphs, and the spare height is split evenly above and
// below. With a line height of 20, an ascent of 12 and a descent of 4, the baseline is (20 - 16) /
// 2 + 12 = 14.
double phaseBaseline(const TextStyle &style)
{
    const QFontMetricsF metrics(style.font());
    return (style.lineHeight() - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
}

void drawPhaseLine(QPainter &painter, const QRectF &box, Qt::Alignment alignment, const QString &text,
                   const TextStyle &style)
{
    // The half pixel of tolerance keeps rounded boxes from costing a text its last letters: in a
    // box 100 wide, 100.4 is drawn whole and 100.6 is elided.
    const QString shown = TextPainter::width(style, text) <= box.width() + 0.5
                              ? text
                              : QFontMetricsF(style.font()).elidedText(text, Qt::ElideRight, box.width());
    TextPainter::draw(painter, box, alignment, shown, style);
}

void paintPhaseCard(QPainter &painter, const QRectF &rect, bool filled)
{
    // Without `filled` the fill is 0, a colour with zero alpha, which leaves the border as the
    // visible part.
    const PgaV3PhaseStyle &st = phaseStyle();
    paintPgaV3Box(painter, rect, filled ? st.cardFill : 0, st.border, st.radius);
}

// --- PhaseGap ----------------------------------------------------------------------------------

PhaseGap::PhaseGap(double height, QWidget *parent) : QWidget(parent), m_height(height)
{
    // Clicks and hovers over the empty room go to whatever lies beneath, as if the gap were not
    // there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize PhaseGap::sizeHint() const
{
    // Zero width, because PhaseColumn takes its own width hint from its widest child and a gap
    // must not count there.
    return {0, zoomedPx(m_height)};
}

// --- PhaseColumn -------------------------------------------------------------------------------

PhaseColumn::PhaseColumn(QWidget *parent) : QWidget(parent)
{
    phaseHeightForWidthPolicy(this);
}

// A null child is ignored. Adding does not position the child: that waits for the next
// resizeEvent, so blocks go in before the column gets its size, as PhaseV3Shell does in its
// constructor.
void PhaseColumn::add(QWidget *child, double gapBefore)
{
    if (!child)
        return;
    child->setParent(this);
    // setParent hides a widget, so without this call the child would stay invisible.
    child->show();
    m_items.append({child, gapBefore});
    updateGeometry();
}

QList<QWidget *> PhaseColumn::items() const
{
    QList<QWidget *> out;
    for (const Item &item : m_items) {
        // The QPointer turns null when a child is destroyed elsewhere. Such an entry stays in the
        // list but is skipped, here and in the layout.
        if (item.widget)
            out.append(item.widget);
    }
    return out;
}

// The height is the one needed at the widest child's width, so the two parts of the hint belong
// together.
QSize PhaseColumn::sizeHint() const
{
    int width = 0;
    for (const Item &item : m_items) {
        if (item.widget)
            width = std::max(width, item.widget->sizeHint().width());
    }
    return {width, heightForWidth(width)};
}

// Must add up exactly as resizeEvent does. Gaps are rounded one by one in both, so heights of 20
// and 30 with gaps of 0 and 8 pixels give 58 here and a last child ending at 58 there. The first
// item's gap counts too.
int PhaseColumn::heightForWidth(int width) const
{
    int height = 0;
    for (const Item &item : m_items) {
        if (item.widget)
            height += zoomedPx(item.gapBefore) + pgaV3HeightFor(item.widget, width);
    }
    return height;
}

void PhaseColumn::resizeEvent(QResizeEvent *)
{
    int y = 0;
    for (const Item &item : std::as_const(m_items)) {
        if (!item.widget)
            continue;
        y += zoomedPx(item.gapBefore);
        // The height is asked at the real width, so text that wraps more in a narrow column pushes
        // down the blocks below it.
        const int h = pgaV3HeightFor(item.widget, width());
        item.widget->setGeometry(0, y, width(), h);
        y += h;
    }
}

// --- PhaseFlexRow ------------------------------------------------------------------------------

PhaseFlexRow::PhaseFlexRow(const QList<QWidget *> &children, const QList<int> &flex, double gap, QWidget *parent)
    : QWidget(parent), m_flex(flex), m_gap(gap)
{
    phaseHeightForWidthPolicy(this);
    for (QWidget *child : children) {
        // Null entries are dropped, so a row can be built with a side missing; the one view left
        // then gets the full width.
        if (!child)
            continue;
        child->setParent(this);
        child->show();
        m_children.append(child);
    }
    // Missing factors become 1 and surplus ones are cut, which lets columnWidths read both lists
    // by the same index.
    m_flex.resize(m_children.size(), 1);
}

QList<QWidget *> PhaseFlexRow::items() const
{
    QList<QWidget *> out;
    for (const QPointer<QWidget> &child : m_children) {
        if (child)
            out.append(child);
    }
    return out;
}

// The gaps come off first and the rest is shared by flex. For a width of 500, a gap of 12 and
// factors 13 and 10, the room is 488: the first edge is 488 × 13 / 23, rounded to 276, the second
// is 488, so the widths are 276 and 212.
QList<int> PhaseFlexRow::columnWidths(int width) const
{
    QList<int> widths;
    // A child destroyed later still counts, so its column stays empty and the others keep their
    // places.
    const qsizetype n = m_children.size();
    if (n == 0)
        return widths;
    const double room = std::max(0.0, width - zoomed(m_gap) * static_cast<double>(n - 1));
    // The floor of 1 avoids a division by zero when the factors sum to 0; all columns are then 0
    // wide.
    const int total = std::max(1, std::accumulate(m_flex.cbegin(), m_flex.cend(), 0));
    // Cumulative edges, so the columns add up to the room without drifting.
    int flexSoFar = 0;
    int left = 0;
    for (qsizetype i = 0; i < n; ++i) {
        flexSoFar += m_flex.at(i);
        const int right = static_cast<int>(std::lround(room * flexSoFar / total));
        widths.append(std::max(0, right - left));
        left = right;
    }
    return widths;
}

// The width is the children's natural widths plus the gaps. The height is taken after that width
// is shared by flex, so it fits the columns as laid out and not the single hints.
QSize PhaseFlexRow::sizeHint() const
{
    int width = zoomedPx(m_gap) * std::max<int>(0, static_cast<int>(m_children.size()) - 1);
    for (const QPointer<QWidget> &child : m_children)
        width += child ? child->sizeHint().width() : 0;
    return {width, heightForWidth(width)};
}

int PhaseFlexRow::heightForWidth(int width) const
{
    const QList<int> widths = columnWidths(width);
    int height = 0;
    for (qsizetype i = 0; i < m_children.size(); ++i)
        height = std::max(height, pgaV3HeightFor(m_children.at(i), widths.at(i)));
    return height;
}

void PhaseFlexRow::resizeEvent(QResizeEvent *)
{
    const QList<int> widths = columnWidths(width());
    const double gap = zoomed(m_gap);
    int left = 0;
    for (qsizetype i = 0; i < m_children.size(); ++i) {
        // The gap stays fractional and just the final position is rounded, so errors do not pile
        // up. With columns of 100 and a gap of 12.5, the second starts at 113 and the third at
        // 225.
        const int x = static_cast<int>(std::lround(left + gap * static_cast<double>(i)));
        if (m_children.at(i))
            m_children.at(i)->setGeometry(x, 0, widths.at(i), height());
        left += widths.at(i);
    }
}

// --- PhaseV3Shell ------------------------------------------------------------------------------

PhaseV3Shell::PhaseV3Shell(const QString &title, const QString &subtitle, const QList<QWidget *> &children,
                           QWidget *parent)
    : QWidget(parent)
{
    phaseHeightForWidthPolicy(this);
    // headerFor measures with PgaV3TextStyles::label and phaseSubtitleStyle directly, so a style
    // changed on these two texts must change there as well.
    m_title = new DisplayText(title, &PgaV3TextStyles::label, Qt::AlignLeft, 1, this);
    m_subtitle = new DisplayText(subtitle, phaseSubtitleStyle, Qt::AlignLeft, 0, this);
    m_body = new PhaseColumn(this);
    for (QWidget *child : children)
        m_body->add(child);
    setAccessibleName(title);
}

QString PhaseV3Shell::title() const
{
    return m_title->text();
}

QString PhaseV3Shell::subtitle() const
{
    return m_subtitle->text();
}

QList<QWidget *> PhaseV3Shell::blocks() const
{
    return m_body->items();
}

// The one source of the header's geometry for measuring, placing and painting. The title takes its
// natural width first and the subtitle wraps in the rest: at a width of 600 with 16 of padding and
// a title of 100, the subtitle starts at 16 + 112 = 128 and is 568 - 112 = 456 wide, ending at the
// right padding.
PhaseV3Shell::Header PhaseV3Shell::headerFor(int width) const
{
    const int pad = zoomedPx(kPadding);
    const int inner = std::max(0, width - 2 * pad);
    const TextStyle titleStyle = PgaV3TextStyles::label();
    const TextStyle subtitleStyle = phaseSubtitleStyle();
    const int titleWidth = std::min(inner, phaseCeil(TextPainter::width(titleStyle, m_title->text())));
    const int subtitleLeft = titleWidth + zoomedPx(kTitleGap);
    const int subtitleWidth = std::max(0, inner - subtitleLeft);
    // Both on the subtitle's first baseline.
    const double titleBaseline = phaseBaseline(titleStyle);
    const double subtitleBaseline = phaseBaseline(subtitleStyle);
    // Taking the deeper baseline means neither text is moved above the padding. With baselines at
    // 12 and 18, the title drops by 6 and the subtitle stays at 0.
    const double baseline = std::max(titleBaseline, subtitleBaseline);
    const int titleTop = static_cast<int>(std::lround(baseline - titleBaseline));
    const int subtitleTop = static_cast<int>(std::lround(baseline - subtitleBaseline));
    const int titleHeight = phaseCeil(titleStyle.lineHeight());
    const int subtitleHeight = m_subtitle->heightForWidth(subtitleWidth);
    Header header;
    header.title = QRect(pad, pad + titleTop, titleWidth, titleHeight);
    header.subtitle = QRect(pad + subtitleLeft, pad + subtitleTop, subtitleWidth, subtitleHeight);
    // QRect::bottom() is the last row inside the rectangle, so the added 1 gives the first row
    // below the header.
    header.bottom = std::max(header.title.bottom(), header.subtitle.bottom()) + 1;
    return header;
}

// Leaves room for the hairline between the two gaps. With the header ending at 50 and zoom 1, the
// rule is at 60 and the body starts at 60 + 1 + 14 = 75. paintEvent finds the rule from the same
// header, so the two must move together.
int PhaseV3Shell::bodyTop(int width) const
{
    return headerFor(width).bottom + zoomedPx(kRuleGap) + zoomedPx(1) + zoomedPx(kBodyGap);
}

QSize PhaseV3Shell::sizeHint() const
{
    // The header texts play no part in the width, since the subtitle wraps; the floor of 480
    // logical pixels keeps a card with narrow blocks from squeezing it.
    const int width = std::max(m_body->sizeHint().width() + 2 * zoomedPx(kPadding), zoomedPx(480));
    return {width, heightForWidth(width)};
}

int PhaseV3Shell::heightForWidth(int width) const
{
    const int inner = std::max(0, width - 2 * zoomedPx(kPadding));
    return bodyTop(width) + m_body->heightForWidth(inner) + zoomedPx(kPadding);
}

void PhaseV3Shell::resizeEvent(QResizeEvent *)
{
    const Header header = headerFor(width());
    m_title->setGeometry(header.title);
    m_subtitle->setGeometry(header.subtitle);
    const int pad = zoomedPx(kPadding);
    const int inner = std::max(0, width() - 2 * pad);
    m_body->setGeometry(pad, bodyTop(width()), inner, m_body->heightForWidth(inner));
}

void PhaseV3Shell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintPhaseCard(painter, rect());
    const int pad = zoomedPx(kPadding);
    const double rule = headerFor(width()).bottom + zoomedPx(kRuleGap);
    painter.fillRect(QRectF(pad, rule, width() - 2 * pad, zoomed(1)), QColor::fromRgba(phaseStyle().border));
}

// --- PhaseEmpty --------------------------------------------------------------------------------

PhaseEmpty::PhaseEmpty(const QString &title, const QString &subtitle, QWidget *parent) : QWidget(parent)
{
    phaseHeightForWidthPolicy(this);
    m_title = new DisplayText(title, &PgaV3TextStyles::label, Qt::AlignLeft, 1, this);
    m_line = new DisplayText(subtitle + QStringLiteral(" · Match ended before this phase"), phaseEmptyLineStyle,
                             Qt::AlignLeft, 0, this);
    setAccessibleName(title);
}

QString PhaseEmpty::title() const
{
    return m_title->text();
}

QString PhaseEmpty::line() const
{
    return m_line->text();
}

QSize PhaseEmpty::sizeHint() const
{
    const int width = m_line->sizeHint().width() + 2 * zoomedPx(kPadding);
    return {width, heightForWidth(width)};
}

// The margin below is part of the widget's height, so it holds in any column without a gap of its
// own. With texts 14 and 18 high at zoom 1, the total is 32 + 14 + 6 + 18 + 14 = 84.
int PhaseEmpty::heightForWidth(int width) const
{
    const int pad = zoomedPx(kPadding);
    const int inner = std::max(0, width - 2 * pad);
    return 2 * pad + m_title->heightForWidth(inner) + zoomedPx(kLineGap) + m_line->heightForWidth(inner) +
           zoomedPx(kMarginBelow);
}

void PhaseEmpty::resizeEvent(QResizeEvent *)
{
    const int pad = zoomedPx(kPadding);
    const int inner = std::max(0, width() - 2 * pad);
    const int titleHeight = m_title->heightForWidth(inner);
    m_title->setGeometry(pad, pad, inner, titleHeight);
    m_line->setGeometry(pad, pad + titleHeight + zoomedPx(kLineGap), inner, m_line->heightForWidth(inner));
}

void PhaseEmpty::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The card stops short of the widget's bottom by the margin that heightForWidth added, which
    // leaves that strip bare.
    paintPhaseCard(painter, QRectF(0, 0, width(), height() - zoomedPx(kMarginBelow)));
}

// --- PhaseSubHeader ----------------------------------------------------------------------------

PhaseSubHeader::PhaseSubHeader(const QString &text, QWidget *parent) : QWidget(parent), m_text(text.toUpper())
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(m_text);
}

TextStyle PhaseSubHeader::style()
{
    return phaseFace(fonts::kRajdhani, 10, 600, pgaV3KitStyle().phase.textSecondary, 1.4);
}

QSize PhaseSubHeader::sizeHint() const
{
    const TextStyle s = style();
    return {phaseCeil(TextPainter::width(s, m_text)), phaseCeil(s.lineHeight())};
}

QSize PhaseSubHeader::minimumSizeHint() const
{
    // The width may shrink to nothing because drawPhaseLine elides, but the height must hold a
    // full line.
    return {0, sizeHint().height()};
}

void PhaseSubHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawPhaseLine(painter, rect(), Qt::AlignLeft | Qt::AlignVCenter, m_text, style());
}

// --- PhaseSubBlock -----------------------------------------------------------------------------

PhaseSubBlock::PhaseSubBlock(const QString &title, QWidget *child, QWidget *trailing, QWidget *parent)
    : QWidget(parent), m_child(child), m_trailing(trailing)
{
    phaseHeightForWidthPolicy(this);
    m_header = new PhaseSubHeader(title, this);
    // Either view may be null. The others need reparenting and showing, as setParent leaves them
    // hidden.
    for (QWidget *w : {child, trailing}) {
        if (w) {
            w->setParent(this);
            w->show();
        }
    }
}

// Both heightForWidth and resizeEvent read this result, so they cannot disagree. At a width of 300
// with 12 of padding, the inner width is 276; a caption of 80 and the gap of 12 leave 184 for the
// trailing view. If that is 30 high and the caption 14, the caption is centred at 12 + 8 = 20 and
// the child starts at 12 + 30 + 10 = 52.
PhaseSubBlock::Geometry PhaseSubBlock::geometryFor(int width) const
{
    const int pad = zoomedPx(kPadding);
    const int inner = std::max(0, width - 2 * pad);
    const QSize caption = m_header->sizeHint();
    Geometry g;
    int rowHeight = caption.height();
    int captionWidth = std::min(inner, caption.width());
    if (m_trailing) {
        // The trailing view gives way first: it takes what the caption leaves.
        const int room = std::max(0, inner - captionWidth - zoomedPx(kTrailingGap));
        // A view narrower than the room keeps its natural width and is set against the right
        // padding.
        const int trailingWidth = std::min(room, m_trailing->sizeHint().width());
        const int trailingHeight = pgaV3HeightFor(m_trailing, trailingWidth);
        rowHeight = std::max(rowHeight, trailingHeight);
        g.trailing = QRect(pad + inner - trailingWidth, pad + (rowHeight - trailingHeight) / 2, trailingWidth,
                           trailingHeight);
        g.header = QRect(pad, pad + (rowHeight - caption.height()) / 2, captionWidth, caption.height());
    } else {
        g.header = QRect(pad, pad, captionWidth, caption.height());
    }
    const int childTop = pad + rowHeight + zoomedPx(kBodyGap);
    // Without a child this is 0 high, though the body gap above it still counts in the block's
    // height.
    g.child = QRect(pad, childTop, inner, m_child ? pgaV3HeightFor(m_child, inner) : 0);
    g.height = childTop + g.child.height() + pad;
    return g;
}

QSize PhaseSubBlock::sizeHint() const
{
    int width = m_header->sizeHint().width();
    if (m_trailing)
        width += zoomedPx(kTrailingGap) + m_trailing->sizeHint().width();
    if (m_child)
        width = std::max(width, m_child->sizeHint().width());
    width += 2 * zoomedPx(kPadding);
    return {width, heightForWidth(width)};
}

int PhaseSubBlock::heightForWidth(int width) const
{
    return geometryFor(width).height;
}

void PhaseSubBlock::resizeEvent(QResizeEvent *)
{
    const Geometry g = geometryFor(width());
    m_header->setGeometry(g.header);
    if (m_trailing)
        m_trailing->setGeometry(g.trailing);
    if (m_child)
        m_child->setGeometry(g.child);
}

void PhaseSubBlock::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintPhaseCard(painter, rect());
}

// --- rows --------------------------------------------------------------------------------------

PhaseRow2Hero::PhaseRow2Hero(QWidget *left, QWidget *right, QWidget *parent)
    : PhaseFlexRow({left, right}, {13, 10}, 12, parent)
{
}

PhaseRow2Even::PhaseRow2Even(QWidget *left, QWidget *right, QWidget *parent)
    : PhaseFlexRow({left, right}, {1, 1}, 12, parent)
{
}

namespace {

// The boxes are made as an argument to the base constructor, before the row exists, so they start
// without a parent; PhaseFlexRow's constructor adopts them.
QList<QWidget *> phaseChipBoxes(const QList<PhaseChip> &chips)
{
    QList<QWidget *> boxes;
    for (const PhaseChip &chip : chips)
        boxes.append(new PhaseChipBox(chip));
    return boxes;
}

} // namespace

PhaseChipRow::PhaseChipRow(const QList<PhaseChip> &chips, QWidget *parent)
    : PhaseFlexRow(phaseChipBoxes(chips), QList<int>(chips.size(), 1), 8, parent)
{
}

// --- PhaseChipBox ------------------------------------------------------------------------------

PhaseChipBox::PhaseChipBox(const PhaseChip &chip, QWidget *parent) : QWidget(parent), m_chip(chip)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAccessibleName(chip.label);
}

QRgb PhaseChipBox::borderColor() const
{
    return phaseStyle().chipBorder(m_chip.variant);
}

QRgb PhaseChipBox::figureColor() const
{
    return phaseStyle().chipFigure(m_chip.variant);
}

double PhaseChipBox::opacity() const
{
    return m_chip.variant == PhaseChipVariant::muted ? phaseStyle().mutedOpacity : 1.0;
}

// Line heights are summed unrounded and just the totals are rounded up. Lines of 24, 13 and 13 at
// zoom 1 give 24 + 4 + 13 + 4 + 13 = 54, plus 20 of padding, so 78. A line added in paintEvent has
// to be added here too.
QSize PhaseChipBox::sizeHint() const
{
    const double pad = zoomed(kPadding);
    const TextStyle value = phaseChipValueStyle(figureColor());
    const TextStyle caption = phaseCaptionStyle();
    double width = std::max(TextPainter::width(value, m_chip.value), TextPainter::width(caption, m_chip.label.toUpper()));
    double height = value.lineHeight() + zoomed(kLineGap) + caption.lineHeight();
    if (m_chip.note) {
        const TextStyle note = phaseChipNoteStyle();
        width = std::max(width, TextPainter::width(note, *m_chip.note));
        height += zoomed(kLineGap) + note.lineHeight();
    }
    return {phaseCeil(width + 2 * pad), phaseCeil(height + 2 * pad)};
}

QSize PhaseChipBox::minimumSizeHint() const
{
    // Equal columns can be narrower than a chip's text, which is then elided, so the padding is
    // the least width; the height is not given up.
    return {phaseCeil(2 * zoomed(kPadding)), sizeHint().height()};
}

void PhaseChipBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Set before anything is drawn, so the box, the border and the text fade alike.
    painter.setOpacity(opacity());
    const PgaV3PhaseStyle &st = phaseStyle();
    paintPgaV3Box(painter, rect(), st.cardFill, borderColor(), st.radius);
    const double pad = zoomed(kPadding);
    const double inner = std::max(0.0, width() - 2 * pad);
    double y = pad;
    // Draws at the current `y` and then moves it down by the line and a gap, so the order of the
    // calls is the order on the chip.
    const auto line = [&](const QString &text, const TextStyle &style) {
        drawPhaseLine(painter, QRectF(pad, y, inner, style.lineHeight()), Qt::AlignLeft | Qt::AlignVCenter, text,
                      style);
        y += style.lineHeight() + zoomed(kLineGap);
    };
    line(m_chip.value, phaseChipValueStyle(figureColor()));
    line(m_chip.label.toUpper(), phaseCaptionStyle());
    if (m_chip.note)
        line(*m_chip.note, phaseChipNoteStyle());
}

// --- PhaseVerdictCard --------------------------------------------------------------------------

PhaseVerdictCard::PhaseVerdictCard(const QString &label, const QString &verdict, PhaseTone tone,
                                   const QList<PhaseVerdictStat> &stats, QWidget *parent)
    : QWidget(parent), m_label(label), m_verdict(verdict), m_tone(tone), m_stats(stats)
{
    phaseHeightForWidthPolicy(this);
    setAccessibleName(label);
}

QRgb PhaseVerdictCard::edgeColor() const
{
    return phaseStyle().toneColor(m_tone);
}

// The distances match those in paintEvent, where the hairline is drawn between the two rule gaps.
// With a caption of 13 and a verdict of 40 at zoom 1, the stats start at 13 + 6 + 40 + 10 + 1 + 10
// = 80.
double PhaseVerdictCard::statsTop() const
{
    return phaseCaptionStyle().lineHeight() + zoomed(kVerdictGap) + phaseVerdictStyle().lineHeight() +
           zoomed(kRuleGap) + zoomed(1) + zoomed(kRuleGap);
}

QList<QRectF> PhaseVerdictCard::statRects(int width) const
{
    QList<QRectF> rects;
    const qsizetype n = m_stats.size();
    if (n == 0)
        return rects;
    const double left = zoomed(kEdge) + zoomed(kInset);
    const double gap = zoomed(kStatGap);
    // The share is a cap and not a column width. At a width of 300 with three stats, it is (300 -
    // 14 - 44) / 3, about 80.7: natural widths of 40, 120 and 60 become 40, 80.7 and 60, and each
    // stat starts 22 after the one before. What a short stat leaves over is not handed on.
    const double share = std::max(0.0, (width - left - gap * static_cast<double>(n - 1)) / static_cast<double>(n));
    const TextStyle value = PgaV3TextStyles::numberMd();
    const TextStyle caption = phaseCaptionStyle();
    const double height = value.lineHeight() + zoomed(kStatLineGap) + caption.lineHeight();
    double x = left;
    for (const PhaseVerdictStat &stat : m_stats) {
        const double natural = std::max(TextPainter::width(value, stat.value),
                                        TextPainter::width(caption, stat.label.toUpper()));
        const double w = std::min(natural, share);
        rects.append(QRectF(x, statsTop(), w, height));
        x += w + gap;
    }
    return rects;
}

QSize PhaseVerdictCard::sizeHint() const
{
    const double left = zoomed(kEdge) + zoomed(kInset);
    double width = std::max(TextPainter::width(phaseVerdictStyle(), m_verdict),
                            TextPainter::width(phaseCaptionStyle(), m_label.toUpper()));
    double stats = 0;
    // A very large width lifts the cap, so the boxes take their natural widths and the last right
    // edge gives the length of the row.
    for (const QRectF &r : statRects(100000))
        stats = r.right() - left;
    width = std::max(width, stats);
    const int w = phaseCeil(left + width);
    return {w, heightForWidth(w)};
}

// The width does not change the height, as long texts are elided and not wrapped. All stat boxes
// share one top and height, so the first speaks for the row.
int PhaseVerdictCard::heightForWidth(int width) const
{
    if (m_stats.isEmpty())
        return phaseCeil(phaseCaptionStyle().lineHeight() + zoomed(kVerdictGap) + phaseVerdictStyle().lineHeight());
    return phaseCeil(statRects(width).first().bottom());
}

void PhaseVerdictCard::paintEvent(QPaintEvent *)
{
    const PgaV3PhaseStyle &st = phaseStyle();
    QPainter painter(this);
    // Scaled lengths can be fractional; antialiasing blends the edge bar and the hairline instead
    // of snapping them to whole pixels.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(0, 0, zoomed(kEdge), height()), QColor::fromRgba(edgeColor()));
    const double left = zoomed(kEdge) + zoomed(kInset);
    const double inner = std::max(0.0, width() - left);
    const TextStyle caption = phaseCaptionStyle();
    const TextStyle verdict = phaseVerdictStyle();
    drawPhaseLine(painter, QRectF(left, 0, inner, caption.lineHeight()), Qt::AlignLeft | Qt::AlignVCenter,
                  m_label.toUpper(), caption);
    const double verdictTop = caption.lineHeight() + zoomed(kVerdictGap);
    drawPhaseLine(painter, QRectF(left, verdictTop, inner, verdict.lineHeight()), Qt::AlignLeft | Qt::AlignVCenter,
                  m_verdict, verdict);
    if (m_stats.isEmpty())
        return;
    const double rule = verdictTop + verdict.lineHeight() + zoomed(kRuleGap);
    painter.fillRect(QRectF(left, rule, inner, zoomed(1)), QColor::fromRgba(st.border));
    const TextStyle value = PgaV3TextStyles::numberMd();
    const QList<QRectF> rects = statRects(width());
    // statRects returns one box per stat in the same order, so the index fits both lists.
    for (qsizetype i = 0; i < rects.size(); ++i) {
        const QRectF &r = rects.at(i);
        drawPhaseLine(painter, QRectF(r.left(), r.top(), r.width(), value.lineHeight()),
                      Qt::AlignLeft | Qt::AlignVCenter, m_stats.at(i).value, value);
        drawPhaseLine(painter,
                      QRectF(r.left(), r.top() + value.lineHeight() + zoomed(kStatLineGap), r.width(),
                             caption.lineHeight()),
                      Qt::AlignLeft | Qt::AlignVCenter, m_stats.at(i).label.toUpper(), caption);
    }
}

} // namespace kestrevan
