/*
 * Builds the blocks of the carry-phase view: a verdict with its differences, stat grids, titled
 * sections, net-worth readouts, death tiles and the post-Aegis comparison. Captions and figures
 * are painted straight onto the widgets, so sizeHint() or heightForWidth() measures a text with
 * the same style and gaps that paintEvent() later draws it with, and the two must be changed
 * together. Styles come from the small helpers at the top, which read the shared phase style on
 * each call, and lengths are zoomed when they are used. Container blocks only arrange children,
 * and resizeEvent() places those that no column or row manages.
 */
#include "presentation/widgets/pga_v3/carry_phases/carry_phase_blocks.h"

#include "core/theme/bundled_fonts.h"
#include "core/theme/pga_v3_text_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "core/utils/pga_v3_format.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_box_paint.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_panels.h"
#include "presentation/widgets/pga_v3/carry_phases/carry_phase_format.h"

#include <QPainter>

#include <cmath>

namespace kestrevan {

namespace {

const PgaV3PhaseStyle &carryStyle()
{
    return pgaV3KitStyle().phase;
}

// The height-for-width flag in the policy is what makes a plain QWidget report
// hasHeightForWidth(); without it a layout would use sizeHint() and never ask heightForWidth() for
// the wrapped height.
void carryHeightForWidth(QWidget *widget)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    widget->setSizePolicy(policy);
}

// Rajdhani 10 captions in the view's muted colour (the secondary text), upper-cased by the caller.
TextStyle carryCaption(int weight, double spacing, QRgb color = 0)
{
    // A colour of 0 means "none given" and falls back to the secondary text colour, so fully
    // transparent black cannot be asked for here.
    return phaseFace(fonts::kRajdhani, 10, weight, color ? color : carryStyle().textSecondary, spacing);
}

TextStyle carryVerdictValueStyle()
{
    TextStyle s = phaseFace(fonts::kRajdhani, 33, 700, carryStyle().textPrimary, 0.6);
    s.height = 1.0;
    return s;
}

// Tabular figures give every digit the same width, so a number's width depends on its digit count
// and not on which digits it has. Passing std::nullopt as the height clears it instead of using
// 1.1; the post-Aegis rows do that.
TextStyle carryMono(double size, int weight, QRgb color, std::optional<double> height = 1.1)
{
    TextStyle s = phaseFace(fonts::kGeistMono, size, weight, color).withTabularFigures();
    s.height = height;
    return s;
}

TextStyle carryCellValueStyle(QRgb color)
{
    TextStyle s = PgaV3TextStyles::numberMd(color);
    s.height = 1.1;
    return s;
}

const QString kCarryDash = QStringLiteral("—");

} // namespace

// --- CarryDiff ---------------------------------------------------------------------------------

QString CarryDiff::text() const
{
    // A ready-made text wins over the value and is shown as it is, with no sign added. Only then
    // does a missing value become the dash.
    if (preformatted)
        return *preformatted;
    if (!value)
        return kCarryDash;
    // The plus sign is added here and a minus is left to the formatter. With a formatter that
    // turns 350 into "350" the text is "+350"; zero gets no sign. The sign is tested on the raw
    // value, not on the formatted text.
    const QString formatted = formatter ? formatter(*value) : CarryPhaseFormat::fmtNum(*value);
    return *value > 0 ? u'+' + formatted : formatted;
}

QRgb CarryDiff::color() const
{
    // The cases are tested in the same order as in text(), so colour and wording describe the same
    // case: a ready-made text is neutral even when a value is set too.
    const PgaV3PhaseStyle &st = carryStyle();
    // A missing figure is dimmer than a zero.
    if (preformatted)
        return st.textPrimary;
    if (!value)
        return st.textMuted;
    if (*value == 0)
        return st.textSecondary;
    return *value > 0 ? st.good : st.bad;
}

// --- CarryVerdict ------------------------------------------------------------------------------

