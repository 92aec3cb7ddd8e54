/*
 * Dims the page during a tour, cuts glowing holes round the current stop's anchors and shows the
 * stop's card. A change in TourProvider queues a rebuild, which measures the anchors, matches the
 * SpotlightBorders to the holes and builds or moves the card. A stop that needs scrolling first
 * dims with no card until the scroll task ends and rebuilds. After a paint, a queued check
 * measures the anchors again and rebuilds if they moved. Pointer events are swallowed, or passed
 * to the page beneath when the stop is action-driven.
 */
#include "presentation/widgets/tour/tour_overlay.h"

#include "core/theme/blur_cache.h"
#include "core/theme/tour_styles.h"
#include "core/tour/tour_copy.h"
#include "core/tour/tour_stops.h"
#include "core/utils/clock.h"
#include "core/utils/timer.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/widgets/motion/single_child_host.h"
#include "presentation/widgets/motion_aids/scroll_animator.h"
#include "presentation/widgets/tour/tour_cards.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace kestrevan {
namespace {

// The radius is the one backdropPath uses, so the glow follows the edge of the cut-out.
QPainterPath roundedHole(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, TourOverlay::kHoleRadius, TourOverlay::kHoleRadius);
    return path;
}

// The blur radius is drawn from a small set of steps, so the breathing reuses cached blurs.
double stepped(double t)
{
    // Sixteenths give at most 17 values between 0 and 1: 0.40 becomes round(6.4) / 16 = 0.375.
    return std::round(t * 16) / 16;
}

// event() and forwardBeneath cast by this list: a Wheel is a QWheelEvent and the others are
// QMouseEvents. A type added here must fit one of those casts.
bool isPointerEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

} // namespace

// --- SpotlightBorder ---

SpotlightBorder::SpotlightBorder(QWidget *parent) : QWidget(parent), m_breath([this] { update(); })
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setUpForegroundGate();
    if (appIsForeground())
        restartGatedAnimations();
}

SpotlightBorder::~SpotlightBorder()
{
    // The callback goes first, so that stopping the animation cannot call update() on a widget
    // that is being destroyed.
    m_breath.setOnUpdate(nullptr);
    m_breath.stop();
    disposeForegroundGate();
}

// The hole is in the overlay's coordinates. The widget is larger than the hole by kGlowRoom on
// each side, because a widget cannot paint outside its own box and the glow spreads beyond the
// hole.
void SpotlightBorder::setHole(const QRectF &hole)
{
    m_hole = hole;
    const QRectF box = hole.adjusted(-kGlowRoom, -kGlowRoom, kGlowRoom, kGlowRoom);
    setGeometry(box.toAlignedRect());
    update();
}

void SpotlightBorder::restartGatedAnimations()
{
    // A breath already running is left alone, so a repeated call does not make the glow jump back
    // to its start.
    if (!m_breath.isAnimating())
        m_breath.repeat(0.0, 1.0, kBreathPeriod, Easing::cubicBezier(0.42, 0.0, 0.58, 1.0),
                        AnimationValue::RepeatMode::Reverse);
}

void SpotlightBorder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Shifts the painter back to overlay coordinates, in which m_hole is kept. With the widget at
    // (90, 40), a hole starting at (100, 50) is drawn from (10, 10).
    painter.translate(-QPointF(pos()));
    const double t = std::clamp(m_breath.value(), 0.0, 1.0);
    const QPainterPath hole = roundedHole(m_hole);
    // Nothing is painted inside the hole: the cut-out erases the glows there.
    painter.setOpacity(0.5 + 0.3 * t);
    const QRgb accent = tourStyle().accent;
    // The wide glow breathes from a radius of 14 to 28. At t = 0.40 the step is 0.375 and the
    // radius 19.25, while the opacity uses the unstepped t and stays smooth.
    BlurCache::drawShape(painter, hole, accent, 14 * (1 + stepped(t)), hole);
    painter.setOpacity(0.65 + 0.3 * t);
    BlurCache::drawShape(painter, hole, accent, 4 * (1 + stepped(t)), hole);
    painter.setOpacity(1.0);
    painter.setPen(QPen(QColor::fromRgba(accent), 2));
    painter.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on its path, so an inset of 1 keeps the whole line within the
    // hole's edge.
    painter.drawRoundedRect(m_hole.adjusted(1, 1, -1, -1), TourOverlay::kHoleRadius, TourOverlay::kHoleRadius);
}

