/*
 * Draws the stat cards as a common shell around a body that each card fills in. The base widget
 * lays out the padding, the uppercased heading and the gap; it calls bodySize() when a size is
 * asked for and paintBody() when the card is painted. Both take their texts from the same
 * accessors, such as counts() or figureText(), so what is measured is what is drawn. The two must
 * stay in step: a line, gap or font changed in bodySize() has to change in paintBody() too, or the
 * card's height no longer fits its contents.
 */
#include "presentation/widgets/pga_v3/phase_stat_cards/phase_stat_cards.h"

#include "core/theme/bundled_fonts.h"
#include "core/theme/pga_v3_kit_styles.h"
#include "core/theme/pga_v3_text_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "core/utils/pga_v3_format.h"
#include "presentation/widgets/pga_v3/atoms/pga_v3_box_paint.h"
#include "presentation/widgets/pga_v3/phase_shared/pga_v3_phase_shared.h"

#include <QPainter>

#include <cmath>

namespace kestrevan {

namespace {

const PgaV3PhaseStyle &cardStyle()
{
    return pgaV3KitStyle().phase;
}

TextStyle cardCaptionStyle()
{
    return phaseFace(fonts::kRajdhani, 10, 500, cardStyle().textSecondary);
}

// The unit after a large figure: "%", " deaths".
TextStyle cardUnitStyle()
{
    return phaseFace(fonts::kRajdhani, 17, 600, cardStyle().textMuted);
}

TextStyle cardSlashStyle()
{
    return phaseFace(fonts::kRajdhani, 21, 500, cardStyle().textMuted);
}

TextStyle cardBoxFigureStyle(QRgb color)
{
    return PgaV3TextStyles::numberLg({.color = color, .size = 19});
}

// A large figure with its unit on one baseline, from `left` in a line box at `top`.
void cardDrawFigure(QPainter &painter, QPointF topLeft, const QString &figure, const TextStyle &figureStyle,
                    const QString &unit)
{
    // The baseline is worked out from the figure's face alone and the unit is set on it too; if
    // each text used its own baseline, two faces of different size would not line up.
    const TextStyle unitStyle = cardUnitStyle();
    const double baseline = topLeft.y() + phaseBaseline(figureStyle);
    TextPainter::drawAtBaseline(painter, QPointF(topLeft.x(), baseline), figure, figureStyle);
    // The unit starts exactly where the figure ends, so a gap has to be part of the unit text: "
    // deaths" brings its own space, "%" sits tight against the digits.
    TextPainter::drawAtBaseline(painter, QPointF(topLeft.x() + TextPainter::width(figureStyle, figure), baseline), unit,
                                unitStyle);
}

} // namespace

// --- PhaseStatCard -----------------------------------------------------------------------------

PhaseStatCard::PhaseStatCard(const QString &title, double bodyGap, QWidget *parent)
    : QWidget(parent), m_title(title), m_bodyGap(bodyGap)
{
    // With a fixed vertical policy the layout gives the card the height of sizeHint() and no more,
    // so that hint has to cover the whole body.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(title);
}

// The wider of heading and body decides the width. At zoom 1 a 90 px heading over a 168 px body
// gives 168 + 2 * 12 = 192 px.
QSize PhaseStatCard::sizeHint() const
{
    const double pad = zoomed(kPadding);
    const TextStyle header = PhaseSubHeader::style();
    const QSizeF body = bodySize();
    const double width = std::max(TextPainter::width(header, m_title.toUpper()), body.width());
    return {phaseCeil(width + 2 * pad), phaseCeil(2 * pad + header.lineHeight() + zoomed(m_bodyGap) + body.height())};
}

// Lets a layout squeeze the card down to its two paddings, 24 px at zoom 1, without the texts
// forcing a wider column. The height is not negotiable and stays that of sizeHint().
QSize PhaseStatCard::minimumSizeHint() const
{
    return {phaseCeil(2 * zoomed(kPadding)), sizeHint().height()};
}

void PhaseStatCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintPhaseCard(painter, rect());
    const double pad = zoomed(kPadding);
    const TextStyle header = PhaseSubHeader::style();
    // A card narrower than its two paddings would give a negative width here; the bodies get 0
    // instead.
    const double inner = std::max(0.0, width() - 2 * pad);
    drawPhaseLine(painter, QRectF(pad, pad, inner, header.lineHeight()), Qt::AlignLeft | Qt::AlignVCenter,
                  m_title.toUpper(), header);
    // The same sum as in sizeHint(), so at the hinted height the box left for the body is as high
    // as bodySize() asked. With a 14 px heading line and a gap of 10 the body starts at 12 + 14 +
    // 10 = 36.
    const double top = pad + header.lineHeight() + zoomed(m_bodyGap);
    paintBody(painter, QRectF(pad, top, inner, std::max(0.0, height() - top - pad)));
}

