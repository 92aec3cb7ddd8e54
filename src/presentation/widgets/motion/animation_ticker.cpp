#include "presentation/widgets/motion/animation_ticker.h"

#include "core/di/process_instance.h"
#include "core/utils/timer.h"
#include "presentation/widgets/motion/animation_value.h"
#include "presentation/widgets/motion/tickers_enabled.h"

#include <algorithm>

namespace kestrevan {

AnimationTicker::AnimationTicker(QObject *parent) : QObject(parent) {}

AnimationTicker::~AnimationTicker() = default;

AnimationTicker &AnimationTicker::instance()
{
    return ProcessInstance<AnimationTicker>::get();
}

int AnimationTicker::runningCount()
{
    return static_cast<int>(instance().m_running.size());
}

void AnimationTicker::setInstant(bool instant)
{
    instance().m_instant = instant;
}

bool AnimationTicker::isInstant()
{
    return instance().m_instant;
}

bool AnimationTicker::isTicking() const
{
    return m_timer && m_timer->isActive();
}

void AnimationTicker::add(AnimationValue *value)
{
    if (!contains(value))
        m_running.push_back(value);
    reconsider();
}

void AnimationTicker::remove(AnimationValue *value)
{
    const auto it = std::find(m_running.begin(), m_running.end(), value);
    if (it == m_running.end())
        return;
    m_running.erase(it);
    reconsider();
}

bool AnimationTicker::contains(const AnimationValue *value) const
{
    return std::find(m_running.begin(), m_running.end(), value) != m_running.end();
}

bool AnimationTicker::gateOpen()
{
    TickersEnabled &gate = TickersEnabled::app();
    if (m_gate != &gate) {
        m_gate = &gate;
        connect(&gate, &TickersEnabled::valueChanged, this, [this](bool on) {
            reconsider();
            if (on)
                tick(); // catch up at once: time went on while muted
        });
    }
    return gate.value();
}

void AnimationTicker::reconsider()
{
    const bool wanted = !m_running.empty() && gateOpen();
    if (!wanted) {
        if (m_timer)
            m_timer->stop();
        return;
    }
    // Timers stay on the clock they were made on; follow the process clock when a test swaps it.
    if (m_timer && &m_timer->clock() != &Clock::instance()) {
        delete m_timer;
        m_timer = nullptr;
    }
    if (!m_timer) {
        m_timer = new Timer(Clock::instance(), this);
        m_timer->setInterval(kFrameInterval);
        connect(m_timer, &Timer::timeout, this, &AnimationTicker::tick);
    }
    if (!m_timer->isActive())
        m_timer->start();
}

void AnimationTicker::tick()
{
    const Clock::TimePoint now = Clock::instance().now();
    // A value's callback may start, stop or destroy others: walk a copy and re-check each.
    const std::vector<AnimationValue *> snapshot = m_running;
    for (AnimationValue *value : snapshot) {
        if (contains(value))
            value->tick(now);
    }
}

} // namespace kestrevan