// --- TourOverlay ---

TourOverlay::TourOverlay(TourOverlayServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)),
      m_clock(m_services.clock ? m_services.clock : &Clock::instance())
{
    setObjectName(QStringLiteral("tour-overlay"));
    Q_ASSERT(m_services.tour);
    // Connected to the queued rebuild, not to rebuild() itself, because the signal can come from a
    // click on a card that a rebuild would remove.
    connect(m_services.tour, &TourProvider::changed, this, &TourOverlay::scheduleRebuild);
    setPassThrough(true);
    rebuild();
}

TourOverlay::~TourOverlay()
{
    // Deleting the tooltip here runs its destructor, which removes the card and arrow, before the
    // base class destroys the remaining children.
    delete m_tooltip;
}

QRgb TourOverlay::backdropColor()
{
    return tourStyle().backdrop;
}

QPainterPath TourOverlay::backdropPath(QSizeF size, const QList<QRectF> &holes)
{
    QPainterPath path;
    // With the odd-even rule a point inside both the outer rect and one hole counts as outside, so
    // the fill leaves the hole open.
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(QRectF(QPointF(0, 0), size));
    for (const QRectF &hole : holes)
        if (hole.left() < hole.right() && hole.top() < hole.bottom())
            path.addRoundedRect(hole, kHoleRadius, kHoleRadius);
    return path;
}

// Grows the anchor by the margin and cuts it to the overlay. An anchor far past the right edge
// ends with left and right both at the overlay's width; such an empty rect is skipped by
// backdropPath.
QRectF TourOverlay::padAndClamp(const QRectF &anchor, QSizeF size)
{
    // std::clamp needs its upper bound to be no less than the lower one, hence the max with 0.
    const auto clampTo = [](double v, double high) { return std::clamp(v, 0.0, std::max(0.0, high)); };
    return QRectF(QPointF(clampTo(anchor.left() - kHoleMargin, size.width()),
                          clampTo(anchor.top() - kHoleMargin, size.height())),
                  QPointF(clampTo(anchor.right() + kHoleMargin, size.width()),
                          clampTo(anchor.bottom() + kHoleMargin, size.height())));
}

// Compares edge by edge and in list order. Shifts within kLayoutTolerance count as equal, so tiny
// layout differences do not cause a rebuild after each frame.
bool TourOverlay::rectListsClose(const QList<QRectF> &a, const QList<QRectF> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QRectF &x = a[i];
        const QRectF &y = b[i];
        if (std::abs(x.left() - y.left()) > kLayoutTolerance || std::abs(x.top() - y.top()) > kLayoutTolerance ||
            std::abs(x.right() - y.right()) > kLayoutTolerance ||
            std::abs(x.bottom() - y.bottom()) > kLayoutTolerance)
            return false;
    }
    return true;
}

// buildCard gives these stops no Back button in its general branch: stop 8 can go back to 7, but 7
// cannot go back to 6.
bool TourOverlay::isScreenBoundaryStop(int index)
{
    return index == 7 || index == 15 || index == 18 || index == 20 || index == 24;
}

QWidget *TourOverlay::card() const
{
    if (m_welcome)
        return m_welcome;
    return m_tooltip ? m_tooltip->card() : nullptr;
}

QWidget *TourOverlay::arrow() const
{
    return m_tooltip ? m_tooltip->arrow() : nullptr;
}

