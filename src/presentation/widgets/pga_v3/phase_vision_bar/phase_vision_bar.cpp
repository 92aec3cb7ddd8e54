/*
 * Shows ward counts as a proportional bar with a wrapping legend. The constructor creates a
 * segment and a swatch for each kind with a count above 0, and a gap between neighbouring
 * segments; place() positions them on every resize. The ground behind the bar and the legend's
 * labels are painted by the parent itself. legendFor() is the single source of the legend's
 * geometry: the height calculation, the swatches and the labels all go through it and so agree.
 * Segments, swatches and legend entries share the order of shownKinds(), which lets them be
 * matched by index.
 */
#include "presentation/widgets/pga_v3/phase_vision_bar/phase_vision_bar.h"

#include "core/theme/bundled_fonts.h"
#include "core/theme/pga_v3_kit_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/pga_v3/phase_shared/pga_v3_phase_shared.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kestrevan {

namespace {

const PgaV3PhaseStyle &visionStyle()
{
    return pgaV3KitStyle().phase;
}

// Tabular figures give all digits the same width.
TextStyle visionCountStyle(QRgb color)
{
    return phaseFace(fonts::kGeistMono, 10, 500, color).withTabularFigures();
}

TextStyle visionLabelStyle()
{
    return phaseFace(fonts::kRajdhani, 10, 500, visionStyle().textSecondary);
}

TextStyle visionEmptyStyle()
{
    TextStyle s = phaseFace(fonts::kRajdhani, 10, 500, visionStyle().textSecondary);
    s.fontStyle = QFont::StyleItalic;
    return s;
}

} // namespace

const std::array<VisionKind, 3> &visionKinds()
{
    static const std::array<VisionKind, 3> kinds{VisionKind::observer, VisionKind::sentry, VisionKind::dewarded};
    return kinds;
}

const VisionKindLook &visionKindLook(VisionKind kind)
{
    const PgaV3PhaseStyle &st = visionStyle();
    // The colours are read once, on the first call, and kept from then on. The entries must follow
    // the order of the enum, whose value is the index.
    static const std::array<VisionKindLook, 3> looks{
        VisionKindLook{QStringLiteral("observer"), QStringLiteral("Observer"), st.accent, st.inkOnAccent, false},
        VisionKindLook{QStringLiteral("sentry"), QStringLiteral("Sentry"), st.textPrimary, st.inkOnLight, false},
        VisionKindLook{QStringLiteral("dewarded"), QStringLiteral("Dewarded"), st.textMuted, st.inkOnLight, true}};
    return looks[static_cast<std::size_t>(kind)];
}

// --- VisionHatchPainter ------------------------------------------------------------------------

QRgb VisionHatchPainter::stripeColor()
{
    // Swaps the alpha byte of the text colour: 0.3 * 255 = 76.5 rounds to 77, or 0x4D, which is
    // shifted into the top byte.
    return (visionStyle().textPrimary & 0x00FFFFFF) | (qRound(0.3 * 255) << 24);
}

void VisionHatchPainter::paint(QPainter &painter, QSizeF canvas) const
{
    const QRectF area(QPointF(0, 0), canvas);
    painter.fillRect(area, QColor::fromRgba(color));
    if (!hatched)
        return;
    painter.save();
    // Intersecting keeps a clip the caller has already set, such as the rounded corners from
    // visionPaintFill().
    painter.setClipRect(area, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(stripeColor()), kStripeWidth));
    const double h = canvas.height();
    // Each stripe runs from the bottom edge up to the top, h further right, so the first ones must
    // start left of the area to cover its upper left corner. With h = 30 the stripe at a = -25
    // enters the area on the left edge and reaches the top at x = 5.
    for (double a = -h; a < canvas.width(); a += kStripeStep)
        painter.drawLine(QPointF(a, h), QPointF(a + h, 0));
    painter.restore();
}

bool VisionHatchPainter::shouldRepaint(const VisionHatchPainter &old) const
{
    return old.color != color || old.hatched != hatched;
}

// --- VisionFill / VisionSegment ----------------------------------------------------------------

