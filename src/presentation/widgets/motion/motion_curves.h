#pragma once

#include "presentation/widgets/motion/easing.h"

namespace kestrevan {

// A timing curve of the motion kit: an easing, optionally flipped (value(t) = 1 − f(1 − t)), and
// optionally squeezed into an interval of the parent's progress (0 before it, 1 after it).
class MotionCurve {
public:
    MotionCurve() : MotionCurve(Easing::linear()) {}
    explicit MotionCurve(Easing easing) : m_easing(easing) {}

    static MotionCurve linear() { return MotionCurve(); }

    // The mirror image: a curve that starts slow becomes one that ends slow.
    MotionCurve flipped() const;
    // Runs this curve inside [begin, end] of the progress; 0 before begin, 1 from end on.
    MotionCurve interval(double begin, double end) const;

    double transform(double t) const;

    bool isFlipped() const { return m_flipped; }
    double intervalBegin() const { return m_begin; }
    double intervalEnd() const { return m_end; }

    friend bool operator==(const MotionCurve &, const MotionCurve &) = default;

private:
    Easing m_easing;
    bool m_flipped = false;
    double m_begin = 0.0;
    double m_end = 1.0;
};

// The two house curves and what is built from them.
class MotionCurves {
public:
    MotionCurves() = delete;

    // Entrances, growing fills, incoming content, count-up: a fast start and a long soft landing.
    static MotionCurve enter();
    // Leaving content: a slow start that accelerates away.
    static MotionCurve standardAccelerate();
    // The standard-accelerate curve flipped: the reverse run of fills and outgoing swapped content.
    static MotionCurve exitReverse();
    static MotionCurve linear() { return MotionCurve::linear(); }
};

} // namespace kestrevan
