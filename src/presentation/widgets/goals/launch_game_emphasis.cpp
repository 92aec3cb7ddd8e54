/*
 * Runs the emphasis as a chain of deferred steps: a cue request starts a run, a queued call waits
 * for the goals page, the enclosing scroll area goes to its top, and a timer then starts the
 * controller. Each controller update resizes the scale layer and moves the halo, both computed
 * from the elapsed time. The steps share a generation number, so a callback left over from an
 * earlier run finds a different number and returns.
 */
#include "presentation/widgets/goals/launch_game_emphasis.h"

#include "core/theme/ui_scale.h"
#include "core/utils/timer.h"
#include "presentation/providers/coached_session_cue.h"
#include "presentation/widgets/custom/pressable_hover_glow_painter.h"
#include "presentation/widgets/motion/motion_curves.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "presentation/widgets/motion_aids/scroll_animator.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace kestrevan {

namespace {

// The clamp keeps rounding at a phase's ends from leaving the curve's 0 to 1 domain.
double curve(double t)
{
    return MotionCurves::enter().transform(std::clamp(t, 0.0, 1.0));
}

} // namespace

// The glow behind the wrapper, in its parent; it follows the scale layer and takes no input.
class LaunchEmphasisHalo final : public QWidget {
public:
    explicit LaunchEmphasisHalo(LaunchGameEmphasis *owner, QWidget *parent) : QWidget(parent), m_owner(owner)
    {
        setObjectName(QStringLiteral("launch-emphasis-glow"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    // The outline's box inside the halo.
    QRectF target;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The halo belongs to the wrapper's parent, so its owner is held weakly and checked before
        // painting.
        if (!m_owner)
            return;
        const double glow = m_owner->glow();
        if (glow <= 0)
            return;
        QPainter painter(this);
        // The glow colour's own alpha is dropped; opacity comes from kGlowAlpha and the glow, so a
        // full glow gives 255 × 0.25 = 63.75, rounded to 64.
        const QRgb color = QColor::fromRgba(m_owner->m_glowColor).rgb();
        const QRgb tinted = qRgba(qRed(color), qGreen(color), qBlue(color),
                                  std::clamp(qRound(255 * LaunchGameEmphasis::kGlowAlpha * glow), 0, 255));
        const QPainterPath shape = m_owner->m_shape.scaled(UiScale::instance().zoom()).outerPath(target);
        PressableHoverGlowPainter(shape, tinted).paint(painter);
    }

private:
    QPointer<LaunchGameEmphasis> m_owner;
};

LaunchGameEmphasis::LaunchGameEmphasis(QWidget *child, CutShapeBorder shape, QRgb glowColor,
                                       LocationFn location, CoachedSessionCue *cue, QWidget *parent)
    : QWidget(parent), m_child(child), m_scaleLayer(new QWidget(this)), m_shape(shape),
      m_glowColor(glowColor), m_location(std::move(location)), m_cue(cue), m_landTimer(new Timer(this))
{
    m_scaleLayer->setObjectName(QStringLiteral("launch-emphasis-scale"));
    auto *layout = new QVBoxLayout(m_scaleLayer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_child);
    // A fixed policy holds the wrapper to its hint, which already includes the pulse margins.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_landTimer->setSingleShot(true);
    m_controller.setOnUpdate([this] {
        layoutChild();
        syncHalo();
    });

    if (cue) {
        m_cueConnection = connect(cue, &CoachedSessionCue::valueChanged, this, [this] { onRequest(); });
        // The screen may be built after the request: that one lands without an animated scroll.
        if (cue->take())
            start(false);
    }
    UiScale::follow(this, [this] { updateGeometry(); });
}

LaunchGameEmphasis::~LaunchGameEmphasis()
{
    disconnect(m_cueConnection);
    m_landTimer->stop();
    m_controller.setOnUpdate({});
    // The halo is a child of the parent widget, not of this one, so it has to be deleted here; the
    // QPointer is null if the parent already destroyed it.
    delete m_halo;
}

double LaunchGameEmphasis::scaleAt(std::chrono::milliseconds elapsed)
{
    const double t = static_cast<double>(elapsed.count());
    if (t <= 0)
        return 1.0;
    if (t < 100)
        return 1.0 + (kPeakScale - 1.0) * curve(t / 100);
    if (t < 200)
        return kPeakScale + (1.0 - kPeakScale) * curve((t - 100) / 100);
    return 1.0;
}

// Rises for 180 ms, holds until 600 ms and fades until 780 ms, which is kDuration; 690 ms gives 1
// - curve(0.5).
double LaunchGameEmphasis::glowAt(std::chrono::milliseconds elapsed)
{
    const double t = static_cast<double>(elapsed.count());
    if (t <= 0)
        return 0.0;
    if (t < 180)
        return curve(t / 180);
    if (t < 600)
        return 1.0;
    if (t < 780)
        return 1.0 - curve((t - 600) / 180);
    return 0.0;
}

namespace {

// Turns the controller's 0 to 1 value into run time: 0.5 becomes 390 ms.
std::chrono::milliseconds elapsedOf(double controller)
{
    return std::chrono::milliseconds(std::lround(controller * LaunchGameEmphasis::kDuration.count()));
}

} // namespace

void LaunchGameEmphasis::freezeAt(std::optional<std::chrono::milliseconds> elapsed)
{
    m_frozen = elapsed;
    layoutChild();
    syncHalo();
}

double LaunchGameEmphasis::scale() const
{
    if (m_frozen)
        return scaleAt(*m_frozen);
    return m_controller.isAnimating() ? scaleAt(elapsedOf(m_controller.value())) : 1.0;
}

double LaunchGameEmphasis::glow() const
{
    if (m_frozen)
        return glowAt(*m_frozen);
    return m_controller.isAnimating() ? glowAt(elapsedOf(m_controller.value())) : 0.0;
}

bool LaunchGameEmphasis::isLandTimerActive() const
{
    return m_landTimer->isActive();
}

bool LaunchGameEmphasis::onGoals() const
{
    if (!m_location)
        return true;
    const std::optional<QString> location = m_location();
    // A prefix match, so deeper paths under /goals count as well.
    return !location || location->startsWith(QStringLiteral("/goals"));
}

// Whether the goals page is already showing decides between an animated scroll and a jump followed
// by kLandDelay.
void LaunchGameEmphasis::onRequest()
{
    if (m_cue && m_cue->take())
        start(onGoals());
}

void LaunchGameEmphasis::start(bool arrived)
{
    // Raised before anything is scheduled, so that queued calls, scroll ends and timeouts of the
    // previous run no longer match.
    ++m_generation;
    m_landTimer->stop();
    m_controller.jumpTo(0);
    afterArrival(arrived, 0);
}

void LaunchGameEmphasis::afterArrival(bool arrived, int retries)
{
    // "After the next frame": the next turn of the event loop, once the navigation has built and
    // laid out the page.
    const int generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, arrived, retries, generation] {
            if (generation != m_generation)
                return;
            // Requeues while the location is elsewhere, up to kMaxArrivalRetries times; the
            // eleventh turn lands regardless, so the wait cannot go on forever.
            if (!onGoals() && retries < kMaxArrivalRetries) {
                afterArrival(arrived, retries + 1);
                return;
            }
            land(arrived);
        },
        Qt::QueuedConnection);
}

