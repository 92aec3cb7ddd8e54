/*
 * Draws the gauges of the phase cards: a participation ring, a level ring with experience lines
 * beside it, and a bar that grows left or right from its centre. Widgets keep their figures and
 * lengths at zoom 1 and scale them while measuring and painting, so the results follow the zoom at
 * that moment. Size hints and paint code take their lines and boxes from the same helpers, such as
 * `columnLines` and `barRect`, which keeps the reserved space and the drawing in step. Missing or
 * unusable input ends as an empty gauge, not as an error.
 */
#include "presentation/widgets/pga_v3/phase_gauges/phase_gauges.h"

#include "core/theme/bundled_fonts.h"
#include "core/theme/pga_v3_kit_styles.h"
#include "core/theme/pga_v3_text_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "core/utils/pga_v3_format.h"
#include "presentation/widgets/pga_v3/phase_shared/pga_v3_phase_shared.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

const PgaV3PhaseStyle &gaugeStyle()
{
    return pgaV3KitStyle().phase;
}

// NaN needs its own test because it compares false with both limits and would pass through the
// clamp unchanged. 140 becomes 100, -5 becomes 0.
double gaugeClampPercent(std::optional<double> percent)
{
    if (!percent || std::isnan(*percent))
        return 0;
    return std::clamp(*percent, 0.0, 100.0);
}

// Tabular figures give digits one width, so numbers of equal length take the same space in the
// ring.
TextStyle gaugeCenterStyle()
{
    return phaseFace(fonts::kGeistMono, 13, 500, gaugeStyle().textPrimary).withTabularFigures();
}

TextStyle gaugeSideLabelStyle()
{
    return phaseFace(fonts::kRajdhani, 10, 600, gaugeStyle().textSecondary);
}

TextStyle gaugeLevelStyle()
{
    return PgaV3TextStyles::numberLg({.color = gaugeStyle().textPrimary, .size = 19});
}

TextStyle gaugeXpStyle()
{
    return phaseFace(fonts::kGeistMono, 13, 400, gaugeStyle().textPrimary).withTabularFigures();
}

TextStyle gaugeNextStyle()
{
    return phaseFace(fonts::kRajdhani, 10, 500, gaugeStyle().textSecondary);
}

TextStyle gaugeDiffValueStyle(QRgb color)
{
    return phaseFace(fonts::kGeistMono, 12, 500, color).withTabularFigures();
}

} // namespace

// --- RingPainter -------------------------------------------------------------------------------

void RingPainter::paint(QPainter &painter, QSizeF canvas, double zoom) const
{
    const PgaV3PhaseStyle &st = gaugeStyle();
    // The stroke is held at zoom 1, but the canvas arrives already zoomed, so the stroke alone is
    // scaled here.
    const double width = stroke * zoom;
    const QPointF centre(canvas.width() / 2, canvas.height() / 2);
    // The pen straddles the circle's outline, so the radius gives up half a stroke to stay inside
    // the canvas. A canvas of 48 with a stroke of 4 gives (48 - 4) / 2 = 22, and the outer edge
    // lies at 24. The height is not considered; the widgets below pass squares.
    const double radius = (canvas.width() - width) / 2;
    // Leaving before `save` keeps the painter's state balanced when the stroke is as wide as the
    // canvas or wider.
    if (radius <= 0)
        return;
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgba(st.gaugeTrack), width));
    painter.drawEllipse(circle);
    const double fraction = std::clamp(percent, 0.0, 100.0) / 100;
    // Round caps reach past the ends of an arc, so 0 percent draws no arc and leaves the bare
    // track. Qt takes angles in sixteenths of a degree: 25 percent gives a span of -1440, a
    // quarter turn from the top to three o'clock.
    if (fraction > 0) {
        QPen arc(QColor::fromRgba(st.accent), width);
        arc.setCapStyle(Qt::RoundCap);
        painter.setPen(arc);
        // Qt counts angles anticlockwise from three o'clock: start at the top, sweep clockwise.
        painter.drawArc(circle, 90 * 16, -qRound(fraction * 360 * 16));
    }
    painter.restore();
}