CarryVerdict::CarryVerdict(const QString &title, const QString &value, PhaseTone tone, QList<CarryDiff> diffs,
                           QWidget *parent)
    : QWidget(parent), m_title(title), m_value(value), m_tone(tone), m_diffs(std::move(diffs))
{
    // The differences wrap, so the height depends on the width and the policy has to say so.
    carryHeightForWidth(this);
    setAccessibleName(title);
}

QRgb CarryVerdict::edgeColor() const
{
    return carryStyle().toneColor(m_tone);
}

// The title and the figure are stacked, so the wider of the two sets the column. The title is
// measured in upper case because that is how it is painted.
double CarryVerdict::leftWidth() const
{
    return std::max(TextPainter::width(carryCaption(500, 1.4), m_title.toUpper()),
                    TextPainter::width(carryVerdictValueStyle(), m_value));
}

// A label line over a figure line, with kDiffLineGap between them. paintEvent() repeats this
// stacking inside each rectangle, so styles and gap must stay equal in both places.
QSizeF CarryVerdict::diffSize(const CarryDiff &diff) const
{
    const TextStyle label = carryCaption(500, 1.0);
    const TextStyle value = carryMono(12, 500, diff.color());
    return {std::max(TextPainter::width(label, diff.label.toUpper()), TextPainter::width(value, diff.text())),
            label.lineHeight() + zoomed(kDiffLineGap) + value.lineHeight()};
}

// Returns one rectangle per difference, in the order of m_diffs, for both measuring and painting.
// The room for a line is what remains right of the title column after one gap, and never less than
// zero.
QList<QRectF> CarryVerdict::diffRects(int width) const
{
    // Lines filled in order, each pushed to the right edge.
    const double room = std::max(0.0, width - zoomed(kEdge) - zoomed(kInset) - leftWidth() - zoomed(kDiffGapX));
    const double gapX = zoomed(kDiffGapX);
    QList<QList<qsizetype>> lines;
    QList<double> lineWidths;
    for (qsizetype i = 0; i < m_diffs.size(); ++i) {
        const double w = diffSize(m_diffs.at(i)).width();
        // Starts a new line when the next item no longer fits. With room 100, a gap of 10 and
        // widths 40, 40 and 30, the first two take 90; the third would make 130 and moves down. An
        // item wider than the room still gets a line of its own, so the loop always places it.
        if (lines.isEmpty() || (!lines.last().isEmpty() && lineWidths.last() + gapX + w > room)) {
            lines.append(QList<qsizetype>());
            lineWidths.append(0);
        }
        lineWidths.last() += (lines.last().isEmpty() ? 0 : gapX) + w;
        lines.last().append(i);
    }
    QList<QRectF> rects(m_diffs.size());
    double y = 0;
    for (qsizetype l = 0; l < lines.size(); ++l) {
        // Right alignment comes from starting each line at the width less the line's length: in a
        // 300 wide widget a 90 long line starts at 210.
        double x = width - lineWidths.at(l);
        double lineHeight = 0;
        for (qsizetype i : lines.at(l)) {
            const QSizeF s = diffSize(m_diffs.at(i));
            // Stored under the item's own index, not its place in the line, so rects.at(i) belongs
            // to m_diffs.at(i).
            rects[i] = QRectF(QPointF(x, y), s);
            x += s.width() + gapX;
            lineHeight = std::max(lineHeight, s.height());
        }
        // The gap after the last line only moves y and is in no rectangle, so heightForWidth(),
        // which reads the bottoms, does not count it.
        y += lineHeight + zoomed(kDiffGapY);
    }
    return rects;
}

QSize CarryVerdict::sizeHint() const
{
    // One gap per difference covers those between items plus the one diffRects() keeps after the
    // title column. For two items of 40 and a gap of 10 this adds 100, which leaves a room of 90,
    // just enough for both on one line.
    double diffs = 0;
    for (const CarryDiff &diff : m_diffs)
        diffs += diffSize(diff).width() + zoomed(kDiffGapX);
    const int width = phaseCeil(zoomed(kEdge) + zoomed(kInset) + leftWidth() + diffs);
    return {width, heightForWidth(width)};
}