void LaunchGameEmphasis::land(bool arrived)
{
    const bool reduced = MotionEnvironment::reduced(this);
    QAbstractScrollArea *area = nullptr;
    // The nearest scroll area among the ancestors is the one moved; without one the run goes
    // straight to the pulse.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if ((area = qobject_cast<QAbstractScrollArea *>(w)))
            break;
    }
    if (area) {
        ScrollAnimator *animator = ScrollAnimator::of(area);
        const bool atTop = area->verticalScrollBar()->value() <= area->verticalScrollBar()->minimum();
        if (arrived && !reduced && !atTop) {
            const int generation = m_generation;
            // The scroll may end after this widget is gone or a newer run has begun, so the
            // callback checks both before going on.
            QPointer<LaunchGameEmphasis> self(this);
            animator->animateTo(0, kScrollDuration, Easing::cubicBezier(0.22, 1.0, 0.36, 1.0), [self, generation, arrived] {
                if (self && self->m_generation == generation)
                    self->afterLanding(arrived);
            });
            return;
        }
        animator->jumpTo(0);
    }
    afterLanding(arrived);
}

void LaunchGameEmphasis::afterLanding(bool arrived)
{
    if (MotionEnvironment::reduced(this))
        return;
    const int generation = m_generation;
    // Without this, each run would leave one more timeout handler connected to the same timer.
    m_landTimer->disconnect(this);
    connect(m_landTimer, &Timer::timeout, this, [this, generation] {
        // Reduced motion is asked again because it may have been switched on during the delay.
        if (generation != m_generation || MotionEnvironment::reduced(this))
            return;
        // Linear, because scaleAt and glowAt apply the easing themselves. The closing callback
        // lays out once more at scale 1 and glow 0, which hides the halo.
        m_controller.start(0, 1, kDuration, Easing::linear(), [this] {
            layoutChild();
            syncHalo();
        });
    });
    m_landTimer->start(arrived ? std::chrono::milliseconds(0) : kLandDelay);
}