// --- PhaseKdaCard ------------------------------------------------------------------------------

PhaseKdaCard::PhaseKdaCard(const QString &title, qint64 kills, qint64 deaths, qint64 assists, QWidget *parent)
    : PhaseStatCard(title, 10, parent), m_kills(kills), m_deaths(deaths), m_assists(assists)
{
}

// The order is tied to kdaCaptions(): bodySize() and paintBody() read both lists with the same
// index.
QList<PhaseCardText> PhaseKdaCard::counts() const
{
    const PgaV3PhaseStyle &st = cardStyle();
    return {{QString::number(m_kills), st.good},
            {QString::number(m_deaths), st.bad},
            {QString::number(m_assists), st.textPrimary}};
}

namespace {

// Built on the first call and kept, so references to its entries stay valid. The index is not
// range checked, so another entry in counts() needs a caption here as well.
const std::array<QString, 3> &kdaCaptions()
{
    static const std::array<QString, 3> captions{QStringLiteral("KILLS"), QStringLiteral("DEATHS"),
                                                 QStringLiteral("ASSISTS")};
    return captions;
}

} // namespace

QSizeF PhaseKdaCard::bodySize() const
{
    const TextStyle caption = cardCaptionStyle();
    const QList<PhaseCardText> texts = counts();
    // Two slashes, each with space on both sides. With an 8 px slash at zoom 1 this is 2 * (2 * 12
    // + 8) = 64 px before the columns are added.
    double width = 2 * (2 * zoomed(kSlashSpace) + TextPainter::width(cardSlashStyle(), QStringLiteral("/")));
    for (int i = 0; i < texts.size(); ++i) {
        // A column is as wide as the wider of its figure and its caption. The figure is measured
        // without its colour, which has no effect on the width.
        width += std::max(TextPainter::width(PgaV3TextStyles::numberLg(), texts[i].text),
                          TextPainter::width(caption, kdaCaptions()[static_cast<std::size_t>(i)]));
    }
    return {width, PgaV3TextStyles::numberLg().lineHeight() + zoomed(kCaptionGap) + caption.lineHeight()};
}

