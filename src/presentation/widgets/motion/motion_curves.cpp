#include "presentation/widgets/motion/motion_curves.h"

#include <algorithm>

namespace kestrevan {

MotionCurve MotionCurve::flipped() const
{
    MotionCurve c = *this;
    c.m_flipped = !m_flipped;
    return c;
}

MotionCurve MotionCurve::interval(double begin, double end) const
{
    MotionCurve c = *this;
    c.m_begin = std::clamp(begin, 0.0, 1.0);
    c.m_end = std::clamp(end, c.m_begin, 1.0);
    return c;
}

double MotionCurve::transform(double t) const
{
    t = std::clamp(t, 0.0, 1.0);
    double local;
    if (m_end <= m_begin)
        local = t < m_begin ? 0.0 : 1.0;
    else
        local = std::clamp((t - m_begin) / (m_end - m_begin), 0.0, 1.0);
    if (local == 0.0 || local == 1.0)
        return local;
    return m_flipped ? 1.0 - m_easing.transform(1.0 - local) : m_easing.transform(local);
}

MotionCurve MotionCurves::enter()
{
    return MotionCurve(Easing::cubicBezier(0.22, 1.0, 0.36, 1.0));
}

MotionCurve MotionCurves::standardAccelerate()
{
    return MotionCurve(Easing::cubicBezier(0.3, 0.0, 1.0, 1.0));
}

MotionCurve MotionCurves::exitReverse()
{
    return standardAccelerate().flipped();
}

} // namespace kestrevan
