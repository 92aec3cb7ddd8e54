/*
 * Drives an area's vertical scroll bar from one animated value. Both ways to move clamp the offset
 * to the bar's range, hand it to the value and then write the rounded result to the bar, as the
 * value's update callback also does.
 */
#include "presentation/widgets/motion_aids/scroll_animator.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace kestrevan {

ScrollAnimator *ScrollAnimator::of(QAbstractScrollArea *area)
{
    if (!area)
        return nullptr;
    // The area's child list serves as the registry, so later callers get the same animator.
    if (auto *existing = area->findChild<ScrollAnimator *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new ScrollAnimator(area);
}

ScrollAnimator::ScrollAnimator(QAbstractScrollArea *area)
    : QObject(area), m_area(area), m_value([this] { apply(); })
{
}

QScrollBar *ScrollAnimator::bar() const
{
    return m_area->verticalScrollBar();
}

void ScrollAnimator::animateTo(double offset, std::chrono::milliseconds duration, Easing easing,
                               std::function<void()> done)
{
    QScrollBar *scrollBar = bar();
    const double target = std::clamp(offset, double(scrollBar->minimum()), double(scrollBar->maximum()));
    // Starting from the bar's present value lets a replacement run go on from mid-way without a
    // jump back.
    m_value.start(scrollBar->value(), target, duration, easing, std::move(done));
    apply();
}

void ScrollAnimator::jumpTo(double offset)
{
    QScrollBar *scrollBar = bar();
    m_value.jumpTo(std::clamp(offset, double(scrollBar->minimum()), double(scrollBar->maximum())));
    apply();
}

void ScrollAnimator::apply()
{
    bar()->setValue(static_cast<int>(std::lround(m_value.value())));
}

} // namespace kestrevan
