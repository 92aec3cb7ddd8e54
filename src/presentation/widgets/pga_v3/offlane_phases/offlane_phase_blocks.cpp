/*
 * Draws proportional segment bars and assembles the offlane blocks from them: the duel of last
 * hits and net worth, the stun and slow durations, and the damage taken. OfflaneSuppRow works out
 * its split once on construction, and that result decides the bar's proportions, the colours and
 * the signed difference painted beside it. The stun and slow block turns its durations into
 * segments for the same bar class. Lengths are held at zoom 1 and scaled when a size is asked for
 * or something is drawn. The text lines and captions come from the mid view's blocks.
 */
#include "presentation/widgets/pga_v3/offlane_phases/offlane_phase_blocks.h"

#include "core/theme/bundled_fonts.h"
#include "core/theme/pga_v3_kit_styles.h"
#include "core/theme/pga_v3_text_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "core/utils/pga_v3_format.h"
#include "presentation/widgets/pga_v3/mid_phases/mid_phase_blocks.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

const PgaV3PhaseStyle &offStyle()
{
    return pgaV3KitStyle().phase;
}

TextStyle offFigureStyle(QRgb color)
{
    return PgaV3TextStyles::number({.color = color});
}

TextStyle offItalicStyle()
{
    TextStyle s = phaseFace(fonts::kGeist, 11, 400, offStyle().textSecondary);
    s.fontStyle = QFont::StyleItalic;
    return s;
}

// A single line of text at its own size.
MidFigureLine *offText(const QString &text, const TextStyle &style)
{
    return new MidFigureLine(text, style, 0, QString(), style);
}

int offFlex(double share, int low, int high)
{
    return std::clamp(static_cast<int>(std::round(share * 100)), low, high);
}

} // namespace

// Rounds before formatting, halves away from zero: 2.25 becomes 22.5, then 23, and prints as 2.3.
// A whole 3 prints as 3.0.
QString offlaneOneDecimal(double value)
{
    return QString::number(std::round(value * 10) / 10, 'f', 1);
}

QString offlaneNoDecimals(double value)
{
    return QString::number(std::round(value), 'f', 0);
}

QWidget *offlaneNoteLine(const QString &text)
{
    return offText(text, offItalicStyle());
}

// --- OfflaneSegmentBar -------------------------------------------------------------------------

OfflaneSegmentBar::OfflaneSegmentBar(const QList<OfflaneBarSegment> &segments, double height, double gap,
                                     double inset, QWidget *parent)
    : QWidget(parent), m_segments(segments), m_height(height), m_gap(gap), m_inset(inset)
{
    // The height is fixed, and the width hint of 0 leaves the width entirely to the layout or
    // parent.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QList<QRectF> OfflaneSegmentBar::segmentRects() const
{
    // Shares the width left after the gaps in proportion to flex, so the flex values need not add
    // up to 100. With a width of 100, a scaled gap of 2 and flex 30 and 10, 98 is free: the
    // segments are 73.5 and 24.5 wide and the second starts at 75.5. One rectangle comes out per
    // segment, in order, and paintEvent indexes both lists together.
    int total = 0;
    for (const OfflaneBarSegment &segment : m_segments)
        total += segment.flex;
    // An empty list would give -1 gaps, hence the lower bound of 0.
    const double gaps = zoomed(m_gap) * std::max<qsizetype>(0, m_segments.size() - 1);
    const double free = std::max(0.0, width() - gaps);
    QList<QRectF> out;
    double x = 0;
    for (const OfflaneBarSegment &segment : m_segments) {
        // The divisor is at least 1, so segments whose flex is all 0 get zero width instead of a
        // division by zero.
        const double w = free * segment.flex / std::max(1, total);
        out.append(QRectF(x, 0, w, height()));
        x += w + zoomed(m_gap);
    }
    return out;
}

QSize OfflaneSegmentBar::sizeHint() const
{
    return {0, zoomedPx(m_height)};
}

QSize OfflaneSegmentBar::minimumSizeHint() const
{
    return sizeHint();
}

void OfflaneSegmentBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = zoomed(offStyle().radius);
    // The clip rounds the bar as a whole, so the edges between segments stay square.
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), radius, radius);
    painter.setClipPath(clip);
    const QList<QRectF> rects = segmentRects();
    for (qsizetype i = 0; i < m_segments.size(); ++i) {
        const OfflaneBarSegment &segment = m_segments[i];
        painter.fillRect(rects[i], QColor::fromRgba(segment.fill));
        // Clipped, not cut short: the figure stays readable as far as the segment allows.
        const QRectF box = rects[i].adjusted(zoomed(m_inset), 0, -zoomed(m_inset), 0);
        // The narrower text clip must be undone before the next segment, or each fill would be cut
        // to the previous text box.
        painter.save();
        painter.setClipRect(box, Qt::IntersectClip);
        const double textWidth = TextPainter::width(segment.textStyle, segment.text);
        QRectF textBox = box;
        // The text box takes the full text width even when that is wider than the segment. For a
        // 30 wide text in a box of 20, right alignment loses the first 10 and left alignment the
        // last 10. Since the box is already in place, the draw call can use left alignment in each
        // case.
        if (segment.alignment.testFlag(Qt::AlignRight))
            textBox.setLeft(box.right() - textWidth);
        else if (segment.alignment.testFlag(Qt::AlignHCenter))
            textBox = QRectF(box.center().x() - textWidth / 2, box.top(), textWidth, box.height());
        else
            textBox.setWidth(textWidth);
        TextPainter::draw(painter, textBox, Qt::AlignLeft | Qt::AlignVCenter, segment.text, segment.textStyle);
        painter.restore();
    }
}