int CarryVerdict::heightForWidth(int width) const
{
    // The title column sets the least height; wrapped differences raise it only when their lowest
    // line reaches further down.
    double height = carryCaption(500, 1.4).lineHeight() + zoomed(kTitleGap) + carryVerdictValueStyle().lineHeight();
    for (const QRectF &r : diffRects(width))
        height = std::max(height, r.bottom());
    return phaseCeil(height);
}

void CarryVerdict::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The tone bar runs the full height, so it grows with the wrapped differences or when the
    // widget is stretched.
    painter.fillRect(QRectF(0, 0, zoomed(kEdge), height()), QColor::fromRgba(edgeColor()));
    const double left = zoomed(kEdge) + zoomed(kInset);
    const TextStyle title = carryCaption(500, 1.4);
    const TextStyle value = carryVerdictValueStyle();
    const double leftRoom = std::max(0.0, width() - left);
    drawPhaseLine(painter, QRectF(left, 0, leftRoom, title.lineHeight()), Qt::AlignLeft | Qt::AlignVCenter,
                  m_title.toUpper(), title);
    drawPhaseLine(painter, QRectF(left, title.lineHeight() + zoomed(kTitleGap), leftRoom, value.lineHeight()),
                  Qt::AlignLeft | Qt::AlignVCenter, m_value, value);
    const TextStyle label = carryCaption(500, 1.0);
    const QList<QRectF> rects = diffRects(width());
    for (qsizetype i = 0; i < rects.size(); ++i) {
        const CarryDiff &diff = m_diffs.at(i);
        const QRectF &r = rects.at(i);
        const TextStyle figure = carryMono(12, 500, diff.color());
        drawPhaseLine(painter, QRectF(r.left(), r.top(), r.width(), label.lineHeight()),
                      Qt::AlignLeft | Qt::AlignVCenter, diff.label.toUpper(), label);
        drawPhaseLine(painter,
                      QRectF(r.left(), r.top() + label.lineHeight() + zoomed(kDiffLineGap), r.width(),
                             figure.lineHeight()),
                      Qt::AlignLeft | Qt::AlignVCenter, diff.text(), figure);
    }
}

// --- CarryStatCell and CarryStatGrid -----------------------------------------------------------

CarryStatCell::CarryStatCell(const CarryStat &stat, bool transparent, QWidget *parent)
    : QWidget(parent), m_stat(stat), m_transparent(transparent)
{
    // The text is painted, not held in a label, so assistive tools would find no name unless it is
    // set here.
    setAccessibleName(stat.label);
}

QSize CarryStatCell::sizeHint() const
{
    const TextStyle label = carryCaption(500, 1.0);
    const TextStyle value = carryCellValueStyle(carryStyle().textPrimary);
    const double pad = zoomed(kPadding);
    return {phaseCeil(2 * pad + std::max(TextPainter::width(label, m_stat.label.toUpper()),
                                          TextPainter::width(value, m_stat.value))),
            phaseCeil(2 * pad + label.lineHeight() + zoomed(kLineGap) + value.lineHeight())};
}

// No minimum width is reported, so long text does not hold a row of cells open, while the height
// still keeps both lines.
QSize CarryStatCell::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void CarryStatCell::paintEvent(QPaintEvent *)
{
    const PgaV3PhaseStyle &st = carryStyle();
    QPainter painter(this);
    // A fill of 0 has zero alpha, so a transparent cell passes no visible fill but keeps the same
    // border and radius.
    paintPgaV3Box(painter, rect(), m_transparent ? 0 : st.cardFill, st.border, st.radius);
    const double pad = zoomed(kPadding);
    const double inner = std::max(0.0, width() - 2 * pad);
    const TextStyle label = carryCaption(500, 1.0);
    const TextStyle value = carryCellValueStyle(st.textPrimary);
    drawPhaseLine(painter, QRectF(pad, pad, inner, label.lineHeight()), Qt::AlignLeft | Qt::AlignVCenter,
                  m_stat.label.toUpper(), label);
    drawPhaseLine(painter, QRectF(pad, pad + label.lineHeight() + zoomed(kLineGap), inner, value.lineHeight()),
                  Qt::AlignLeft | Qt::AlignVCenter, m_stat.value, value);
}