// Compares the ring's own values only. A changed canvas, zoom or theme colour is not noticed here
// and needs its repaint from elsewhere.
bool RingPainter::shouldRepaint(const RingPainter &old) const
{
    return old.percent != percent || old.stroke != stroke;
}

// --- PhaseParticipationRing --------------------------------------------------------------------

PhaseParticipationRing::PhaseParticipationRing(std::optional<double> percent, const QString &label, double size,
                                               double stroke, QWidget *parent)
    : QWidget(parent), m_percent(percent), m_label(label), m_size(size), m_stroke(stroke)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(centerText());
}

double PhaseParticipationRing::fill() const
{
    return gaugeClampPercent(m_percent);
}

// A missing percentage shows a dash, but NaN counts as present and shows "0%". The number is
// rounded after clamping, so 66.5 gives "67%" and 150 gives "100%".
QString PhaseParticipationRing::centerText() const
{
    if (!m_percent)
        return QStringLiteral("—");
    return QString::number(static_cast<qint64>(std::round(fill()))) + u'%';
}

QSize PhaseParticipationRing::sizeHint() const
{
    // The gap belongs to the label, so a ring without one asks for no more than its own square.
    const double labelWidth = m_label.isEmpty() ? 0 : zoomed(kLabelGap) + TextPainter::width(gaugeSideLabelStyle(), m_label);
    return {phaseCeil(zoomed(m_size) + labelWidth), phaseCeil(zoomed(m_size))};
}

// Leaves the label out, so a tight layout may take the label's room but not the ring's.
QSize PhaseParticipationRing::minimumSizeHint() const
{
    return {phaseCeil(zoomed(m_size)), phaseCeil(zoomed(m_size))};
}

void PhaseParticipationRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double side = zoomed(m_size);
    painter.save();
    // The ring sits at the left edge, centred in height. The shift is undone before the label is
    // drawn, since the label's box is in widget coordinates.
    painter.translate(0, (height() - side) / 2);
    ring().paint(painter, QSizeF(side, side), UiScale::instance().zoom());
    TextPainter::draw(painter, QRectF(0, 0, side, side), Qt::AlignCenter, centerText(), gaugeCenterStyle());
    painter.restore();
    if (!m_label.isEmpty()) {
        const double left = side + zoomed(kLabelGap);
        // The width is held at 0 or more because the widget can be as narrow as the ring, leaving
        // nothing after the gap.
        drawPhaseLine(painter, QRectF(left, 0, std::max(0.0, width() - left), height()),
                      Qt::AlignLeft | Qt::AlignVCenter, m_label, gaugeSideLabelStyle());
    }
}

// --- PhaseLevelBlock ---------------------------------------------------------------------------

PhaseLevelBlock::PhaseLevelBlock(std::optional<qint64> level, std::optional<qint64> xp,
                                 std::optional<QString> xpToNext, const QString &label, QWidget *parent)
    : QWidget(parent), m_level(level), m_xp(xp), m_xpToNext(std::move(xpToNext)), m_label(label)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(m_label);
}

// Reads text of the form "done/next" as a percentage: "1250/2500" gives 50. Missing text, text
// without a slash and a target of 0 or less give 0.
double PhaseLevelBlock::progressPercent(const std::optional<QString> &xpToNext)
{
    if (!xpToNext || !xpToNext->contains(u'/'))
        return 0;
    const QStringList parts = xpToNext->split(u'/');
    const auto number = [](const QString &part) {
        bool ok = false;
        const double value = part.trimmed().toDouble(&ok);
        return ok && std::isfinite(value) ? value : 0.0;
    };
    // The slash found above guarantees two parts; anything after a second slash is ignored.
    const double done = number(parts.value(0));
    const double next = number(parts.value(1));
    if (next <= 0)
        return 0;
    // More than the target, such as 3000 of 2500, stays at 100, and a negative count stays at 0.
    return std::clamp(done / next * 100, 0.0, 100.0);
}

// An unknown level shows a dash, whereas unknown experience is written as zero by `xpText`.
QString PhaseLevelBlock::levelText() const
{
    return m_level ? QString::number(*m_level) : QStringLiteral("—");
}

