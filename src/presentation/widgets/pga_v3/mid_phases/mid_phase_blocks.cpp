/*
 * Builds the blocks of a phase view out of small painted widgets: lines that set a figure beside a
 * caption or push two texts apart, a split bar, and rows that arrange their children. Blocks based
 * on PgaV3Card have their body assembled by a helper first, because the base constructor takes it,
 * and some look up its parts afterwards. Widgets that paint text measure it in sizeHint() and
 * again in paintEvent(), so gaps and paddings must agree between the two. An absent value either
 * drops its part or counts as zero, depending on the block.
 */
#include "presentation/widgets/pga_v3/mid_phases/mid_phase_blocks.h"

#include "core/theme/bundled_fonts.h"
#include "core/theme/pga_v3_kit_styles.h"
#include "core/theme/pga_v3_text_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "core/utils/pga_v3_format.h"
#include "presentation/widgets/common/wrap_layout.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_box_paint.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kestrevan {

namespace {

const PgaV3PhaseStyle &midStyle()
{
    return pgaV3KitStyle().phase;
}

TextStyle midNumberStyle(QRgb color)
{
    return PgaV3TextStyles::number({.color = color});
}

TextStyle midNameStyle()
{
    return phaseFace(fonts::kRajdhani, 12, 600, midStyle().textPrimary);
}

// The in-fight share of the late damage, split in two flexed segments.
class MidSplitBar : public QWidget {
public:
    explicit MidSplitBar(const QList<MidDamageDelivery::Segment> &segments) : m_segments(segments)
    {
        setObjectName(QStringLiteral("mid-damage-split"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // The zero width leaves the bar's length to the surrounding column; just the height is asked
    // for.
    QSize sizeHint() const override { return {0, zoomedPx(MidDamageDelivery::kSplitHeight)}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const PgaV3PhaseStyle &st = midStyle();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double radius = zoomed(2);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), radius, radius);
        // The clip rounds the outer corners of the bar, so the segments can be plain rectangles
        // that meet flush inside.
        painter.setClipPath(clip);
        // Flex values need not add up to 100: shares of 0.004 and 0.996 become 1 and 100. Dividing
        // by their real sum still fills the bar exactly.
        int total = 0;
        for (const MidDamageDelivery::Segment &segment : m_segments)
            total += segment.flex;
        double x = 0;
        for (const MidDamageDelivery::Segment &segment : m_segments) {
            const QRectF box(x, 0, width() * static_cast<double>(segment.flex) / std::max(1, total), height());
            painter.fillRect(box, QColor::fromRgba(segment.inFights ? st.accent : st.gaugeTrack));
            const TextStyle text = segment.inFights ? midNumberStyle(st.inkOnAccent) : midCaptionStyle();
            drawPhaseLine(painter, box, Qt::AlignCenter, segment.text, text);
            x = box.right();
        }
    }

private:
    QList<MidDamageDelivery::Segment> m_segments;
};

} // namespace

TextStyle midCaptionStyle()
{
    return phaseFace(fonts::kRajdhani, 10, 600, midStyle().textSecondary, 1);
}

// The wrapper is returned without a parent and takes the children over through its layout, so the
// caller has to place it in a widget tree that will own it.
QWidget *midWrap(const QList<QWidget *> &children, double spacing)
{
    auto *wrap = new QWidget;
    auto *layout = new WrapLayout(spacing, spacing, wrap);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *child : children)
        layout->addWidget(child);
    return wrap;
}

// --- MidFigureLine -----------------------------------------------------------------------------

MidFigureLine::MidFigureLine(const QString &figure, const TextStyle &figureStyle, double gap, const QString &caption,
                             const TextStyle &captionStyle, std::optional<QRgb> border, QWidget *parent)
    : QWidget(parent), m_figure(figure), m_figureStyle(figureStyle), m_gap(figure.isEmpty() || caption.isEmpty() ? 0 : gap),
      m_caption(caption), m_captionStyle(captionStyle), m_border(border)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The caption says what the number means, so it is preferred as the name; a line without one
    // falls back to its figure.
    setAccessibleName(caption.isEmpty() ? figure : caption);
}

QSize MidFigureLine::sizeHint() const
{
    const double padX = m_border ? zoomed(kChipPaddingX) : 0;
    const double padY = m_border ? zoomed(kChipPaddingY) : 0;
    // m_gap was set to 0 in the constructor if either text is empty, so a lone text gets no stray
    // space. paintEvent() relies on the same value.
    const double width = TextPainter::width(m_figureStyle, m_figure) + zoomed(m_gap) +
                         TextPainter::width(m_captionStyle, m_caption);
    // An empty text adds no height, otherwise the style of an unused figure could make a
    // caption-only line too tall.
    const double height = std::max(m_figure.isEmpty() ? 0 : m_figureStyle.lineHeight(),
                                   m_caption.isEmpty() ? 0 : m_captionStyle.lineHeight());
    return {phaseCeil(width + 2 * padX), phaseCeil(height + 2 * padY)};
}