CarryStatGrid::CarryStatGrid(int columns, const QList<CarryStat> &stats, bool transparent, QWidget *parent)
    : PhaseColumn(parent)
{
    // At least one column is needed: the loop below advances by n, and with 0 it would never end.
    const int n = std::max(1, columns);
    for (qsizetype start = 0; start < stats.size(); start += n) {
        QList<QWidget *> cells;
        // Runs to the full column count, past the end of the stats if need be: five stats in three
        // columns give a second row of two cells and one gap. The cast gives both branches of the
        // conditional a common pointer type.
        for (qsizetype i = start; i < start + n; ++i) {
            // The last row keeps the columns: empty room where stats run out.
            cells.append(i < stats.size() ? static_cast<QWidget *>(new CarryStatCell(stats.at(i), transparent))
                                          : new PhaseGap(0));
        }
        // Equal flex factors keep the columns in line from row to row. Only the rows after the
        // first get a gap above; an empty list adds no rows.
        add(new PhaseFlexRow(cells, QList<int>(n, 1), kGap), start == 0 ? 0 : kGap);
    }
}

// Looked up in the object tree, at any depth, so there is no second list to keep in step. The
// filler gaps are of another type and are not returned.
QList<CarryStatCell *> CarryStatGrid::cells() const
{
    return findChildren<CarryStatCell *>();
}

// --- CarrySub and CarrySubCol ------------------------------------------------------------------

CarrySub::CarrySub(const QString &title, QWidget *child, QWidget *parent) : PhaseColumn(parent)
{
    add(new PhaseSubHeader(title));
    add(child, kBodyGap);
}

CarrySubCol::CarrySubCol(const QString &title, QWidget *child, QWidget *parent) : QWidget(parent)
{
    carryHeightForWidth(this);
    // The card is a plain child with no layout around it, so this class must pass on its size
    // hints and set its geometry itself.
    m_card = new PgaV3Card(new CarrySub(title, child), this);
}

QSize CarrySubCol::sizeHint() const
{
    return m_card->sizeHint();
}

// Forwards the width so that wrapping content inside the card decides the column's height.
int CarrySubCol::heightForWidth(int width) const
{
    return m_card->heightForWidth(width);
}

void CarrySubCol::resizeEvent(QResizeEvent *)
{
    // Both columns of a row take the taller one's height.
    m_card->setGeometry(rect());
}

// --- net worth ---------------------------------------------------------------------------------

NWSample::NWSample(QRgb color, bool dashed, QWidget *parent) : QWidget(parent), m_color(color), m_dashed(dashed)
{
    // The fixed size is computed from zoomed lengths, so it is given to UiScale::follow as a
    // callback and not set just once.
    UiScale::follow(this, [this] { setFixedSize(sizeHint()); });
}

QSize NWSample::sizeHint() const
{
    return {zoomedPx(12), zoomedPx(2)};
}

void NWSample::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor color = QColor::fromRgba(m_color);
    if (!m_dashed) {
        painter.fillRect(rect(), color);
        return;
    }
    // Two dashes with a space as long as a dash between them: at scale 1 they cover 0 to 4 and 8
    // to 12, which fills the 12 px width exactly. The 12 in sizeHint() and the 4 here belong
    // together.
    const double dash = zoomed(4);
    painter.fillRect(QRectF(0, 0, dash, height()), color);
    painter.fillRect(QRectF(2 * dash, 0, dash, height()), color);
}

NWDivider::NWDivider(QWidget *parent) : QWidget(parent)
{
    // Lets mouse events go through the line to the readout under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void NWDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(carryStyle().border));
}

