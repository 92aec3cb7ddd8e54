/*
 * Chooses the durations, curves and offset of a swap and hands them to the CrossFadeSwitcher base,
 * which does the switching. The choice is made anew in each setChild, so a changed motion setting,
 * lifecycle or zoom takes effect with the next swap.
 */
#include "presentation/widgets/motion/swap_content.h"

#include "core/theme/ui_scale.h"
#include "presentation/widgets/motion/motion_environment.h"

namespace kestrevan {

SwapContent::SwapContent(QWidget *child, const QString &key, double distance, Qt::Alignment alignment,
                         QWidget *parent)
    : CrossFadeSwitcher(alignment, parent), m_distance(distance)
{
    if (child)
        setChild(child, key);
}

SwitchTransition SwapContent::transitionFor(bool reduced, bool foreground, double distance)
{
    SwitchTransition t;
    if (reduced) {
        t.inDuration = kReducedDuration;
        t.outDuration = kReducedDuration;
        t.inCurve = MotionCurves::linear();
        t.outCurve = MotionCurves::linear();
    } else {
        // The offset below shrinks as the curve value grows: with a distance of 8, an entering
        // child at 0.25 sits 6 away from its place.
        t.inDuration = kIncomingDuration;
        t.outDuration = kOutgoingDuration;
        // The first 120 of the 340 ms only wait.
        t.inCurve = MotionCurves::enter().interval(120.0 / 340.0, 1.0);
        t.outCurve = MotionCurves::exitReverse();
        // Entering children rise into place; leaving ones fade where they stand.
        t.offset = [distance](double value, bool leaving, double) { return leaving ? 0.0 : (1.0 - value) * distance; };
    }
    // Comes last so that zero durations override both branches above.
    if (!foreground) {
        t.inDuration = std::chrono::milliseconds(0);
        t.outDuration = std::chrono::milliseconds(0);
    }
    return t;
}

void SwapContent::setChild(QWidget *child, const QString &key)
{
    switchTo(child, key, transitionFor(MotionEnvironment::reduced(this), MotionEnvironment::foreground(), zoomed(m_distance)));
}

} // namespace kestrevan