namespace {

void visionPaintFill(QWidget *widget, VisionKind kind, double radius)
{
    QPainter painter(widget);
    if (radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(widget->rect()), radius, radius);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipPath(clip);
    }
    const VisionKindLook &look = visionKindLook(kind);
    VisionHatchPainter{look.fill, look.hatched}.paint(painter, widget->size());
}

} // namespace

VisionFill::VisionFill(VisionKind kind, double radius, QWidget *parent) : QWidget(parent), m_kind(kind), m_radius(radius)
{
    // The mouse passes through to whatever lies beneath, as if the swatch were not there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VisionFill::paintEvent(QPaintEvent *)
{
    // The radius is stored unscaled and zoomed on each paint.
    visionPaintFill(this, m_kind, zoomed(m_radius));
}

VisionSegment::VisionSegment(VisionKind kind, qint64 count, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_count(count)
{
    setObjectName(QStringLiteral("vision-seg-") + visionKindLook(kind).name);
    setAccessibleName(visionKindLook(kind).label);
}

void VisionSegment::paintEvent(QPaintEvent *)
{
    // Opens and closes its own painter, which has to be finished before the next one starts: a
    // widget takes only one active painter at a time.
    visionPaintFill(this, m_kind, 0);
    QPainter painter(this);
    painter.setClipRect(rect());
    TextPainter::draw(painter, rect(), Qt::AlignCenter, QString::number(m_count),
                      visionCountStyle(visionKindLook(m_kind).countColor));
}

// --- PhaseVisionBar ----------------------------------------------------------------------------

PhaseVisionBar::PhaseVisionBar(qint64 observers, qint64 sentries, qint64 dewarded, QWidget *parent)
    : QWidget(parent), m_counts{observers, sentries, dewarded}
{
    // The legend wraps, so the height depends on the width; this tells layouts to ask
    // heightForWidth().
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const QList<VisionKind> kinds = shownKinds();
    // Without counts no child widgets are made and m_bar stays null, which place() checks for.
    if (kinds.isEmpty()) {
        setAccessibleName(emptyText());
        return;
    }
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("vision-bar"));
    // Counts of 4, 0 and 2 make two segments, one gap named "vision-gap-1" and two swatches. Qt's
    // parent relation owns the widgets; the lists only refer to them. Swatches belong to the outer
    // widget because they lie below the bar.
    for (int i = 0; i < kinds.size(); ++i) {
        if (i > 0) {
            auto *gap = new QWidget(m_bar);
            gap->setObjectName(QStringLiteral("vision-gap-%1").arg(i));
            m_gaps.append(gap);
        }
        m_segments.append(new VisionSegment(kinds[i], count(kinds[i]), m_bar));
        auto *swatch = new VisionFill(kinds[i], 2, this);
        swatch->setObjectName(QStringLiteral("vision-swatch-") + visionKindLook(kinds[i]).name);
        m_swatches.append(swatch);
    }
}

qint64 PhaseVisionBar::count(VisionKind kind) const
{
    // Relies on m_counts being filled in the order of the enum.
    return m_counts[static_cast<std::size_t>(kind)];
}

QList<VisionKind> PhaseVisionBar::shownKinds() const
{
    QList<VisionKind> kinds;
    for (VisionKind kind : visionKinds()) {
        if (count(kind) > 0)
            kinds.append(kind);
    }
    return kinds;
}

// Lays the entries out from left to right and starts a new row when one would not fit. At zoom 1
// and 130 px, entries of 56, 48 and 62 px start at 0 and 70, and the third, due at 132, moves to
// the next row. With 12 px lines the rows lie at 38 and 54, and the height is 66.
QList<PhaseVisionBar::LegendEntry> PhaseVisionBar::legendFor(int width, double *height) const
{
    const TextStyle label = visionLabelStyle();
    const double lineHeight = std::max(zoomed(kSwatch), label.lineHeight());
    const double top = zoomed(kBarHeight) + zoomed(kLegendGap);
    QList<LegendEntry> entries;
    double x = 0;
    double y = top;
    for (VisionKind kind : shownKinds()) {
        const double labelWidth = TextPainter::width(label, visionKindLook(kind).label);
        const double entryWidth = zoomed(kSwatch) + zoomed(kSwatchLabelGap) + labelWidth;
        // The test for x > 0 keeps an entry wider than the whole widget on the row it starts,
        // instead of leaving an empty row above it.
        if (x > 0 && x + entryWidth > width) {
            x = 0;
            y += lineHeight + zoomed(kLineGap);
        }
        const QRectF swatch(x, y + (lineHeight - zoomed(kSwatch)) / 2, zoomed(kSwatch), zoomed(kSwatch));
        entries.append({swatch, QRectF(swatch.right() + zoomed(kSwatchLabelGap), y, labelWidth, lineHeight)});
        x += entryWidth + zoomed(kEntryGap);
    }
    if (height)
        *height = entries.isEmpty() ? top : y + lineHeight;
    return entries;
}

QSize PhaseVisionBar::sizeHint() const
{
    if (isEmpty()) {
        const TextStyle s = visionEmptyStyle();
        return {phaseCeil(TextPainter::width(s, emptyText())), phaseCeil(s.lineHeight())};
    }
    double height = 0;
    // A practically unlimited width keeps the legend on one row, so the hint is the lowest height;
    // narrower widths get theirs from heightForWidth().
    legendFor(std::numeric_limits<int>::max() / 2, &height);
    return {phaseCeil(zoomed(200)), phaseCeil(height)};
}

int PhaseVisionBar::heightForWidth(int width) const
{
    if (isEmpty())
        return sizeHint().height();
    double height = 0;
    legendFor(width, &height);
    return phaseCeil(height);
}

void PhaseVisionBar::resizeEvent(QResizeEvent *)
{
    place();
}

void PhaseVisionBar::place()
{
    if (!m_bar)
        return;
    const double barHeight = zoomed(kBarHeight);
    m_bar->setGeometry(0, 0, width(), qRound(barHeight));
    qint64 total = 0;
    for (const VisionSegment *segment : std::as_const(m_segments))
        total += segment->count();
    const double gap = zoomed(kGap);
    // Only the room left after the gaps is shared out, and it drops to 0 when the widget is
    // narrower than the gaps.
    const double room = std::max(0.0, width() - gap * m_gaps.size());
    double x = 0;
    for (int i = 0; i < m_segments.size(); ++i) {
        if (i > 0) {
            m_gaps[i - 1]->setGeometry(qRound(x), 0, qRound(x + gap) - qRound(x), qRound(barHeight));
            x += gap;
        }
        // The total is at least 1, since segments exist only for counts above 0.
        const double w = room * static_cast<double>(m_segments[i]->count()) / static_cast<double>(total);
        // The width is the difference of two rounded edges, so neighbours meet without holes or
        // overlap. For 101 px and three equal counts, the segments are 32, 33 and 32 px wide with
        // gaps of 2 px, which adds up to 101 again.
        m_segments[i]->setGeometry(qRound(x), 0, qRound(x + w) - qRound(x), qRound(barHeight));
        x += w;
    }
    const QList<LegendEntry> entries = legendFor(width());
    for (int i = 0; i < entries.size() && i < m_swatches.size(); ++i)
        m_swatches[i]->setGeometry(entries[i].swatch.toRect());
}

void PhaseVisionBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (isEmpty()) {
        drawPhaseLine(painter, rect(), Qt::AlignLeft | Qt::AlignVCenter, emptyText(), visionEmptyStyle());
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(visionStyle().barGround));
    const double radius = zoomed(2);
    // Painted beneath the child widgets, so this ground shows through the gaps between the
    // segments.
    painter.drawRoundedRect(QRectF(0, 0, width(), zoomed(kBarHeight)), radius, radius);
    const QList<LegendEntry> entries = legendFor(width());
    const QList<VisionKind> kinds = shownKinds();
    // Draws only the labels; the swatches beside them are child widgets that paint themselves.
    for (int i = 0; i < entries.size(); ++i)
        drawPhaseLine(painter, entries[i].label, Qt::AlignLeft | Qt::AlignVCenter, visionKindLook(kinds[i]).label,
                      visionLabelStyle());
}

} // namespace kestrevan