NWReadout::NWReadout(const QString &label, const QString &value, NWSample *sample, QRgb valueColor, bool first,
                     QWidget *parent)
    : QWidget(parent), m_label(label), m_value(value), m_sample(sample), m_valueColor(valueColor), m_first(first)
{
    // The sample is optional. Once reparented it is owned and deleted by the readout; setParent()
    // hides a widget, so show() has to follow it.
    if (m_sample) {
        m_sample->setParent(this);
        m_sample->show();
    }
    if (!first)
        m_divider = new NWDivider(this);
    setAccessibleName(label);
}

// The first readout has no divider and so starts flush left; the others keep clear of the line at
// their left edge.
double NWReadout::inset() const
{
    return m_first ? 0 : zoomed(kInset);
}

QSize NWReadout::sizeHint() const
{
    const TextStyle label = carryCaption(600, 1.0);
    const TextStyle value = carryCellValueStyle(m_valueColor);
    // The sample and its gap widen the label line only, as the value starts back at the inset.
    // With a 12 px sample, a gap of 6, a label of 40 and a value of 50, the label line wins with
    // 58.
    const double sample = m_sample ? m_sample->sizeHint().width() + zoomed(kSampleGap) : 0;
    return {phaseCeil(inset() + std::max(sample + TextPainter::width(label, m_label.toUpper()),
                                         TextPainter::width(value, m_value))),
            phaseCeil(label.lineHeight() + zoomed(kLineGap) + value.lineHeight())};
}

QSize NWReadout::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void NWReadout::resizeEvent(QResizeEvent *)
{
    // Kept at least 1 px wide, so the line does not vanish when a small scale rounds it to zero.
    if (m_divider)
        m_divider->setGeometry(0, 0, std::max(1, zoomedPx(1)), height());
    if (m_sample) {
        const QSize s = m_sample->sizeHint();
        // Centres the sample on the label line, not on the whole readout: a 2 px sample beside a
        // 12 px line sits at y 5. The style must be the one paintEvent() uses for the label.
        const double lineHeight = carryCaption(600, 1.0).lineHeight();
        m_sample->setGeometry(static_cast<int>(inset()), static_cast<int>((lineHeight - s.height()) / 2), s.width(),
                              s.height());
    }
}

void NWReadout::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TextStyle label = carryCaption(600, 1.0);
    const TextStyle value = carryCellValueStyle(m_valueColor);
    const double sample = m_sample ? m_sample->sizeHint().width() + zoomed(kSampleGap) : 0;
    const double left = inset();
    drawPhaseLine(painter, QRectF(left + sample, 0, std::max(0.0, width() - left - sample), label.lineHeight()),
                  Qt::AlignLeft | Qt::AlignVCenter, m_label.toUpper(), label);
    drawPhaseLine(painter,
                  QRectF(left, label.lineHeight() + zoomed(kLineGap), std::max(0.0, width() - left), value.lineHeight()),
                  Qt::AlignLeft | Qt::AlignVCenter, m_value, value);
}

// --- death situation ---------------------------------------------------------------------------

DeathSituationSegment::DeathSituationSegment(const QString &count, const QString &caption, bool accent,
                                             QWidget *parent)
    : QWidget(parent), m_count(count), m_caption(caption), m_accent(accent)
{
    setAccessibleName(caption);
}

QRgb DeathSituationSegment::countColor() const
{
    return m_accent ? carryStyle().bad : carryStyle().textPrimary;
}

// The accent colours border and count alike; the caption keeps its usual colour.
QRgb DeathSituationSegment::borderColor() const
{
    return m_accent ? carryStyle().bad : carryStyle().border;
}

QSize DeathSituationSegment::sizeHint() const
{
    const TextStyle count = carryMono(13, 500, countColor());
    const TextStyle caption = carryCaption(500, 0.8);
    const double pad = zoomed(kPadding);
    return {phaseCeil(2 * pad + std::max(TextPainter::width(count, m_count),
                                          TextPainter::width(caption, m_caption.toUpper()))),
            phaseCeil(2 * pad + count.lineHeight() + zoomed(kLineGap) + caption.lineHeight())};
}

