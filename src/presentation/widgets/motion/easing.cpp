#include "presentation/widgets/motion/easing.h"

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

// One coordinate of a cubic Bézier from (0, 0) to (1, 1) with control values a and b.
double bezier(double s, double a, double b)
{
    const double u = 1.0 - s;
    return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
}

double bezierSlope(double s, double a, double b)
{
    const double u = 1.0 - s;
    return 3 * u * u * a + 6 * u * s * (b - a) + 3 * s * s * (1.0 - b);
}

} // namespace

Easing Easing::cubicBezier(double x1, double y1, double x2, double y2)
{
    Easing e;
    e.m_linear = false;
    // x must stay monotonic for the curve to be a function of time.
    e.m_x1 = std::clamp(x1, 0.0, 1.0);
    e.m_y1 = y1;
    e.m_x2 = std::clamp(x2, 0.0, 1.0);
    e.m_y2 = y2;
    return e;
}

double Easing::transform(double t) const
{
    t = std::clamp(t, 0.0, 1.0);
    if (m_linear || t == 0.0 || t == 1.0)
        return t;
    // Solve x(s) = t: Newton's method from s = t, then bisection if it does not settle.
    double s = t;
    for (int i = 0; i < 8; ++i) {
        const double error = bezier(s, m_x1, m_x2) - t;
        if (std::abs(error) < 1e-7)
            return bezier(s, m_y1, m_y2);
        const double slope = bezierSlope(s, m_x1, m_x2);
        if (std::abs(slope) < 1e-6)
            break;
        s -= error / slope;
    }
    double lo = 0.0, hi = 1.0;
    s = t;
    for (int i = 0; i < 60; ++i) {
        const double x = bezier(s, m_x1, m_x2);
        if (std::abs(x - t) < 1e-7)
            break;
        if (x < t)
            lo = s;
        else
            hi = s;
        s = (lo + hi) / 2;
    }
    return bezier(s, m_y1, m_y2);
}

} // namespace kestrevan