QList<SpotlightBorder *> TourOverlay::borders() const
{
    QList<SpotlightBorder *> out;
    for (const QPointer<SpotlightBorder> &border : m_borders)
        if (border)
            out << border;
    return out;
}

void TourOverlay::scheduleRebuild()
{
    // Coalesced to one build per turn; a card button whose action moved the tour is not torn
    // down inside its own click.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the rebuild, so a change signalled while it runs can queue another
            // one.
            m_rebuildQueued = false;
            rebuild();
        },
        Qt::QueuedConnection);
}

// Forgets what is shown, including the hole rects, so callers that still show a stop must set the
// state again afterwards. The widgets are hidden at once but deleted later, since one of their
// buttons may still be handling its click.
void TourOverlay::clearShown()
{
    m_shownStop.reset();
    m_overlaySize.reset();
    m_holeRects.clear();
    m_cardKey.reset();
    if (m_welcome) {
        m_welcome->hide();
        m_welcome->deleteLater();
    }
    if (m_tooltip) {
        if (QWidget *c = m_tooltip->card())
            c->hide();
        if (QWidget *a = m_tooltip->arrow())
            a->hide();
        m_tooltip->deleteLater();
    }
    m_welcome = nullptr;
    m_tooltip = nullptr;
}

// Brings the overlay in line with the provider. It may run repeatedly for the same stop: borders
// and card are then reused and only moved.
void TourOverlay::rebuild()
{
    ++m_buildCount;
    TourProvider &tour = *m_services.tour;
    const QList<TourStop> *stops = nullptr;
    if (tour.isActive()) {
        try {
            stops = &kTourStops();
        } catch (const TourCopyError &) {
            stops = nullptr; // the tour was disabled at start-up; nothing to show
        }
    }
    if (!stops || tour.stopIndex() < 0 || tour.stopIndex() >= stops->size()) {
        // This empties m_holeRects, so it must come before syncBorders, which then removes the
        // borders that are left.
        clearShown();
        m_actionDriven = false;
        syncBorders();
        setPassThrough(true);
        update();
        return;
    }

    const TourStop &stop = (*stops)[tour.stopIndex()];
    // Compared with the last scrolled stop, so the rebuilds that follow for the same stop do not
    // start the scroll again.
    if (stop.scrollIntoView() && stop.primaryAnchorKey() && m_lastScrolledStop != stop.index()) {
        m_lastScrolledStop = stop.index();
        m_waitingForScroll = true;
        const int index = stop.index();
        // Queued, so the scroll task starts only after this rebuild has finished setting up the
        // dimmed state.
        QMetaObject::invokeMethod(
            this, [this, index] { startScrollTask(index); }, Qt::QueuedConnection);
    }

    const QSizeF size = QSizeF(this->size());
    m_holeRects = m_waitingForScroll ? QList<QRectF>{} : resolveAllAnchorRects(stop, size);
    m_shownStop = stop.index();
    m_overlaySize = size;
    ensureLayoutCheck();

    m_actionDriven = stop.actionDriven();
    setPassThrough(false);
    syncBorders();
    if (m_waitingForScroll) {
        // clearShown also resets the stop and size. They are set again below because paintEvent
        // draws the dimming, and event() holds back the pointer, only while m_shownStop has a
        // value.
        clearShown(); // the whole overlay dims, with no card
        m_shownStop = stop.index();
        m_overlaySize = size;
    } else {
        buildCard(stop);
    }
    update();
}