QSize DeathSituationSegment::minimumSizeHint() const
{
    // As in the stat cells, the width may shrink to nothing but the two lines keep their height.
    return {0, sizeHint().height()};
}

void DeathSituationSegment::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintPgaV3Box(painter, rect(), carryStyle().cardFill, borderColor(), carryStyle().radius);
    const double pad = zoomed(kPadding);
    const double inner = std::max(0.0, width() - 2 * pad);
    const TextStyle count = carryMono(13, 500, countColor());
    const TextStyle caption = carryCaption(500, 0.8);
    drawPhaseLine(painter, QRectF(pad, pad, inner, count.lineHeight()), Qt::AlignLeft | Qt::AlignVCenter, m_count,
                  count);
    drawPhaseLine(painter, QRectF(pad, pad + count.lineHeight() + zoomed(kLineGap), inner, caption.lineHeight()),
                  Qt::AlignLeft | Qt::AlignVCenter, m_caption.toUpper(), caption);
}

DeathSituationBlock::DeathSituationBlock(qint64 inTeamfights, qint64 caughtOut, QWidget *parent)
    : PhaseColumn(parent)
{
    add(new PhaseSubHeader(QStringLiteral("Death Situation")));
    // "Caught Out" is accented whatever its count, zero included. The equal flex factors give both
    // tiles the same share of the row.
    add(new PhaseFlexRow({seg(QString::number(inTeamfights), QStringLiteral("In Teamfights"), false),
                          seg(QString::number(caughtOut), QStringLiteral("Caught Out"), true)},
                         {1, 1}, 10),
        8);
}

DeathSituationSegment *DeathSituationBlock::seg(const QString &count, const QString &caption, bool accent)
{
    return new DeathSituationSegment(count, caption, accent);
}

QList<DeathSituationSegment *> DeathSituationBlock::segments() const
{
    return findChildren<DeathSituationSegment *>();
}

// --- post-Aegis --------------------------------------------------------------------------------

AegisTag::AegisTag(bool teamGotAegis, QWidget *parent) : QWidget(parent), m_team(teamGotAegis)
{
    // The tag keeps the size of its text; a layout may neither stretch nor squeeze it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text());
}

QString AegisTag::text() const
{
    return m_team ? QStringLiteral("TEAM GOT AEGIS") : QStringLiteral("OPPONENT GOT AEGIS");
}

QRgb AegisTag::color() const
{
    return m_team ? carryStyle().good : carryStyle().bad;
}

QSize AegisTag::sizeHint() const
{
    // The padding is 6 at each side and 2 above and below, so an 80 wide text gives a 92 wide tag
    // at scale 1. paintEvent() only centres the text and relies on this size for the margins.
    const TextStyle s = carryCaption(700, 1.0, color());
    return {phaseCeil(TextPainter::width(s, text()) + 2 * zoomed(6)), phaseCeil(s.lineHeight() + 2 * zoomed(2))};
}

void AegisTag::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintPgaV3Box(painter, rect(), 0, color(), carryStyle().radius);
    TextPainter::draw(painter, rect(), Qt::AlignCenter, text(), carryCaption(700, 1.0, color()));
}

PostAegisRow::PostAegisRow(const QString &label, qint64 team, qint64 opponent, bool teamGotAegis, QWidget *parent)
    : QWidget(parent), m_label(label), m_team(team), m_opponent(opponent), m_teamGotAegis(teamGotAegis)
{
    setAccessibleName(label);
}

QString PostAegisRow::teamText() const
{
    return CarryPhaseFormat::fmtNum(static_cast<double>(m_team));
}

QString PostAegisRow::opponentText() const
{
    return CarryPhaseFormat::fmtNum(static_cast<double>(m_opponent));
}

// At most one side is emphasised: 5 to 5 marks the team, 3 to 7 the opponent, and 0 to 0 neither,
// because a leading figure must also be above zero.
bool PostAegisRow::teamEmphasised() const
{
    // A tie counts as the team leading.
    return m_team >= m_opponent && m_team > 0;
}