QSize MidFigureLine::minimumSizeHint() const
{
    // A zero minimum width lets a narrow column squeeze the line, while its height stays reserved.
    return {0, sizeHint().height()};
}

void MidFigureLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    double padX = 0;
    if (m_border) {
        paintPgaV3Box(painter, rect(), midStyle().cardFill, *m_border, midStyle().radius);
        padX = zoomed(kChipPaddingX);
    }
    // Both on the baseline of the taller line box, centred in the widget.
    const double figureHeight = m_figure.isEmpty() ? 0 : m_figureStyle.lineHeight();
    const double captionHeight = m_caption.isEmpty() ? 0 : m_captionStyle.lineHeight();
    // The taller text decides the shared baseline, and the figure wins a tie. With line heights 24
    // and 14 in a widget 30 high, the figure's box starts at (30 - 24) / 2 = 3 and both texts sit
    // on its baseline.
    const bool figureLeads = figureHeight >= captionHeight;
    const TextStyle &lead = figureLeads ? m_figureStyle : m_captionStyle;
    const double baseline = (height() - std::max(figureHeight, captionHeight)) / 2 + phaseBaseline(lead);
    TextPainter::drawAtBaseline(painter, QPointF(padX, baseline), m_figure, m_figureStyle);
    const double captionLeft = padX + TextPainter::width(m_figureStyle, m_figure) + zoomed(m_gap);
    TextPainter::drawAtBaseline(painter, QPointF(captionLeft, baseline), m_caption, m_captionStyle);
}

// --- MidSpreadLine -----------------------------------------------------------------------------

MidSpreadLine::MidSpreadLine(const QString &left, const TextStyle &leftStyle, const QString &right,
                             const TextStyle &rightStyle, QWidget *parent)
    : QWidget(parent), m_left(left), m_leftStyle(leftStyle), m_right(right), m_rightStyle(rightStyle)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(left);
}

QSize MidSpreadLine::sizeHint() const
{
    // The 8 between the texts appears again in paintEvent(); if the two differ, the left text has
    // too little room at the hinted width.
    return {phaseCeil(TextPainter::width(m_leftStyle, m_left) + zoomed(8) + TextPainter::width(m_rightStyle, m_right)),
            phaseCeil(std::max(m_leftStyle.lineHeight(), m_rightStyle.lineHeight()))};
}

QSize MidSpreadLine::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void MidSpreadLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The right text is served first and the left one gets the rest. At zoom 1, a width of 100
    // with a right text of 30 leaves 100 - 30 - 8 = 62, and never less than 0.
    const double rightWidth = std::min<double>(width(), TextPainter::width(m_rightStyle, m_right));
    TextPainter::draw(painter, rect(), Qt::AlignRight | Qt::AlignVCenter, m_right, m_rightStyle);
    drawPhaseLine(painter, QRectF(0, 0, std::max(0.0, width() - rightWidth - zoomed(8)), height()),
                  Qt::AlignLeft | Qt::AlignVCenter, m_left, m_leftStyle);
}

// --- MidVsBlock --------------------------------------------------------------------------------

namespace {

// A free function because the card's base needs the finished body before any member of MidVsBlock
// exists.
QWidget *midVsBody(const QString &title, const QString &subtitle, const QList<MidVsRow> &rows)
{
    auto *column = new PhaseColumn;
    column->add(new MidSpreadLine(title.toUpper(), PhaseSubHeader::style(), subtitle.toUpper(), midCaptionStyle()));
    // The first bar stands 10 below the header line, later ones 8 below the bar before them.
    for (int i = 0; i < rows.size(); ++i)
        column->add(new PhaseDiffBar(rows[i].label, rows[i].value, rows[i].scale, rows[i].format), i == 0 ? 10 : 8);
    return column;
}

} // namespace

MidVsBlock::MidVsBlock(const QString &title, const QString &subtitle, const QList<MidVsRow> &rows, QWidget *parent)
    : PgaV3Card(midVsBody(title, subtitle, rows), parent)
{
    // The body was built before this object, so its parts are fetched from the widget tree. This
    // depends on the base constructor having placed the body under the card.
    m_header = findChild<MidSpreadLine *>();
    m_bars = findChildren<PhaseDiffBar *>();
}

