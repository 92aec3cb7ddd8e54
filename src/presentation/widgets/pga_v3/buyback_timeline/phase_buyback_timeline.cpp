/*
 * Lays deaths out along a time axis as markers with time labels, and shows a card for the marker
 * under the mouse. trackFor() works out the geometry for a width; sizing, child placement and
 * painting each call it again instead of sharing a stored layout. Enter and leave events of the
 * hover boxes reach eventFilter(), which goes through enter() or exit() to the hover target, and
 * hoverApplied() then shows or hides the card. Label widths are cached by measureLabels(), which
 * has to run before the geometry is asked for.
 */
#include "presentation/widgets/pga_v3/buyback_timeline/phase_buyback_timeline.h"

#include "core/theme/ds_type.h"
#include "core/theme/pga_v3_kit_styles.h"
#include "core/theme/pga_v3_text_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "core/utils/pga_v3_format.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/pga_v3/buyback_timeline/phase_buyback_marker.h"
#include "presentation/widgets/pga_v3/buyback_timeline/phase_buyback_rules.h"
#include "presentation/widgets/pga_v3/item_tile/pga_v3_item_tip_layout.h"
#include "presentation/widgets/pga_v3/tip/pga_v3_tip_card.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

// Carries a death's index on its hover box, so one event filter can serve every box.
const char kBuybackIndexProperty[] = "bbIndex";

} // namespace