QString PhaseLevelBlock::xpText() const
{
    return fmtN(m_xp.value_or(0)) + QStringLiteral(" XP");
}

// Tests only for non-empty text, not for a slash, so this line can appear while `progressPercent`
// gives 0.
std::optional<QString> PhaseLevelBlock::nextText() const
{
    if (!m_xpToNext || m_xpToNext->isEmpty())
        return std::nullopt;
    return *m_xpToNext + QStringLiteral(" to next");
}

// Used by both `sizeHint` and `paintEvent`, so a line added here is measured and drawn alike. The
// third line exists only when `nextText` has a value.
QList<std::pair<QString, TextStyle>> PhaseLevelBlock::columnLines() const
{
    QList<std::pair<QString, TextStyle>> lines{{m_label.toUpper(), PhaseSubHeader::style()}, {xpText(), gaugeXpStyle()}};
    if (const std::optional<QString> next = nextText())
        lines.append({*next, gaugeNextStyle()});
    return lines;
}

QSize PhaseLevelBlock::sizeHint() const
{
    double columnWidth = 0;
    double columnHeight = 0;
    for (const auto &[text, style] : columnLines()) {
        columnWidth = std::max(columnWidth, TextPainter::width(style, text));
        // The gap goes before each line but the first, recognised by the height still being 0.
        // Lines of 12, 16 and 12 with a gap of 2 add up to 12, 30 and 44.
        columnHeight += style.lineHeight() + (columnHeight > 0 ? zoomed(kLineGap) : 0);
    }
    const double pad = zoomed(kPadding);
    return {phaseCeil(2 * pad + zoomed(kRing) + zoomed(kColumnGap) + columnWidth),
            phaseCeil(2 * pad + std::max(zoomed(kRing), columnHeight))};
}

// Drops the width of the text but keeps the full height, which does not depend on the width.
QSize PhaseLevelBlock::minimumSizeHint() const
{
    const double pad = zoomed(kPadding);
    return {phaseCeil(2 * pad + zoomed(kRing) + zoomed(kColumnGap)), sizeHint().height()};
}

void PhaseLevelBlock::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The card comes first because the ring and the text are drawn over it.
    paintPhaseCard(painter, rect());
    const double pad = zoomed(kPadding);
    const double side = zoomed(kRing);
    const double ringTop = (height() - side) / 2;
    painter.save();
    painter.translate(pad, ringTop);
    ring().paint(painter, QSizeF(side, side), UiScale::instance().zoom());
    TextPainter::draw(painter, QRectF(0, 0, side, side), Qt::AlignCenter, levelText(), gaugeLevelStyle());
    painter.restore();

    const QList<std::pair<QString, TextStyle>> lines = columnLines();
    double columnHeight = 0;
    // Must add up the same way as in `sizeHint`, or the column would no longer fit the height
    // asked for.
    for (const auto &line : lines)
        columnHeight += line.second.lineHeight() + (columnHeight > 0 ? zoomed(kLineGap) : 0);
    const double left = pad + side + zoomed(kColumnGap);
    const double columnWidth = std::max(0.0, width() - left - pad);
    // The column is centred by its own height, apart from the ring, so two lines sit as evenly as
    // three.
    double y = (height() - columnHeight) / 2;
    for (const auto &[text, style] : lines) {
        drawPhaseLine(painter, QRectF(left, y, columnWidth, style.lineHeight()), Qt::AlignLeft | Qt::AlignVCenter, text,
                      style);
        y += style.lineHeight() + zoomed(kLineGap);
    }
}

// --- PhaseDiffBar ------------------------------------------------------------------------------

PhaseDiffBar::PhaseDiffBar(const QString &label, double value, double scale, Format format, QWidget *parent)
    : QWidget(parent), m_label(label), m_value(value), m_scale(scale), m_format(std::move(format))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(m_label);
}

// Only the plus is added here; the sign of a negative value is left to the format function.
QString PhaseDiffBar::valueText() const
{
    const QString text = m_format ? m_format(m_value) : QString();
    return m_value > 0 ? u'+' + text : text;
}