// Moves x through the same widths that bodySize() added up, from the left edge of the box. The
// columns are not stretched, so spare width stays empty on the right.
void PhaseKdaCard::paintBody(QPainter &painter, const QRectF &box) const
{
    const TextStyle caption = cardCaptionStyle();
    const TextStyle slash = cardSlashStyle();
    const QList<PhaseCardText> texts = counts();
    const double figureHeight = PgaV3TextStyles::numberLg().lineHeight();
    double x = box.left();
    for (int i = 0; i < texts.size(); ++i) {
        if (i > 0) {
            x += zoomed(kSlashSpace);
            const double w = TextPainter::width(slash, QStringLiteral("/"));
            // The slash is centred on the line of the figures only, leaving the caption row below
            // it free.
            TextPainter::draw(painter, QRectF(x, box.top(), w, figureHeight), Qt::AlignLeft | Qt::AlignVCenter,
                              QStringLiteral("/"), slash);
            x += w + zoomed(kSlashSpace);
        }
        const TextStyle figure = PgaV3TextStyles::numberLg({.color = texts[i].color});
        const QString &label = kdaCaptions()[static_cast<std::size_t>(i)];
        const double w = std::max(TextPainter::width(figure, texts[i].text), TextPainter::width(caption, label));
        TextPainter::draw(painter, QRectF(x, box.top(), w, figureHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          texts[i].text, figure);
        TextPainter::draw(painter, QRectF(x, box.top() + figureHeight + zoomed(kCaptionGap), w, caption.lineHeight()),
                          Qt::AlignLeft | Qt::AlignVCenter, label, caption);
        x += w;
    }
}

// --- PhaseTfCard -------------------------------------------------------------------------------

PhaseTfCard::PhaseTfCard(const QString &title, std::optional<double> percent, const QString &caption,
                         QWidget *parent)
    : PhaseStatCard(title, kLineGap, parent), m_percent(percent), m_caption(caption)
{
}

// Values that are not finite have to be caught before the cast, since converting them to an
// integer is undefined. 62.5 gives "63", and 120 gives "120" although the bar stops at full.
QString PhaseTfCard::figureText() const
{
    if (!m_percent || !std::isfinite(*m_percent))
        return QStringLiteral("—");
    return QString::number(static_cast<qint64>(std::round(*m_percent)));
}

// NaN needs its own test because std::clamp would hand it back unchanged and it would end up in
// the bar's width. 62.5 gives 0.625, 120 gives 1 and -5 gives 0.
double PhaseTfCard::barFraction() const
{
    if (!m_percent || std::isnan(*m_percent))
        return 0;
    return std::clamp(*m_percent, 0.0, 100.0) / 100;
}

// The bar adds to the height but not to the width, as it stretches to whatever box it is given.
QSizeF PhaseTfCard::bodySize() const
{
    const TextStyle figure = PgaV3TextStyles::numberXl();
    const TextStyle caption = cardCaptionStyle();
    const double width = std::max(TextPainter::width(figure, figureText()) +
                                      TextPainter::width(cardUnitStyle(), QStringLiteral("%")),
                                  TextPainter::width(caption, this->caption()));
    return {width, figure.lineHeight() + zoomed(kLineGap) + zoomed(kBarHeight) + zoomed(kLineGap) + caption.lineHeight()};
}

void PhaseTfCard::paintBody(QPainter &painter, const QRectF &box) const
{
    const PgaV3PhaseStyle &st = cardStyle();
    const TextStyle figure = PgaV3TextStyles::numberXl();
    cardDrawFigure(painter, box.topLeft(), figureText(), figure, QStringLiteral("%"));
    const QRectF bar(box.left(), box.top() + figure.lineHeight() + zoomed(kLineGap), box.width(), zoomed(kBarHeight));
    // Keeps the missing pen, the brush and the antialiasing to the bar; the caption is drawn after
    // the restore with the painter as it was.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double radius = bar.height() / 2;
    painter.setBrush(QColor::fromRgba(st.gaugeTrack));
    painter.drawRoundedRect(bar, radius, radius);
    // At 0 the track is left alone. Otherwise the fill lies over it from the same left edge: 62.5
    // percent of a 200 px bar is 125 px.
    if (barFraction() > 0) {
        painter.setBrush(QColor::fromRgba(st.accent));
        painter.drawRoundedRect(QRectF(bar.topLeft(), QSizeF(bar.width() * barFraction(), bar.height())), radius,
                                radius);
    }
    painter.restore();
    const TextStyle caption = cardCaptionStyle();
    drawPhaseLine(painter, QRectF(box.left(), bar.bottom() + zoomed(kLineGap), box.width(), caption.lineHeight()),
                  Qt::AlignLeft | Qt::AlignVCenter, this->caption(), caption);
}

// --- PhaseSurvivalCard -------------------------------------------------------------------------

PhaseSurvivalCard::PhaseSurvivalCard(qint64 deaths, qint64 assists, QWidget *parent)
    : PhaseStatCard(QStringLiteral("Survival & Presence"), kLineGap, parent), m_deaths(deaths), m_assists(assists)
{
}

// The numbers fill the text in the order of the arg() calls, assists first: 3 deaths and 7 assists
// read "7 assists on 3 deaths".
PhaseCardText PhaseSurvivalCard::line() const
{
    const PgaV3PhaseStyle &st = cardStyle();
    if (m_deaths == 0)
        return {QStringLiteral("Flawless · stayed alive when it mattered"), st.good};
    return {QStringLiteral("%1 assists on %2 deaths").arg(m_assists).arg(m_deaths), st.textSecondary};
}

namespace {

// The weight changes the text's width, so bodySize() and paintBody() have to pass the same flag;
// both derive it from m_deaths == 0.
TextStyle survivalLineStyle(const PhaseCardText &line, bool flawless)
{
    return phaseFace(fonts::kGeist, 12, flawless ? 600 : 400, line.color);
}

} // namespace

QSizeF PhaseSurvivalCard::bodySize() const
{
    const TextStyle figure = PgaV3TextStyles::numberXl();
    const PhaseCardText text = line();
    const TextStyle lineStyle = survivalLineStyle(text, m_deaths == 0);
    const double width = std::max(TextPainter::width(figure, figureText()) +
                                      TextPainter::width(cardUnitStyle(), QStringLiteral(" deaths")),
                                  TextPainter::width(lineStyle, text.text));
    return {width, figure.lineHeight() + zoomed(kLineGap) + lineStyle.lineHeight()};
}

void PhaseSurvivalCard::paintBody(QPainter &painter, const QRectF &box) const
{
    const TextStyle figure = PgaV3TextStyles::numberXl();
    cardDrawFigure(painter, box.topLeft(), figureText(), figure, QStringLiteral(" deaths"));
    const PhaseCardText text = line();
    const TextStyle lineStyle = survivalLineStyle(text, m_deaths == 0);
    drawPhaseLine(painter, QRectF(box.left(), box.top() + figure.lineHeight() + zoomed(kLineGap), box.width(),
                                  lineStyle.lineHeight()),
                  Qt::AlignLeft | Qt::AlignVCenter, text.text, lineStyle);
}

// --- PhaseDmgHealCard --------------------------------------------------------------------------

PhaseDmgHealCard::PhaseDmgHealCard(const QString &title, qint64 damage, qint64 healing, const QString &damageLabel,
                                   const QString &healingLabel, QWidget *parent)
    : PhaseStatCard(title, 10, parent), m_damage(damage), m_healing(healing), m_damageLabel(damageLabel),
      m_healingLabel(healingLabel)
{
}

// The reduced opacity travels with the text so that paintBody() can apply it to the caption below
// the figure as well.
PhaseCardText PhaseDmgHealCard::healingFigure() const
{
    const PgaV3PhaseStyle &st = cardStyle();
    if (m_healing > 0)
        return {fmtN(m_healing), st.good};
    return {fmtN(m_healing), st.textPrimary, st.mutedOpacity};
}

PhaseCardText PhaseDmgHealCard::damageFigure() const
{
    return {fmtN(m_damage), cardStyle().textPrimary};
}

// Both boxes take the width of the wider content, so they come out equal. With contents of 60 and
// 48 px at zoom 1 the body is 2 * (60 + 2 * 10) + 20 = 180 px wide.
QSizeF PhaseDmgHealCard::bodySize() const
{
    const TextStyle caption = cardCaptionStyle();
    // Only the metrics are used here, so the colour does not matter.
    const TextStyle figure = cardBoxFigureStyle(0);
    const double healing = std::max(TextPainter::width(figure, healingFigure().text), TextPainter::width(caption, healingLabel()));
    const double damage = std::max(TextPainter::width(figure, damageFigure().text), TextPainter::width(caption, damageLabel()));
    const double pad = zoomed(kBoxPadding);
    return {2 * (std::max(healing, damage) + 2 * pad) + zoomed(kBoxGap),
            2 * pad + figure.lineHeight() + zoomed(kCaptionGap) + caption.lineHeight()};
}

void PhaseDmgHealCard::paintBody(QPainter &painter, const QRectF &box) const
{
    const PgaV3PhaseStyle &st = cardStyle();
    const TextStyle caption = cardCaptionStyle();
    const double pad = zoomed(kBoxPadding);
    // Undoes the sum in bodySize(): a 180 px box gives (180 - 20) / 2 = 80 px per cell, of which
    // 60 px are left inside the padding.
    const double boxWidth = std::max(0.0, (box.width() - zoomed(kBoxGap)) / 2);
    const auto drawBox = [&](double left, const PhaseCardText &figure, const QString &label) {
        const QRectF cell(left, box.top(), boxWidth, box.height());
        // Drawn before the opacity is set, so the frame keeps its full strength when the contents
        // are dimmed.
        paintPgaV3Box(painter, cell, 0, st.border, st.radius);
        // Limits the opacity to this cell; without the restore, a dimmed healing box would dim the
        // damage box drawn after it.
        painter.save();
        painter.setOpacity(figure.opacity);
        const TextStyle figureStyle = cardBoxFigureStyle(figure.color);
        const double inner = std::max(0.0, boxWidth - 2 * pad);
        drawPhaseLine(painter, QRectF(left + pad, cell.top() + pad, inner, figureStyle.lineHeight()),
                      Qt::AlignLeft | Qt::AlignVCenter, figure.text, figureStyle);
        drawPhaseLine(painter,
                      QRectF(left + pad, cell.top() + pad + figureStyle.lineHeight() + zoomed(kCaptionGap), inner,
                             caption.lineHeight()),
                      Qt::AlignLeft | Qt::AlignVCenter, label, caption);
        painter.restore();
    };
    const PhaseCardText healing = healingFigure();
    // Healing goes on the left, although the constructor takes damage first.
    drawBox(box.left(), healing, healingLabel());
    drawBox(box.left() + boxWidth + zoomed(kBoxGap), damageFigure(), damageLabel());
}

} // namespace kestrevan
