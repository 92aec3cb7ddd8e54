/*
 * Runs a controller from 0 to 1 on each new trigger value; every update places the child again,
 * and the overridden rest rectangle adds the current offset.
 */
#include "presentation/widgets/motion/shake.h"

#include "presentation/widgets/motion/motion_environment.h"

#include <cmath>
#include <numbers>

namespace kestrevan {

Shake::Shake(QWidget *child, int trigger, double amplitude, std::chrono::milliseconds duration, QWidget *parent)
    : SingleChildHost(child, parent), m_controller([this] { placeChild(); }), m_trigger(trigger),
      m_amplitude(amplitude), m_duration(duration)
{
}

Shake::~Shake()
{
    // The callback places the child through this object, so it must not fire during teardown.
    m_controller.setOnUpdate(nullptr);
}

double Shake::offsetAt(double t, double amplitude)
{
    if (t <= 0.0 || t >= 1.0)
        return 0.0;
    // With amplitude 8, t = 1/12 gives 11/12 · 8 · 1, about 7.33, which childRestRect rounds to 7
    // pixels.
    return (1.0 - t) * amplitude * std::sin(6.0 * std::numbers::pi * t);
}

void Shake::setTrigger(int trigger)
{
    if (trigger == m_trigger)
        return;
    m_trigger = trigger;
    if (MotionEnvironment::reduced(this) || !MotionEnvironment::foreground())
        return;
    m_controller.start(0.0, 1.0, m_duration);
}

QRect Shake::childRestRect() const
{
    return SingleChildHost::childRestRect().translated(static_cast<int>(std::lround(dx())), 0);
}

} // namespace kestrevan