PhaseBuybackTimeline::PhaseBuybackTimeline(QList<DeathLog> deaths, qint64 startSeconds, qint64 durationSeconds,
                                           QWidget *parent)
    : QWidget(parent), m_deaths(std::move(deaths)), m_start(startSeconds), m_duration(durationSeconds)
{
    setHoverIntentHost(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Labels and boxes are added once per death and in the same order, so one index addresses
    // m_deaths, m_labels and m_boxes alike.
    for (qsizetype i = 0; i < m_deaths.size(); ++i) {
        const DeathLog &death = m_deaths.at(i);
        auto *label = new DisplayText(PgaV3Format::fmtTime(static_cast<double>(death.deathTime)), &timeStyle,
                                      Qt::AlignLeft, 1, this);
        label->setObjectName(QStringLiteral("bb-time-%1").arg(i));
        // A label can lie close to a hover box; letting the mouse through keeps it from taking the
        // hover.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_labels.append(label);
        // The hover box: 18 × 18 around the marker, so a small marker is easy to hit.
        auto *box = new QWidget(this);
        box->setObjectName(QStringLiteral("bb-marker-%1").arg(i));
        box->setProperty(kBuybackIndexProperty, static_cast<int>(i));
        box->installEventFilter(this);
        // The box owns the marker, and resizeEvent() finds it again only as the box's child.
        new PhaseBuybackMarker(buybackDeathState(death), kMarkerSize, true, box);
        m_boxes.append(box);
    }
    UiScale::follow(this, [this] {
        // Measuring comes first: updateGeometry() makes the layout ask for the height again, and
        // that reads the cached label sizes.
        measureLabels();
        updateGeometry();
    });
}

PhaseBuybackTimeline::~PhaseBuybackTimeline()
{
    // The guarded pointer is null when no card was made or it is already gone, and deleting null
    // does nothing.
    delete m_card.data();
}

TextStyle PhaseBuybackTimeline::timeStyle()
{
    return PgaV3TextStyles::number({.color = pgaV3KitStyle().phase.textSecondary});
}

TextStyle PhaseBuybackTimeline::axisStyle()
{
    return PgaV3TextStyles::number({.color = pgaV3KitStyle().phase.textMuted, .size = 11});
}

// Must measure with the style the labels are drawn in, or the lanes would be chosen for the wrong
// widths. With no deaths the height stays 0.
void PhaseBuybackTimeline::measureLabels()
{
    const TextStyle style = timeStyle();
    m_labelWidths.clear();
    m_labelHeight = 0;
    for (const DisplayText *label : std::as_const(m_labels)) {
        m_labelWidths.append(TextPainter::width(style, label->text()));
        m_labelHeight = std::max(m_labelHeight, style.lineHeight());
    }
}

// m_duration is used as the end time of the axis, not as a length: a start of -90 and an end of
// 2400 span 2490 seconds. The minimum of 1 keeps trackFor() from dividing by zero.
double PhaseBuybackTimeline::span() const
{
    return std::max<double>(1, std::abs(static_cast<double>(m_duration - m_start)));
}

QString PhaseBuybackTimeline::axis(double seconds) const
{
    return PgaV3Format::fmtTime(seconds);
}

QStringList PhaseBuybackTimeline::axisTexts() const
{
    const double start = static_cast<double>(m_start);
    const double end = static_cast<double>(m_duration);
    return {axis(start), axis((start + end) / 2), axis(end)};
}

// Depends only on the width, the zoom, the deaths and the cached label sizes, so calls with the
// same width agree with each other.
PhaseBuybackTimeline::Track PhaseBuybackTimeline::trackFor(int width) const
{
    Track track;
    // Half a hover box is kept free at each end, so the box of a death at the very start or end
    // stays inside the widget. At zoom 1 that is 9 px, and a width of 400 leaves a track of 382.
    track.left = zoomed(kHoverBox) / 2;
    track.width = std::max(0.0, width - 2 * track.left);
    const double w = track.width;
    // Deaths outside the time range sit on the nearest end. On that track, with an axis from 0 to
    // 2400, a death at 600 lands at 0.25 × 382 = 95.5.
    for (const DeathLog &death : m_deaths)
        track.xs.append(std::clamp((static_cast<double>(death.deathTime - m_start)) / span(), 0.0, 1.0) * w);
    track.labelWidths = m_labelWidths;
    track.labelHeight = m_labelHeight;
    track.lanes = buybackLabelLanes(track.xs, track.labelWidths, w);
    // The track moves down only when some label went above it. Since the lanes depend on the
    // width, so does the height.
    const bool upper = std::any_of(track.lanes.cbegin(), track.lanes.cend(),
                                   [](const std::optional<int> &lane) { return lane == 1; });
    track.lift = upper ? track.labelHeight + zoomed(kLaneLift) : 0;
    for (qsizetype i = 0; i < track.xs.size(); ++i)
        track.labelLefts.append(buybackLabelLeft(track.xs.at(i), track.labelWidths.value(i), w));
    return track;
}

QSize PhaseBuybackTimeline::sizeHint() const
{
    const int width = zoomedPx(360);
    return {width, heightForWidth(width)};
}

// At width 0 all labels start at 0 and collide, so two or more deaths use both lanes here.
QSize PhaseBuybackTimeline::minimumSizeHint() const
{
    return {0, heightForWidth(0)};
}

// The same sum places the axis row in paintEvent(); change both together or the row is cut off.
int PhaseBuybackTimeline::heightForWidth(int width) const
{
    return static_cast<int>(std::ceil(trackFor(width).height() + zoomed(kAxisGap) + axisStyle().lineHeight()));
}

void PhaseBuybackTimeline::resizeEvent(QResizeEvent *)
{
    const Track track = trackFor(width());
    const double box = zoomed(kHoverBox);
    for (qsizetype i = 0; i < m_boxes.size(); ++i) {
        QWidget *hoverBox = m_boxes.at(i);
        // `xs` holds marker centres measured from the track's left end, so half the box is taken
        // off.
        hoverBox->setGeometry(QRectF(track.left + track.xs.at(i) - box / 2, track.lift, box, box).toRect());
        auto *marker = hoverBox->findChild<PhaseBuybackMarker *>();
        const QSize s = marker->sizeHint();
        marker->setGeometry((hoverBox->width() - s.width()) / 2, (hoverBox->height() - s.height()) / 2, s.width(),
                            s.height());
        DisplayText *label = m_labels.at(i);
        const std::optional<int> lane = track.lanes.at(i);
        // A label hidden at a narrow width has to come back when the widget grows, so visibility
        // is set both ways.
        label->setVisible(lane.has_value());
        if (!lane)
            continue;
        // Upper labels start at the widget's top edge, in the room made by `lift`. The width is
        // rounded up with a pixel to spare, so that rounding to whole pixels does not cut the
        // text.
        const double top = *lane == 1 ? 0 : track.lift + zoomed(kTrackToLabel);
        label->setGeometry(QRectF(track.left + track.labelLefts.at(i), top, std::ceil(track.labelWidths.at(i)) + 1,
                                  track.labelHeight)
                               .toRect());
    }
    // Markers over labels, the card over all.
    for (QWidget *hoverBox : std::as_const(m_boxes))
        hoverBox->raise();
    // The box under the card may just have moved, so a visible card is placed again.
    if (hoverCard())
        showCard();
}

// Paints only the track line and the axis texts; markers and time labels are child widgets. The
// three texts share one row and differ only in alignment, which puts the middle time at the
// track's centre.
void PhaseBuybackTimeline::paintEvent(QPaintEvent *)
{
    const Track track = trackFor(width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double line = zoomed(1);
    painter.fillRect(QRectF(track.left, track.centerY() - line / 2, track.width, line),
                     QColor::fromRgba(pgaV3KitStyle().phase.track));
    const TextStyle style = axisStyle();
    const QRectF axisRow(track.left, track.height() + zoomed(kAxisGap), track.width, style.lineHeight());
    const QStringList ticks = axisTexts();
    TextPainter::draw(painter, axisRow, Qt::AlignLeft | Qt::AlignVCenter, ticks.at(0), style);
    TextPainter::draw(painter, axisRow, Qt::AlignHCenter | Qt::AlignVCenter, ticks.at(1), style);
    TextPainter::draw(painter, axisRow, Qt::AlignRight | Qt::AlignVCenter, ticks.at(2), style);
}

// Only observes: the event goes on to the base class. A box's pos() is already in this widget's
// coordinates, because the box is a direct child.
bool PhaseBuybackTimeline::eventFilter(QObject *watched, QEvent *event)
{
    const QVariant index = watched->property(kBuybackIndexProperty);
    if (index.isValid() && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        const int i = index.toInt();
        if (event->type() == QEvent::Enter)
            enter(i, QPointF(static_cast<QWidget *>(watched)->pos()));
        else
            exit(i);
    }
    return QWidget::eventFilter(watched, event);
}

void PhaseBuybackTimeline::enter(int index, QPointF corner)
{
    // Has to come before setHover(), since showCard() places the card with these bounds.
    m_bounds = measureBounds(corner);
    setHover(index);
}

void PhaseBuybackTimeline::exit(int index)
{
    // A late leave from a marker that is no longer the target changes nothing.
    const std::optional<int> target = pendingHover() ? *pendingHover() : hovered();
    if (target == index)
        setHover(std::nullopt);
}

void PhaseBuybackTimeline::setHover(std::optional<int> index)
{
    setHovered(index);
}

// Turns the visible area into coordinates relative to the hovered box's corner: an area starting
// at (0, 0) seen from a box at (100, 20) starts at (-100, -20). showCard() adds the box's position
// back.
std::optional<QRectF> PhaseBuybackTimeline::measureBounds(QPointF corner) const
{
    const std::optional<QRectF> area = pgaV3VisibleArea(this);
    if (!area)
        return std::nullopt;
    return area->translated(-corner);
}

PgaV3TipCard *PhaseBuybackTimeline::hoverCard() const
{
    return m_card && m_card->isVisible() ? m_card.data() : nullptr;
}

// Runs on the applied target, not a pending one. No target, or an index outside the deaths, hides
// the card.
void PhaseBuybackTimeline::hoverApplied()
{
    const std::optional<int> index = hovered();
    if (index && *index >= 0 && *index < m_deaths.size())
        showCard();
    else if (m_card)
        m_card->hide();
    update();
}

void PhaseBuybackTimeline::showCard()
{
    const std::optional<int> index = hovered();
    if (!index || *index < 0 || *index >= m_boxes.size())
        return;
    // The card is created on the first hover and reused, with its row replaced each time.
    if (!m_card) {
        m_card = new PgaV3TipCard(this);
        m_card->setObjectName(QStringLiteral("bb-hover-card"));
    }
    m_card->setRows({{buybackHoverText(m_deaths.at(*index)), DsType::small(), std::nullopt, 0}});
    const PgaV3ItemTipLayout layout{m_bounds, zoomed(kHoverBox)};
    // The size must be known before the position: the layout first limits the width, then places a
    // card of the resulting size.
    const QSize size = m_card->sizeFor(layout.maxChildWidth());
    const QPointF at = QPointF(m_boxes.at(*index)->pos()) + layout.childPosition(QSizeF(size));
    m_card->showOver(QRectF(at, QSizeF(size)));
}

void PhaseBuybackTimeline::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Clears the target, then hides the card directly, so it does not stay up until the cleared
    // target is applied.
    setHover(std::nullopt);
    if (m_card)
        m_card->hide();
}

} // namespace kestrevan
