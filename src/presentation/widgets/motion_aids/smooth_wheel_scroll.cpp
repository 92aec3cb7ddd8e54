/*
 * Intercepts wheel events on a scroll area's viewport and passes each mouse step to the area's
 * shared animator. The pending target links the steps: it is set just before a run starts, serves
 * as the base for the next step, and is cleared when the run that set it ends.
 */
#include "presentation/widgets/motion_aids/smooth_wheel_scroll.h"

#include "presentation/widgets/motion/easing.h"
#include "presentation/widgets/motion/lifecycle_ticker_mode.h"
#include "presentation/widgets/motion_aids/scroll_animator.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPointingDevice>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace kestrevan {

SmoothWheelScroll::SmoothWheelScroll(QAbstractScrollArea *area) : QObject(area), m_area(area)
{
    area->viewport()->installEventFilter(this);
}

double SmoothWheelScroll::wheelDelta(const QWheelEvent &event, int singleStep)
{
    // Qt's sign is "away from the user is positive", which scrolls up.
    if (!event.pixelDelta().isNull())
        return -double(event.pixelDelta().y());
    const double notches = event.angleDelta().y() / 120.0;
    // One notch is 120 units, so an angle of -120 with 3 lines per notch and a single step of 20
    // gives +60, which is downwards.
    return -notches * QApplication::wheelScrollLines() * singleStep;
}

bool SmoothWheelScroll::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel && m_area && watched == m_area->viewport())
        return onWheel(static_cast<QWheelEvent *>(event));
    return QObject::eventFilter(watched, event);
}

bool SmoothWheelScroll::onWheel(QWheelEvent *event)
{
    const QPointingDevice *device = event->pointingDevice();
    // Returning false lets the event travel on to the area, which scrolls by itself.
    if (!device || device->type() != QInputDevice::DeviceType::Mouse)
        return false;
    QScrollBar *bar = m_area->verticalScrollBar();
    if (!bar)
        return false;
    const double delta = wheelDelta(*event, bar->singleStep());
    // Taken from here on: the area must not scroll the step a second time.
    event->accept();
    if (delta == 0)
        return true;
    const double offset = bar->value();
    const double base = m_pending.value_or(offset);
    const double target = std::clamp(base + delta, double(bar->minimum()), double(bar->maximum()));
    // At the end of the range with nothing pending there is nowhere to go. With a run pending the
    // step must go on even if the target equals the present offset, because that run has to be
    // redirected.
    if (target == offset && !m_pending)
        return true;
    ScrollAnimator *animator = ScrollAnimator::of(m_area);
    if (!LifecycleTickerMode::tickerModeOf(m_area->viewport())) {
        m_pending.reset();
        animator->jumpTo(target);
        return true;
    }
    // Set before animateTo, since starting a run ends the old one and its callback compares
    // against this value. A callback that finds a different target leaves it alone; the QPointer
    // covers this object being gone by then.
    m_pending = target;
    animator->animateTo(target, kDuration, Easing::easeOutCubic(), [this, guard = QPointer<QObject>(this), target] {
        if (guard && m_pending == target)
            m_pending.reset();
    });
    return true;
}

} // namespace kestrevan