// --- OfflaneSuppRow ----------------------------------------------------------------------------

OfflaneSuppRow::Split OfflaneSuppRow::split(qint64 own, qint64 enemy, const Format &format)
{
    // Own 30 against enemy 50 gives a difference of -20 and a share of 0.375, so the flex values
    // are 38 and 63. Each side is rounded separately and the sum can be 101, which does no harm
    // because the bar divides by the actual total.
    const qint64 diff = own - enemy;
    const double sum = static_cast<double>(own + enemy);
    const double share = static_cast<double>(own) / (sum > 0 ? sum : 1.0);
    QString text = format(diff);
    // The formatter receives the signed difference; a plus is added just for a lead, so a tie
    // shows without a sign.
    if (diff > 0)
        text.prepend(u'+');
    // A tie counts as ahead. The bounds 1 and 99 keep both sides visible: 0 against 50 still gives
    // 1 and 99.
    return {diff >= 0, offFlex(share, 1, 99), offFlex(1 - share, 1, 99), text};
}

OfflaneSuppRow::OfflaneSuppRow(const QString &label, qint64 own, qint64 enemy, const Format &format, QWidget *parent)
    : QWidget(parent), m_label(label), m_split(split(own, enemy, format))
{
    const PgaV3PhaseStyle &st = offStyle();
    const bool ahead = m_split.ahead;
    // The side in the lead takes the accent fill with dark-on-accent ink, good for own and bad for
    // enemy, and the other side is neutral. No layout holds the bar; resizeEvent places it.
    m_bar = new OfflaneSegmentBar(
        {{m_split.ownFlex, ahead ? st.good : st.neutralFill, format(own),
          offFigureStyle(ahead ? st.inkOnAccent : st.textPrimary), Qt::AlignLeft},
         {m_split.enemyFlex, ahead ? st.neutralFill : st.bad, format(enemy),
          offFigureStyle(ahead ? st.textPrimary : st.inkOnAccent), Qt::AlignRight}},
        kBarHeight, 0, kTextInset, this);
    m_bar->setObjectName(QStringLiteral("offlane-supp-bar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(label);
}

QRgb OfflaneSuppRow::diffColor() const
{
    return m_split.ahead ? offStyle().good : offStyle().bad;
}

QSize OfflaneSuppRow::sizeHint() const
{
    return {zoomedPx(kLabelWidth + kDiffGap + kDiffWidth) + zoomedPx(kTextInset * 4), zoomedPx(kBarHeight)};
}

QSize OfflaneSuppRow::minimumSizeHint() const
{
    // A minimum width of 0 lets the row shrink below its hint; resizeEvent then stops the bar's
    // width at 0.
    return {0, sizeHint().height()};
}

void OfflaneSuppRow::resizeEvent(QResizeEvent *)
{
    // The bar fills what the label and difference columns leave. paintEvent draws those columns
    // from the same constants, so both must change together or the text would run under the bar.
    const int left = zoomedPx(kLabelWidth);
    const int right = zoomedPx(kDiffGap + kDiffWidth);
    m_bar->setGeometry(left, 0, std::max(0, width() - left - right), height());
}

void OfflaneSuppRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawPhaseLine(painter, QRectF(0, 0, zoomed(kLabelWidth), height()), Qt::AlignLeft | Qt::AlignVCenter,
                  m_label.toUpper(), midCaptionStyle());
    const QRectF diff(width() - zoomed(kDiffWidth), 0, zoomed(kDiffWidth), height());
    drawPhaseLine(painter, diff, Qt::AlignRight | Qt::AlignVCenter, m_split.diff, offFigureStyle(diffColor()));
}

// --- OfflaneCarrySuppression -------------------------------------------------------------------

namespace {

QWidget *offSuppressionBody(qint64 lastHits, qint64 netWorth, qint64 enemyLastHits, qint64 enemyNetWorth)
{
    // Built by a free function because the card's base constructor needs its content before the
    // card's own body runs.
    auto *column = new PhaseColumn;
    column->add(new MidSpreadLine(QStringLiteral("Carry Suppression @ 10 min").toUpper(), PhaseSubHeader::style(),
                                  QStringLiteral("YOUR LANE vs ENEMY SAFELANE"), midCaptionStyle()));
    // Formats last hits as bare digits, while net worth goes through fmtN. Each formatter serves
    // both sides and the difference.
    const auto plain = [](qint64 n) { return QString::number(n); };
    column->add(OfflaneCarrySuppression::suppRow(QStringLiteral("Last Hits"), lastHits, enemyLastHits, plain), 10);
    column->add(OfflaneCarrySuppression::suppRow(QStringLiteral("Net Worth"), netWorth, enemyNetWorth, &fmtN), 8);
    return column;
}

} // namespace

OfflaneCarrySuppression::OfflaneCarrySuppression(qint64 lastHits, qint64 netWorth, qint64 enemyLastHits,
                                                 qint64 enemyNetWorth, QWidget *parent)
    : PgaV3Card(offSuppressionBody(lastHits, netWorth, enemyLastHits, enemyNetWorth), parent)
{
    setObjectName(QStringLiteral("offlane-carry-suppression"));
    // The views are looked up by type among the card's descendants. The body holds a single
    // MidSpreadLine; adding another would make this lookup ambiguous.
    m_header = findChild<MidSpreadLine *>();
    m_rows = findChildren<OfflaneSuppRow *>();
}

OfflaneSuppRow *OfflaneCarrySuppression::suppRow(const QString &label, qint64 own, qint64 enemy,
                                                 const OfflaneSuppRow::Format &format)
{
    return new OfflaneSuppRow(label, own, enemy, format);
}

// --- OfflaneCcBlock ----------------------------------------------------------------------------

QList<OfflaneBarSegment> OfflaneCcBlock::segments(double stun, double slow, double total)
{
    const PgaV3PhaseStyle &st = offStyle();
    // Stun and slow are measured against the total, and each share is capped at 1 in case a part
    // exceeds it. Stun 6 and slow 2 of a total of 10 give flex 60 and 20, which the bar stretches
    // to 75% and 25% of its width. A part of 0 gets no segment.
    const double d = total > 0 ? total : 1.0;
    QList<OfflaneBarSegment> out;
    if (stun > 0)
        out.append({offFlex(std::clamp(stun / d, 0.0, 1.0), 1, 100), st.textPrimary,
                    offlaneOneDecimal(stun) + QStringLiteral("s STUN"), offFigureStyle(st.inkOnAccent)});
    if (slow > 0)
        out.append({offFlex(std::clamp(slow / d, 0.0, 1.0), 1, 100), st.textSecondary,
                    offlaneNoDecimals(slow) + QStringLiteral("s SLOW"), offFigureStyle(st.inkOnAccent)});
    return out;
}

QWidget *OfflaneCcBlock::stat(const QString &value, const QString &label)
{
    auto *column = new PhaseColumn;
    column->add(offText(value, offFigureStyle(offStyle().textPrimary)));
    column->add(offText(label.toUpper(), midCaptionStyle()), kStatLineGap);
    return column;
}

OfflaneCcBlock::OfflaneCcBlock(const std::optional<CcDurationDealt> &cc, QWidget *parent) : PhaseColumn(parent)
{
    const CcDurationDealt values = cc.value_or(CcDurationDealt());
    // Written as a negation so that a NaN total also ends in the note line, as do missing data and
    // a total of 0.
    if (!(values.total > 0)) {
        m_emptyLine = emptyText();
        add(offlaneNoteLine(m_emptyLine));
        return;
    }
    m_totalText = offlaneOneDecimal(values.total) + QStringLiteral("s total");
    add(offText(m_totalText, PgaV3TextStyles::number({.color = offStyle().textSecondary, .size = 11})));
    m_bar = new OfflaneSegmentBar(segments(values.stun, values.slow, values.total), kBarHeight, kSegmentGap, 0);
    m_bar->setObjectName(QStringLiteral("offlane-cc-bar"));
    add(m_bar, kLineGap);
    const QString stun = offlaneOneDecimal(values.stun) + u's';
    const QString slow = offlaneNoDecimals(values.slow) + u's';
    // Repeats what the two stat columns show, as value and caption joined by a bar. The captions
    // are upper case here because stat() upper-cases its label; change both together.
    m_statTexts = {stun + QStringLiteral("|STUN DURATION"), slow + QStringLiteral("|SLOW DURATION")};
    add(midWrap({stat(stun, QStringLiteral("Stun Duration")), stat(slow, QStringLiteral("Slow Duration"))}, kStatGap),
        kLineGap);
}

// --- OfflaneDamageTaken ------------------------------------------------------------------------

OfflaneDamageTaken::OfflaneDamageTaken(std::optional<qint64> taken, std::optional<qint64> dealt, QWidget *parent)
    : PhaseColumn(parent)
{
    // Unknown and zero damage are treated alike: the block shows just the note, even if a dealt
    // figure exists.
    if (!taken || *taken == 0) {
        m_emptyLine = emptyText();
        add(offlaneNoteLine(m_emptyLine));
        return;
    }
    m_figure = new MidFigureLine(fmtN(*taken), PgaV3TextStyles::numberLg(), 8, QStringLiteral("DAMAGE TAKEN"),
                                 midCaptionStyle());
    add(m_figure);
    if (!dealt)
        return;
    m_dealtTexts = {QStringLiteral("DEALT"), fmtN(*dealt)};
    QList<QWidget *> parts{offText(m_dealtTexts[0], midCaptionStyle()),
                           offText(m_dealtTexts[1], offFigureStyle(offStyle().textPrimary))};
    // The ratio needs a dealt figure above 0 as its divisor: 30000 taken and 12000 dealt reads as
    // 2.5×. With 0 dealt the figure is still shown, without the ratio.
    if (*dealt > 0) {
        m_dealtTexts.append(QStringLiteral("· soaked ") +
                            offlaneOneDecimal(static_cast<double>(*taken) / static_cast<double>(*dealt)) +
                            QStringLiteral("× your output"));
        parts.append(offText(m_dealtTexts.last(), phaseFace(fonts::kGeist, 11, 400, offStyle().textSecondary)));
    }
    add(midWrap(parts, kDealtSpacing), kLineGap);
}

} // namespace kestrevan