// Room for half the peak growth on each side, rounded up: a 210 × 48 child needs 4.2 and 0.96, so
// it gets margins of 5 and 1.
QMargins LaunchGameEmphasis::pulseMargins() const
{
    const QSize hint = m_child->sizeHint();
    const int dx = static_cast<int>(std::ceil(hint.width() * (kPeakScale - 1.0) / 2));
    const int dy = static_cast<int>(std::ceil(hint.height() * (kPeakScale - 1.0) / 2));
    return {dx, dy, dx, dy};
}

QSize LaunchGameEmphasis::sizeHint() const
{
    const QMargins m = pulseMargins();
    return m_child->sizeHint() + QSize(m.left() + m.right(), m.top() + m.bottom());
}

// The pulse is a real resize about the centre: the layer's layout stretches the child with it.
// Clipping to rect() covers the outward rounding of toAlignedRect().
void LaunchGameEmphasis::layoutChild()
{
    const QRectF inner = QRectF(rect()).marginsRemoved(pulseMargins());
    const double s = scale();
    QRectF scaled(0, 0, inner.width() * s, inner.height() * s);
    scaled.moveCenter(inner.center());
    m_scaleLayer->setGeometry(scaled.toAlignedRect().intersected(rect()));
}

void LaunchGameEmphasis::syncHalo()
{
    if (glow() <= 0) {
        if (m_halo)
            m_halo->hide();
        return;
    }
    QWidget *host = parentWidget();
    if (!host)
        return;
    // Stacking needs siblings, so a wrapper moved to another parent gets a new halo there.
    if (!m_halo || m_halo->parentWidget() != host) {
        delete m_halo;
        m_halo = new LaunchEmphasisHalo(this, host);
    }
    auto *halo = static_cast<LaunchEmphasisHalo *>(m_halo.data());
    const int reach = static_cast<int>(std::ceil(zoomed(PressableHoverGlowPainter::kReach)));
    const QRect target(mapTo(host, m_scaleLayer->geometry().topLeft()), m_scaleLayer->size());
    // The halo extends past the layer by the reach on each side, and its target is in its own
    // coordinates: with a reach of 10, a 210 × 48 layer gets a 230 × 68 halo with the outline at
    // (10, 10).
    halo->setGeometry(target.adjusted(-reach, -reach, reach, reach));
    halo->target = QRectF(reach, reach, target.width(), target.height());
    halo->stackUnder(this);
    halo->show();
    halo->update();
}

void LaunchGameEmphasis::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChild();
    syncHalo();
}

// A sibling does not move along with the wrapper, so the halo is placed again.
void LaunchGameEmphasis::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    syncHalo();
}

bool LaunchGameEmphasis::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Hide)
        syncHalo();
    // The wrapper has no layout of its own, so a changed child hint is passed up by hand.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(event);
}

} // namespace kestrevan