bool PostAegisRow::opponentEmphasised() const
{
    return m_team < m_opponent && m_opponent >= 1;
}

TextStyle PostAegisRow::teamStyle() const
{
    // Colour is kept for the side that took the Aegis. The team's lead is shown in the good colour
    // only if the team had it, otherwise in the primary text colour; opponentStyle() mirrors this
    // with the bad colour.
    const PgaV3PhaseStyle &st = carryStyle();
    if (!teamEmphasised())
        return carryMono(10, 500, st.textSecondary, std::nullopt);
    return carryMono(10, 600, m_teamGotAegis ? st.good : st.textPrimary, std::nullopt);
}

TextStyle PostAegisRow::opponentStyle() const
{
    const PgaV3PhaseStyle &st = carryStyle();
    if (!opponentEmphasised())
        return carryMono(10, 500, st.textSecondary, std::nullopt);
    return carryMono(10, 600, m_teamGotAegis ? st.textPrimary : st.bad, std::nullopt);
}

QSize PostAegisRow::sizeHint() const
{
    const TextStyle label = carryCaption(500, 1.0);
    const double height = std::max({teamStyle().lineHeight(), opponentStyle().lineHeight(), label.lineHeight()});
    // The caption is not measured: it is expected to fit the fixed middle band, so a longer label
    // may need a larger kMiddle.
    const double width = TextPainter::width(teamStyle(), teamText()) + zoomed(kMiddle) +
                         TextPainter::width(opponentStyle(), opponentText());
    return {phaseCeil(width), phaseCeil(height)};
}

void PostAegisRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TextStyle label = carryCaption(500, 1.0);
    const TextStyle team = teamStyle();
    // The caption and the figures use different faces, so each has its own baseline; taking the
    // lowest one keeps the tallest text from being cut at the top.
    const TextStyle opponent = opponentStyle();
    // One baseline for the three.
    const double baseline = std::max({phaseBaseline(team), phaseBaseline(opponent), phaseBaseline(label)});
    const double middle = zoomed(kMiddle);
    // The band for the caption is centred and the caption is centred in it. At width 200 with a
    // band of 80 the side is 60, so a 50 wide caption starts at 75, whatever the widths of the two
    // figures.
    const double side = std::max(0.0, (width() - middle) / 2);
    TextPainter::drawAtBaseline(painter, QPointF(0, baseline), teamText(), team);
    const QString caption = m_label.toUpper();
    TextPainter::drawAtBaseline(painter, QPointF(side + (middle - TextPainter::width(label, caption)) / 2, baseline),
                                caption, label);
    TextPainter::drawAtBaseline(painter, QPointF(width() - TextPainter::width(opponent, opponentText()), baseline),
                                opponentText(), opponent);
}

PostAegisBlock::PostAegisBlock(bool teamGotAegis, const QJsonObject &team, const QJsonObject &opponent,
                               QWidget *parent)
    : QWidget(parent), m_teamGotAegis(teamGotAegis), m_team(team), m_opponent(opponent)
{
    carryHeightForWidth(this);
    m_header = new PhaseSubHeader(QStringLiteral("Post-Aegis"), this);
    m_tag = new AegisTag(teamGotAegis, this);
    // paRow() reads the two JSON objects and the Aegis flag from the members, so the rows can only
    // be made once those are set.
    m_rows = {paRow(QStringLiteral("total_hero_damage"), QStringLiteral("Hero Dmg")),
              paRow(QStringLiteral("total_building_damage"), QStringLiteral("Building Dmg")),
              paRow(QStringLiteral("total_tower_damage"), QStringLiteral("Tower Dmg"))};
}

PostAegisRow *PostAegisBlock::paRow(const QString &key, const QString &label)
{
    // A key absent from an object reaches intOf() as an undefined JSON value. The row is created
    // as a child of this block, which owns it.
    return new PostAegisRow(label, CarryPhaseFormat::intOf(m_team.value(key)),
                            CarryPhaseFormat::intOf(m_opponent.value(key)), m_teamGotAegis, this);
}