// Pairs borders with holes by index. A border that is kept only gets a new hole, so its breathing
// goes on without a break when the anchor moves.
void TourOverlay::syncBorders()
{
    while (m_borders.size() > m_holeRects.size()) {
        if (QPointer<SpotlightBorder> border = m_borders.takeLast())
            delete border;
    }
    for (qsizetype i = 0; i < m_holeRects.size(); ++i) {
        // An entry can also be null, when its border was destroyed elsewhere; the slot is then
        // filled again in place.
        if (i >= m_borders.size() || !m_borders[i]) {
            auto *border = new SpotlightBorder(this);
            if (i >= m_borders.size())
                m_borders.append(border);
            else
                m_borders[i] = border;
        }
        m_borders[i]->setHole(m_holeRects[i]);
        m_borders[i]->show();
    }
    // The card stays above the glows.
    if (QWidget *c = card())
        c->raise();
    if (QWidget *a = arrow())
        a->raise();
}

void TourOverlay::buildCard(const TourStop &stop)
{
    TourProvider &tour = *m_services.tour;
    const std::pair<int, bool> key{stop.index(), tour.isMiniTour()};
    // Same stop and same tour kind: the existing card is moved, so a resize or layout shift does
    // not replace a button under the pointer.
    if (m_cardKey == key && card()) {
        placeCard();
        return;
    }
    clearShown();
    m_shownStop = stop.index();
    m_overlaySize = QSizeF(size());
    m_cardKey = key;
    // Measured again because clearShown has just emptied the list.
    m_holeRects = resolveAllAnchorRects(stop, QSizeF(size()));

    // The callbacks hold guarded pointers, since a button can be pressed when the provider or the
    // overlay is already gone.
    QPointer<TourProvider> provider = m_services.tour;
    QPointer<TourOverlay> self = this;
    const auto go = [self](const QString &location) {
        if (self && self->m_services.go)
            self->m_services.go(location);
    };
    const auto next = [provider] {
        if (provider)
            provider->next();
    };
    const auto back = [provider] {
        if (provider)
            provider->back();
    };
    const auto skip = [provider] {
        if (provider)
            provider->skip();
    };

    if (stop.placement() == TourPlacement::welcomeModal) {
        m_welcome = new TourWelcomeModal(stop, next, skip, this);
        placeCard();
        m_welcome->show();
        return;
    }

    AnchoredTooltip::Options options;
    options.stop = &stop;
    options.overlaySize = QSizeF(size());
    // Only the first hole places the card; further holes are just lit. With no hole the placement
    // gets no anchor.
    options.anchorRect = m_holeRects.isEmpty() ? std::nullopt : std::optional<QRectF>(m_holeRects.first());
    options.onSkip = skip;
    const int index = stop.index();
    if (index == TourProvider::kLaunchGameStop) {
        options.primaryLabelOverride = stop.primaryButtonLabel();
        // Navigation comes first and the tour moves on one turn later, when the new screen's
        // anchors can be found. The overlay is checked again after go(), which may have destroyed
        // it.
        options.onNext = [self, provider, go] {
            go(QStringLiteral("/game-analysis"));
            if (self)
                self->afterNextTurn([provider] {
                    if (provider)
                        provider->jumpToGameAnalysis();
                });
        };
    } else if (index == TourProvider::kLastSessionEndStop) {
        options.onNext = [self, provider, go] {
            if (!provider)
                return;
            // Asked at the click, not when the card is built. A mini tour ends here, without
            // navigation and without marking the stops as seen.
            if (provider->isMiniTour()) {
                provider->completeMiniTour();
                return;
            }
            provider->markSessionEndStopsSeen();
            go(QStringLiteral("/game-analysis"));
            if (self)
                self->afterNextTurn([provider] {
                    if (provider)
                        provider->next();
                });
        };
        options.onBack = back;
    } else if (index == 23) {
        options.onNext = [self, provider, go] {
            go(QStringLiteral("/settings"));
            if (self)
                self->afterNextTurn([provider] {
                    if (provider)
                        provider->next();
                });
        };
        options.onBack = back;
    } else {
        // An action-driven stop gets neither Next nor Back, so its card has no primary button and
        // the user acts on the page itself. Of the others, stop 0 and the screen-boundary stops
        // get Next alone.
        if (!stop.actionDriven())
            options.onNext = next;
        if (!stop.actionDriven() && index >= 1 && !isScreenBoundaryStop(index))
            options.onBack = back;
    }
    m_tooltip = new AnchoredTooltip(std::move(options), this);
    // The holes were measured again above, so the borders are matched once more, and the new card
    // and arrow are raised over them.
    syncBorders();
}