QRgb PhaseDiffBar::toneColor() const
{
    const PgaV3PhaseStyle &st = gaugeStyle();
    if (m_value > 0)
        return st.good;
    if (m_value < 0)
        return st.bad;
    return st.textSecondary;
}

double PhaseDiffBar::fraction() const
{
    if (!(m_scale > 0) || std::isnan(m_value))
        return 0;
    return std::clamp(m_value, -m_scale, m_scale) / m_scale;
}

// The header is as high as the taller of label and value. Colour 0 will do, as only the line
// height is read. The width is a parameter so that `sizeHint` can measure without a laid-out
// widget.
QRectF PhaseDiffBar::barRect(int width) const
{
    const double top = PhaseSubHeader::style().lineHeight();
    const double headerHeight = std::max(top, gaugeDiffValueStyle(0).lineHeight());
    return {0, headerHeight + zoomed(kBarGap), static_cast<double>(width), zoomed(kBarHeight)};
}

// Each direction has half the bar. In a bar 200 wide, -0.25 gives a length of 25, so the fill runs
// from 75 to 100, ending at the centre. A fraction of 0 gives an empty box, which `paintEvent`
// skips.
QRectF PhaseDiffBar::fillRect(int width) const
{
    const QRectF bar = barRect(width);
    const double length = std::abs(fraction()) * bar.width() / 2;
    if (length <= 0)
        return {};
    const double centre = bar.center().x();
    return fraction() > 0 ? QRectF(centre, bar.top(), length, bar.height())
                          : QRectF(centre - length, bar.top(), length, bar.height());
}

QSize PhaseDiffBar::sizeHint() const
{
    const QRectF bar = barRect(phaseCeil(zoomed(kUnboundedWidth)));
    // The bar's bottom already includes the header and the gap above it, so it is the full height.
    return {phaseCeil(bar.width()), phaseCeil(bar.bottom())};
}

QSize PhaseDiffBar::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void PhaseDiffBar::paintEvent(QPaintEvent *)
{
    const PgaV3PhaseStyle &st = gaugeStyle();
    QPainter painter(this);
    const QRectF bar = barRect(width());
    // Takes the gap back off the bar's top to recover the header height that `barRect` worked out.
    const QRectF header(0, 0, width(), bar.top() - zoomed(kBarGap));
    const TextStyle valueStyle = gaugeDiffValueStyle(toneColor());
    const QString value = valueText();
    // The value has first claim on the header, up to its full width. The label gets what is left
    // of it, less 8 px at zoom 1.
    const double valueWidth = std::min(header.width(), TextPainter::width(valueStyle, value));
    TextPainter::draw(painter, header, Qt::AlignRight | Qt::AlignVCenter, value, valueStyle);
    drawPhaseLine(painter, header.adjusted(0, 0, -valueWidth - zoomed(8), 0), Qt::AlignLeft | Qt::AlignVCenter,
                  m_label.toUpper(), PhaseSubHeader::style());

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double radius = bar.height() / 2;
    painter.setBrush(QColor::fromRgba(st.gaugeTrack));
    painter.drawRoundedRect(bar, radius, radius);
    // Marks the zero point in the middle, 1 px wide at any zoom. It is drawn before the fill,
    // which starts from this point.
    painter.fillRect(QRectF(bar.width() / 2 - 0.5, bar.top(), 1, bar.height()), QColor::fromRgba(st.gaugeTrack));
    const QRectF fill = fillRect(width());
    if (!fill.isEmpty()) {
        // The opacity stays set on the painter, so anything to be drawn at full strength has to
        // come before the fill.
        painter.setOpacity(kFillOpacity);
        painter.setBrush(QColor::fromRgba(toneColor()));
        // A fill narrower than the bar is high takes a smaller radius: 4 wide in a bar 8 high
        // gives 2 instead of 4.
        const double fillRadius = std::min(radius, fill.width() / 2);
        painter.drawRoundedRect(fill, fillRadius, fillRadius);
    }
}

} // namespace kestrevan