// This and ruleTop() are the shared vertical anchors: measuring, placing the rows and painting all
// start from them, so the painted headings and rule stay in line with the child rows.
int PostAegisBlock::headingsTop() const
{
    const int header = std::max(m_header->sizeHint().height(), m_tag->sizeHint().height());
    return zoomedPx(PgaV3Card::kInset) + header + zoomedPx(kHeadGap);
}

int PostAegisBlock::ruleTop() const
{
    // Half a row gap separates the headings from the rule. The division is on whole pixels, so a
    // gap of 5 gives 2.
    return headingsTop() + phaseCeil(carryCaption(600, 1.0).lineHeight()) + zoomedPx(kRowGap) / 2;
}

QSize PostAegisBlock::sizeHint() const
{
    // The 12 is the least space between header and tag; resizeEvent() takes off the same amount.
    int width = m_header->sizeHint().width() + zoomedPx(12) + m_tag->sizeHint().width();
    for (const PostAegisRow *row : m_rows)
        width = std::max(width, row->sizeHint().width());
    width += 2 * zoomedPx(PgaV3Card::kInset);
    return {width, heightForWidth(width)};
}

// The width is ignored because nothing here wraps. The sum follows the same steps as
// resizeEvent(): with the rule at 60, a gap of 6 and three rows of 14 it is 60 + 1 + 3 × 20 = 121,
// plus the bottom inset.
int PostAegisBlock::heightForWidth(int) const
{
    int y = ruleTop() + zoomedPx(1);
    for (const PostAegisRow *row : m_rows)
        y += zoomedPx(kRowGap) + row->sizeHint().height();
    return y + zoomedPx(PgaV3Card::kInset);
}

void PostAegisBlock::resizeEvent(QResizeEvent *)
{
    const int pad = zoomedPx(PgaV3Card::kInset);
    const int inner = std::max(0, width() - 2 * pad);
    const QSize header = m_header->sizeHint();
    const QSize tag = m_tag->sizeHint();
    const int rowHeight = std::max(header.height(), tag.height());
    // The tag keeps its full width at the right and the header gets what is left, down to zero, so
    // in a narrow block the header gives way first. Both are centred on the taller one's height.
    m_tag->setGeometry(pad + inner - tag.width(), pad + (rowHeight - tag.height()) / 2, tag.width(), tag.height());
    m_header->setGeometry(pad, pad + (rowHeight - header.height()) / 2,
                          std::max(0, inner - tag.width() - zoomedPx(12)), header.height());
    int y = ruleTop() + zoomedPx(1);
    for (PostAegisRow *row : std::as_const(m_rows)) {
        y += zoomedPx(kRowGap);
        row->setGeometry(pad, y, inner, row->sizeHint().height());
        y += row->sizeHint().height();
    }
}

void PostAegisBlock::paintEvent(QPaintEvent *)
{
    const PgaV3PhaseStyle &st = carryStyle();
    QPainter painter(this);
    paintPgaV3Box(painter, rect(), st.cardFill, st.border, st.radius);
    const double pad = zoomed(PgaV3Card::kInset);
    const double inner = std::max(0.0, width() - 2 * pad);
    const TextStyle heading = carryCaption(600, 1.0);
    // Only the box, the two headings and the rule are painted here; the header, tag and rows are
    // children and draw over the box. The headings share one rectangle, aligned to opposite ends,
    // which puts them over the left and right figures of the rows.
    const QRectF headings(pad, headingsTop(), inner, heading.lineHeight());
    TextPainter::draw(painter, headings, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("TEAM"), heading);
    TextPainter::draw(painter, headings, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("OPPONENT"), heading);
    painter.fillRect(QRectF(pad, ruleTop(), inner, zoomed(1)), QColor::fromRgba(st.border));
}

} // namespace kestrevan