void TourOverlay::placeCard()
{
    if (m_welcome) {
        m_welcome->setGeometry(m_welcome->placedIn(size()));
        m_welcome->raise();
    }
    if (m_tooltip) {
        m_tooltip->place(QSizeF(size()),
                         m_holeRects.isEmpty() ? std::nullopt : std::optional<QRectF>(m_holeRects.first()));
        if (QWidget *c = m_tooltip->card())
            c->raise();
        if (QWidget *a = m_tooltip->arrow())
            a->raise();
    }
}

void TourOverlay::afterNextTurn(std::function<void()> work)
{
    // The target screen is built by then and has attached its anchors.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

// Anchors that cannot be resolved are left out, so the list may be shorter than the stop's keys
// and its first rect may belong to a later key.
QList<QRectF> TourOverlay::resolveAllAnchorRects(const TourStop &stop, QSizeF size) const
{
    QList<QRectF> rects;
    for (const TourAnchorKey &key : stop.anchorKeys())
        if (const std::optional<QRectF> rect = rectFor(m_services.tour->anchors().element(key), size))
            rects << *rect;
    return rects;
}

std::optional<QRectF> TourOverlay::rectFor(QObject *element, QSizeF size) const
{
    auto *widget = qobject_cast<QWidget *>(element);
    // Only a visible widget in the overlay's own window counts. An anchor on a hidden page
    // therefore gives no hole.
    if (!widget || !widget->isVisible() || !isVisible() || widget->window() != window())
        return std::nullopt;
    // Mapped through global coordinates, because the anchor need not be an ancestor or descendant
    // of the overlay.
    const QPointF topLeft = mapFromGlobal(widget->mapToGlobal(QPointF(0, 0)));
    const QPointF bottomRight = mapFromGlobal(widget->mapToGlobal(QPointF(widget->width(), widget->height())));
    return padAndClamp(QRectF(topLeft, bottomRight), size);
}

QWidget *TourOverlay::anchorWidget(const TourStop &stop) const
{
    const std::optional<TourAnchorKey> key = stop.primaryAnchorKey();
    if (!key)
        return nullptr;
    auto *widget = qobject_cast<QWidget *>(m_services.tour->anchors().element(*key));
    return widget && widget->isVisible() && widget->window() == window() ? widget : nullptr;
}

void TourOverlay::ensureLayoutCheck()
{
    // Armed, the check runs after the next frame drawn; it never asks for a frame itself.
    m_checkArmed = true;
}

void TourOverlay::checkAnchorLayout()
{
    // Disarmed first; the paths that go on showing a stop arm it again, either here or through
    // rebuild().
    m_checkArmed = false;
    if (!m_shownStop || !m_overlaySize || !m_services.tour->isActive())
        return;
    // The holes are empty on purpose during the scroll, so a comparison would find a difference
    // and rebuild for nothing.
    if (m_waitingForScroll) {
        ensureLayoutCheck();
        return;
    }
    const QList<TourStop> *stops = nullptr;
    try {
        stops = &kTourStops();
    } catch (const TourCopyError &) {
        return;
    }
    if (*m_shownStop < 0 || *m_shownStop >= stops->size())
        return;
    const QList<QRectF> now = resolveAllAnchorRects((*stops)[*m_shownStop], *m_overlaySize);
    if (!rectListsClose(now, m_holeRects))
        rebuild();
    else
        ensureLayoutCheck();
}

void TourOverlay::paintEvent(QPaintEvent *)
{
    // Every frame of the window that touches the page repaints this full-size layer too.
    if (m_checkArmed && !m_checkQueued) {
        // Several paints before the queued check runs share that one check. It is queued because a
        // rebuild moves and deletes child widgets, which must not happen during painting.
        m_checkQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_checkQueued = false;
                if (m_checkArmed)
                    checkAnchorLayout();
            },
            Qt::QueuedConnection);
    }
    if (!m_shownStop)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(backdropPath(QSizeF(size()), m_holeRects), QColor::fromRgba(tourStyle().backdrop));
}

void TourOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_shownStop)
        scheduleRebuild();
}

void TourOverlay::setPassThrough(bool passThrough)
{
    m_passThrough = passThrough;
    // The layers that exist only to carry the overlay cover the page as it does.
    QWidget *layer = this;
    // Climbs through each SingleChildHost whose child is the layer below it and stops at the first
    // other parent. Without this, a host covering the page would still catch the clicks that the
    // overlay lets through.
    while (layer) {
        layer->setAttribute(Qt::WA_TransparentForMouseEvents, passThrough);
        auto *host = qobject_cast<SingleChildHost *>(layer->parentWidget());
        layer = host && host->child() == layer ? host : nullptr;
    }
}

QWidget *TourOverlay::widgetBeneath(QPoint overlayPos)
{
    QWidget *top = window();
    const QPoint at = mapTo(top, overlayPos);
    const bool before = m_passThrough;
    // childAt skips widgets that are transparent for mouse events, along with their children, so
    // the overlay and its card drop out of the search. The earlier state is restored right after.
    setPassThrough(true);
    QWidget *beneath = top->childAt(at);
    setPassThrough(before);
    return beneath ? beneath : top;
}

// A wheel event goes to whatever lies under it. For the mouse, a press picks the target, and moves
// and the release follow to that widget, so a drag keeps working after it leaves the widget.
bool TourOverlay::forwardBeneath(QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        QWidget *target = widgetBeneath(wheel->position().toPoint());
        const QPointF local = target->mapFromGlobal(wheel->globalPosition());
        // A copy is needed because the local position must be in the target's coordinates.
        QWheelEvent copy(local, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                         wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
        QCoreApplication::sendEvent(target, &copy);
        return true;
    }
    auto *mouse = static_cast<QMouseEvent *>(event);
    QWidget *target = nullptr;
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        target = widgetBeneath(mouse->position().toPoint());
        m_forwardTarget = target;
    } else if (m_forwardTarget) {
        target = m_forwardTarget;
    }
    if (!target)
        return true; // a hover: the page beneath keeps its state
    const QPointF local = target->mapFromGlobal(mouse->globalPosition());
    QMouseEvent copy(event->type(), local, mouse->scenePosition(), mouse->globalPosition(), mouse->button(),
                     mouse->buttons(), mouse->modifiers(), mouse->pointingDevice());
    QCoreApplication::sendEvent(target, &copy);
    // On a release, buttons() no longer holds the released button. Letting go of left while right
    // is still down keeps the target; the last release clears it.
    if (event->type() == QEvent::MouseButtonRelease && mouse->buttons() == Qt::NoButton)
        m_forwardTarget = nullptr;
    return true;
}

bool TourOverlay::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        setPassThrough(m_passThrough); // a layer that now carries the overlay follows it
    if (isPointerEvent(event->type()) && m_shownStop) {
        const QPoint at = event->type() == QEvent::Wheel
                              ? static_cast<QWheelEvent *>(event)->position().toPoint()
                              : static_cast<QMouseEvent *>(event)->position().toPoint();
        const QWidget *c = card();
        const bool onCard = c && c->geometry().contains(at);
        // A drag that began on the page is still forwarded when it crosses the card, so the widget
        // beneath gets its release.
        if (m_actionDriven && (!onCard || m_forwardTarget))
            return forwardBeneath(event);
        event->accept(); // the backdrop swallows it
        return true;
    }
    return QWidget::event(event);
}