// --- MidRuneDossier ----------------------------------------------------------------------------

namespace {

// The mini cells, 6 px apart, sharing whatever height the row gives them equally.
class MidRuneMinis : public QWidget {
public:
    explicit MidRuneMinis(const QList<QWidget *> &cells) : m_cells(cells)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The flag makes a parent layout ask heightForWidth(), which matters when the cells need
        // more height at a smaller width.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        for (QWidget *cell : cells)
            cell->setParent(this);
    }

    QList<QWidget *> cells() const { return m_cells; }

    QSize sizeHint() const override
    {
        int width = 0;
        for (const QWidget *cell : m_cells)
            width = std::max(width, cell->sizeHint().width());
        return {width, heightForWidth(width)};
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // The cells share the height equally, so each must be given the tallest one's need. Two
        // cells of 30 and 34 ask for 2 × 34 + 6 = 74 at zoom 1.
        int tallest = 0;
        for (const QWidget *cell : m_cells)
            tallest = std::max(tallest, cell->heightForWidth(width));
        return tallest * int(m_cells.size()) + gaps();
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // The lower bound of 1 avoids a division by zero when there are no cells.
        const double share = double(height() - gaps()) / std::max<qsizetype>(1, m_cells.size());
        for (qsizetype i = 0; i < m_cells.size(); ++i) {
            // Both edges are rounded from exact positions rather than rounding one height and
            // adding it up, so errors don't pile up. Three cells in a height of 100 at zoom 1 have
            // a share of 29.33: tops are 0, 35 and 71, heights 29, 30 and 29, and the last cell
            // ends at 100.
            const int top = qRound(i * (share + zoomed(6)));
            m_cells[i]->setGeometry(0, top, width(), qRound(i * (share + zoomed(6)) + share) - top);
        }
    }

private:
    int gaps() const { return qRound(zoomed(6) * std::max<qsizetype>(0, m_cells.size() - 1)); }

    QList<QWidget *> m_cells;
};

QWidget *midRuneMinis(const std::optional<RunesSecured> &runes)
{
    // Without rune data the bounty and water cells still appear, filled from a default
    // RunesSecured; the wisdom cell is added just when there is data.
    const RunesSecured counts = runes.value_or(RunesSecured());
    QList<QWidget *> cells{MidRuneDossier::mini(QStringLiteral("Bounty"), counts.totalBountyRunes),
                           MidRuneDossier::mini(QStringLiteral("Water"), counts.totalWaterRunes)};
    if (runes)
        cells.append(MidRuneDossier::mini(QStringLiteral("Wisdom"), counts.totalWisdomRunes));
    return new MidRuneMinis(cells);
}

} // namespace

// The two parts share the width 3 to 2. The minis have to remain the second item, because
// miniCells() looks for them at index 1.
MidRuneDossier::MidRuneDossier(const std::optional<RunesSecured> &runes, QWidget *parent)
    : PhaseFlexRow({powerCell(runes ? runes->totalPowerRunes : 0, pills(runes)), midRuneMinis(runes)}, {3, 2}, 8,
                   parent)
{
}

const QStringList &MidRuneDossier::powerRuneNames()
{
    // These strings are also the keys looked up in runeBreakdown, and their order is the order of
    // the pills. A spelling that differs from the data counts as 0 and its pill disappears.
    static const QStringList names{QStringLiteral("Haste"),        QStringLiteral("Double Damage"),
                                   QStringLiteral("Invisibility"), QStringLiteral("Regeneration"),
                                   QStringLiteral("Arcane"),       QStringLiteral("Shield"),
                                   QStringLiteral("Illusion")};
    return names;
}

QList<MidRuneDossier::Pill> MidRuneDossier::pills(const std::optional<RunesSecured> &runes)
{
    QList<Pill> out;
    if (!runes)
        return out;
    // Walking the fixed list instead of the breakdown keeps the order stable; an entry under a
    // name outside the list is passed over.
    for (const QString &name : powerRuneNames()) {
        const qint64 count = runes->runeBreakdown.value(name, 0);
        if (count >= 1)
            out.append({name, count});
    }
    return out;
}

