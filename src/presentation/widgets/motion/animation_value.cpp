#include "presentation/widgets/motion/animation_value.h"

#include "presentation/widgets/motion/animation_ticker.h"
#include "presentation/widgets/motion/motion_environment.h"

#include <cmath>

namespace kestrevan {

namespace {

bool runsNow()
{
    return !AnimationTicker::isInstant() && MotionEnvironment::foreground();
}

} // namespace

AnimationValue::AnimationValue(std::function<void()> onUpdate, double initial)
    : m_onUpdate(std::move(onUpdate)), m_value(initial)
{
}

AnimationValue::~AnimationValue()
{
    if (m_running)
        AnimationTicker::instance().remove(this);
}

void AnimationValue::start(double from, double to, std::chrono::milliseconds duration, Easing easing,
                           std::function<void()> done)
{
    stop();
    if (duration.count() <= 0 || !runsNow()) {
        setValue(to);
        if (done)
            done();
        return;
    }
    m_from = from;
    m_to = to;
    m_easing = easing;
    m_duration = duration;
    m_startedAt = Clock::instance().now();
    m_repeat = false;
    m_passes.reset();
    m_done = std::move(done);
    m_running = true;
    AnimationTicker::instance().add(this);
    setValue(from);
}

void AnimationValue::animateTo(double to, std::chrono::milliseconds duration, Easing easing,
                               std::function<void()> done)
{
    start(m_value, to, duration, easing, std::move(done));
}

bool AnimationValue::repeat(double from, double to, std::chrono::milliseconds period, Easing easing,
                            RepeatMode mode, std::optional<int> passes)
{
    stop();
    if (period.count() <= 0 || (passes && *passes <= 0) || !runsNow())
        return false;
    m_from = from;
    m_to = to;
    m_easing = easing;
    m_duration = period;
    m_startedAt = Clock::instance().now();
    m_repeat = true;
    m_mode = mode;
    m_passes = passes;
    m_running = true;
    AnimationTicker::instance().add(this);
    setValue(from);
    return true;
}

void AnimationValue::stop()
{
    if (!m_running)
        return;
    m_running = false;
    AnimationTicker::instance().remove(this);
    if (auto done = std::exchange(m_done, nullptr))
        done();
}

void AnimationValue::jumpTo(double value)
{
    stop();
    setValue(value);
}

void AnimationValue::tick(Clock::TimePoint now)
{
    if (!m_running)
        return;
    const auto [value, ended] = sample(now);
    if (ended)
        finish(value);
    else
        setValue(value);
}

double AnimationValue::valueNow() const
{
    return m_running ? sample(Clock::instance().now()).first : m_value;
}

std::pair<double, bool> AnimationValue::sample(Clock::TimePoint now) const
{
    const double elapsed = std::chrono::duration<double>(now - m_startedAt).count();
    const double period = std::chrono::duration<double>(m_duration).count();
    const double progress = std::max(0.0, elapsed / period);

    if (!m_repeat) {
        if (progress >= 1.0)
            return {m_to, true};
        return {m_from + (m_to - m_from) * m_easing.transform(progress), false};
    }

    double pass = std::floor(progress);
    double t = progress - pass;
    if (m_passes && pass >= *m_passes) {
        // The last pass ended: rest where it ended.
        const bool lastReversed = m_mode == RepeatMode::Reverse && (*m_passes % 2 == 0);
        return {lastReversed ? m_from : m_to, true};
    }
    if (m_mode == RepeatMode::Reverse && static_cast<long long>(pass) % 2 == 1)
        t = 1.0 - t;
    return {m_from + (m_to - m_from) * m_easing.transform(t), false};
}

void AnimationValue::finish(double endValue)
{
    m_running = false;
    AnimationTicker::instance().remove(this);
    auto done = std::exchange(m_done, nullptr);
    setValue(endValue);
    if (done)
        done();
}

void AnimationValue::setValue(double value)
{
    if (value == m_value)
        return;
    m_value = value;
    notify();
}

void AnimationValue::notify()
{
    if (m_onUpdate)
        m_onUpdate();
}

} // namespace kestrevan