void TourOverlay::startScrollTask(int stopIndex)
{
    scrollCheck(stopIndex, 0);
}

// Looks for the anchor up to kScrollChecks times, one interval apart, as its screen may still be
// under construction. checksDone counts the looks before this one.
void TourOverlay::scrollCheck(int stopIndex, int checksDone)
{
    if (m_lastScrolledStop != stopIndex)
        return; // a newer stop took over
    const QList<TourStop> *stops = nullptr;
    try {
        stops = &kTourStops();
    } catch (const TourCopyError &) {
        return;
    }
    QWidget *anchor = stopIndex < stops->size() ? anchorWidget((*stops)[stopIndex]) : nullptr;
    if (anchor) {
        scrollIntoView(anchor, stopIndex);
        return;
    }
    if (checksDone + 1 < kScrollChecks) {
        Timer::singleShot(*m_clock, kScrollCheckInterval, this,
                          [this, stopIndex, checksDone] { scrollCheck(stopIndex, checksDone + 1); });
        return;
    }
    // The anchor never came: the card shows without a hole.
    Timer::singleShot(*m_clock, kScrollCheckInterval, this, [this, stopIndex] { scrollDone(stopIndex); });
}

void TourOverlay::scrollIntoView(QWidget *anchor, int stopIndex)
{
    // Every scroll area round the anchor, the innermost first, one after another.
    QList<QPointer<QAbstractScrollArea>> areas;
    for (QWidget *w = anchor->parentWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w); area && area->viewport()->isAncestorOf(anchor))
            areas << area;
    scrollAreaStep(areas, anchor, stopIndex, 0);
}

// Handles area i, then calls itself for the next when the animation ends. The order matters,
// because scrolling an inner area changes where the anchor lies in the outer ones.
void TourOverlay::scrollAreaStep(const QList<QPointer<QAbstractScrollArea>> &areas, QPointer<QWidget> anchor,
                                 int stopIndex, qsizetype i)
{
    if (m_lastScrolledStop != stopIndex)
        return;
    // An anchor destroyed on the way also ends the task, so the overlay does not go on waiting for
    // it.
    if (i >= areas.size() || !anchor) {
        scrollDone(stopIndex);
        return;
    }
    QAbstractScrollArea *area = areas[i];
    if (!area) {
        scrollAreaStep(areas, anchor, stopIndex, i + 1);
        return;
    }
    QWidget *viewport = area->viewport();
    const double top = anchor->mapTo(viewport, QPoint(0, 0)).y();
    // Alignment 0 would put the anchor's top at the viewport's top, 1 its bottom at the bottom.
    // With 0.5, value 100, top 400, viewport 600 and anchor 100 high, the target is 100 + 400 -
    // 250 = 250, which centres the anchor.
    const double offset =
        area->verticalScrollBar()->value() + top - kScrollAlignment * (viewport->height() - anchor->height());
    QPointer<TourOverlay> self = this;
    ScrollAnimator::of(area)->animateTo(offset, kScrollDuration, Easing::easeOutCubic(),
                                        [self, areas, anchor, stopIndex, i] {
                                            if (self)
                                                self->afterNextTurn([self, areas, anchor, stopIndex, i] {
                                                    if (self)
                                                        self->scrollAreaStep(areas, anchor, stopIndex, i + 1);
                                                });
                                        });
}

void TourOverlay::scrollDone(int stopIndex)
{
    if (m_lastScrolledStop != stopIndex)
        return;
    QPointer<TourOverlay> self = this;
    afterNextTurn([self, stopIndex] {
        // Asked again because the tour may have moved to another scrolling stop during the queued
        // turn; that stop's own task then ends the wait.
        if (!self || self->m_lastScrolledStop != stopIndex)
            return;
        self->m_waitingForScroll = false;
        // With the wait over, this rebuild measures the holes at their scrolled positions and
        // builds the card that was held back.
        self->rebuild();
    });
    update();
}

} // namespace kestrevan