QWidget *MidRuneDossier::powerCell(qint64 power, const QList<Pill> &pills)
{
    auto *column = new PhaseColumn;
    column->add(new MidFigureLine(QString::number(power), PgaV3TextStyles::numberLg({.size = 19}), 6,
                                  QStringLiteral("POWER RUNES"), midCaptionStyle()));
    // There are three outcomes: pills when the breakdown has some, a dash when there are none and
    // the total is below 1, and the bare total when runes were counted but not broken down.
    if (!pills.isEmpty()) {
        QList<QWidget *> views;
        for (const Pill &pill : pills)
            views.append(runeTypePill(pill.name, pill.count));
        column->add(midWrap(views, 4), 6);
    } else if (power < 1) {
        column->add(new MidFigureLine(QStringLiteral("—"), PgaV3TextStyles::number({.color = midStyle().textMuted, .size = 11}),
                                      0, QString(), midCaptionStyle()),
                    4);
    }
    auto *cell = new PgaV3Card(column);
    cell->setObjectName(QStringLiteral("mid-rune-power"));
    return cell;
}

QWidget *MidRuneDossier::mini(const QString &label, qint64 count)
{
    // The line must be the card's direct child, since miniCells() reads it back through child().
    auto *line = new MidFigureLine(QString::number(count), midNumberStyle(midStyle().textPrimary), 6, label.toUpper(),
                                   midCaptionStyle());
    return new PgaV3Card(line);
}

MidFigureLine *MidRuneDossier::runeTypePill(const QString &name, qint64 count)
{
    // A single rune shows its name alone, and MidFigureLine then drops the gap of 4. A count of 2
    // puts "2×" before the name.
    const QString figure = count > 1 ? QString::number(count) + u'×' : QString();
    return new MidFigureLine(figure, midNumberStyle(midStyle().textPrimary), 4, name, midNameStyle(), midStyle().border);
}

QList<MidFigureLine *> MidRuneDossier::miniCells() const
{
    QList<MidFigureLine *> cells;
    // MidRuneMinis has no Q_OBJECT, so qobject_cast cannot be used on it. If index 1 does not
    // exist, value() yields null and the list stays empty.
    if (const auto *minis = dynamic_cast<const MidRuneMinis *>(items().value(1))) {
        // The static_cast holds because midRuneMinis() fills the cells exclusively with cards from
        // mini().
        for (QWidget *card : minis->cells())
            cells.append(qobject_cast<MidFigureLine *>(static_cast<PgaV3Card *>(card)->child()));
    }
    return cells;
}

// --- MidDamageDelivery -------------------------------------------------------------------------

QList<MidDamageDelivery::Segment> MidDamageDelivery::segments(qint64 heroDamage, std::optional<qint64> fightDamage)
{
    if (!fightDamage)
        return {};
    // 3000 of 12000 gives 0.25 and 0.75, so flexes 25 and 75. With no hero damage the divisor is
    // 1, and any fight damage of 1 or more is clamped to a full share.
    const double d = heroDamage > 0 ? static_cast<double>(heroDamage) : 1.0;
    const double inFights = std::clamp(static_cast<double>(*fightDamage) / d, 0.0, 1.0);
    const double other = std::clamp(1 - inFights, 0.0, 1.0);
    // The lower bound keeps a tiny share visible: 0.004 rounds to 0 and is raised to 1.
    const auto flex = [](double share) { return std::clamp(static_cast<int>(std::round(share * 100)), 1, 100); };
    QList<Segment> out;
    // A share of 0 gets no segment, so a fight damage of 0 leaves "OTHER" alone across the whole
    // bar.
    if (inFights > 0)
        out.append({fmtN(*fightDamage) + QStringLiteral(" IN FIGHTS"), flex(inFights), true});
    if (other > 0)
        out.append({QStringLiteral("OTHER"), flex(other), false});
    return out;
}

MidFigureLine *MidDamageDelivery::objChip(const QString &value, const QString &label, bool highlight)
{
    const PgaV3PhaseStyle &st = midStyle();
    return new MidFigureLine(value, midNumberStyle(highlight ? st.good : st.textPrimary), 6, label.toUpper(),
                             midCaptionStyle(), highlight ? st.good : st.border);
}

MidDamageDelivery::MidDamageDelivery(qint64 heroDamage, std::optional<qint64> fightDamage,
                                     std::optional<qint64> towerDamage, std::optional<qint64> buildingDamage,
                                     std::optional<qint64> roshan, QWidget *parent)
    : PhaseColumn(parent)
{
    m_header = new MidFigureLine(fmtN(heroDamage), PgaV3TextStyles::numberLg(), 8, QStringLiteral("HERO DAMAGE"),
                                 midCaptionStyle());
    add(m_header);
    // An absent fight damage means no bar at all, unlike a known 0, which still draws one.
    if (fightDamage) {
        m_split = new MidSplitBar(segments(heroDamage, fightDamage));
        add(m_split, kSplitGap);
    }
    // Absent objective values become 0 here and so produce no chip below.
    const qint64 towers = towerDamage.value_or(0);
    const qint64 buildings = buildingDamage.value_or(0);
    const qint64 roshanCount = roshan.value_or(0);
    if (towers > 0)
        m_chips.append(objChip(fmtN(towers), QStringLiteral("Tower Dmg"), false));
    // Equal figures would show the same number twice: 2400 and 2400 give the tower chip alone,
    // 2400 and 3100 give both.
    if (buildings > 0 && buildings != towers)
        m_chips.append(objChip(fmtN(buildings), QStringLiteral("Buildings"), false));
    if (roshanCount > 0)
        m_chips.append(objChip(QString::number(roshanCount), QStringLiteral("Roshan"), true));
    // The iterator pair copies the MidFigureLine pointers into the QWidget list midWrap() expects,
    // as QList does not convert between the two types by itself.
    if (!m_chips.isEmpty())
        add(midWrap({m_chips.begin(), m_chips.end()}, kChipSpacing), kChipGap);
}

