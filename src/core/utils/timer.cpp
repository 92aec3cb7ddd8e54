#include "core/utils/timer.h"

#include <QTimerEvent>

namespace kestrevan {

Timer::Timer(QObject *parent) : Timer(Clock::instance(), parent) {}

Timer::Timer(Clock &clock, QObject *parent) : QObject(parent), m_clock(&clock)
{
    m_clock->adopt(*this);
}

Timer::~Timer()
{
    m_clock->release(*this);
}

void Timer::start()
{
    m_active = true;
    m_due = m_clock->now() + m_interval;
    m_clock->schedule(*this, m_due);
}

void Timer::start(std::chrono::milliseconds interval)
{
    m_interval = interval;
    start();
}

void Timer::stop()
{
    if (!m_active)
        return;
    m_active = false;
    m_clock->cancel(*this);
}

std::chrono::milliseconds Timer::remaining() const
{
    if (!m_active)
        return std::chrono::milliseconds{0};
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_due - m_clock->now());
    return std::max(left, std::chrono::milliseconds{0});
}

void Timer::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_basic.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    m_basic.stop();
    fire();
}

void Timer::fire()
{
    if (!m_active)
        return;
    if (m_singleShot) {
        m_active = false;
    } else {
        // Fixed rate; after a long stall (or a suspend) skip the missed beats instead of bursting.
        m_due += m_interval;
        const auto now = m_clock->now();
        if (m_due <= now)
            m_due = now + m_interval;
        m_clock->schedule(*this, m_due);
    }
    emit timeout();
}

void Timer::singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> fn)
{
    singleShot(Clock::instance(), delay, context, std::move(fn));
}

void Timer::singleShot(Clock &clock, std::chrono::milliseconds delay, QObject *context,
                       std::function<void()> fn)
{
    Q_ASSERT(context);
    auto *timer = new Timer(clock, context);
    timer->setSingleShot(true);
    QObject::connect(timer, &Timer::timeout, context, [timer, fn = std::move(fn)] {
        timer->deleteLater();
        fn();
    });
    timer->start(delay);
}

} // namespace kestrevan