// --- MidLeadRow --------------------------------------------------------------------------------

MidLeadRow::MidLeadRow(QWidget *lead, QWidget *rest, double gap, QWidget *parent)
    : QWidget(parent), m_lead(lead), m_rest(rest), m_gap(gap)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    lead->setParent(this);
    rest->setParent(this);
}

int MidLeadRow::restWidth(int width) const
{
    // With a width of 300, a lead of 72 and a gap of 12 at zoom 1 the rest gets 216. A row too
    // narrow for the lead and the gap gives it 0.
    return std::max(0, width - m_lead->sizeHint().width() - zoomedPx(m_gap));
}

QSize MidLeadRow::sizeHint() const
{
    const QSize lead = m_lead->sizeHint();
    const QSize rest = m_rest->sizeHint();
    return {lead.width() + zoomedPx(m_gap) + rest.width(), std::max(lead.height(), rest.height())};
}

int MidLeadRow::heightForWidth(int width) const
{
    // Has to use the same widths as resizeEvent(), otherwise the children would be measured for
    // one width and laid out at another.
    return std::max(pgaV3HeightFor(m_lead, m_lead->sizeHint().width()), pgaV3HeightFor(m_rest, restWidth(width)));
}

void MidLeadRow::resizeEvent(QResizeEvent *)
{
    const int leadWidth = m_lead->sizeHint().width();
    const int leadHeight = pgaV3HeightFor(m_lead, leadWidth);
    // The lead keeps its hinted width at the left edge whatever the row's width; the shorter of
    // the two children is centred beside the taller.
    m_lead->setGeometry(0, (height() - leadHeight) / 2, leadWidth, leadHeight);
    const int restHeight = pgaV3HeightFor(m_rest, restWidth(width()));
    m_rest->setGeometry(width() - restWidth(width()), (height() - restHeight) / 2, restWidth(width()), restHeight);
}

// --- MidKpCard ---------------------------------------------------------------------------------

namespace {

// Runs before the MidKpCard object exists, like midVsBody(), so it reaches for nothing but its
// arguments and static members.
QWidget *midKpBody(std::optional<double> killParticipation, qint64 kills, qint64 deaths, qint64 assists,
                   int labelWeight)
{
    const PgaV3PhaseStyle &st = midStyle();
    auto *column = new PhaseColumn;
    column->add(MidKpCard::row(QStringLiteral("Kills"), QString::number(kills), st.good, labelWeight));
    column->add(MidKpCard::row(QStringLiteral("Deaths"), QString::number(deaths), st.bad, labelWeight),
                MidKpCard::kRowGap);
    column->add(MidKpCard::row(QStringLiteral("Assists"), QString::number(assists), st.textPrimary, labelWeight),
                MidKpCard::kRowGap);
    return new MidLeadRow(new PhaseParticipationRing(killParticipation, QString(), 72, 7), column, MidKpCard::kRingGap);
}

} // namespace

MidKpCard::MidKpCard(std::optional<double> killParticipation, qint64 kills, qint64 deaths, qint64 assists,
                     int labelWeight, QWidget *parent)
    : PgaV3Card(midKpBody(killParticipation, kills, deaths, assists, labelWeight), parent)
{
    m_ring = findChild<PhaseParticipationRing *>();
    m_rows = findChildren<MidSpreadLine *>();
}

MidSpreadLine *MidKpCard::row(const QString &label, const QString &value, QRgb color, int labelWeight)
{
    TextStyle labelStyle = midCaptionStyle();
    // Changes a local copy, so other captions keep their weight while the caller picks one for
    // these labels.
    labelStyle.weight = labelWeight;
    return new MidSpreadLine(label.toUpper(), labelStyle, value, midNumberStyle(color));
}

} // namespace kestrevan
