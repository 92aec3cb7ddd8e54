#include "presentation/widgets/motion/focus_gated_periodic.h"

#include "core/services/performance/perf_monitor.h"
#include "core/utils/app_lifecycle.h"
#include "core/utils/timer.h"

namespace kestrevan {

FocusGatedPeriodic::FocusGatedPeriodic(QString source, std::chrono::milliseconds period,
                                       std::function<void()> onTick, PerfMonitor *perf, QObject *parent)
    : QObject(parent), m_source(std::move(source)), m_period(period), m_onTick(std::move(onTick)),
      m_perf(perf)
{
}

FocusGatedPeriodic::~FocusGatedPeriodic()
{
    stop();
}

bool FocusGatedPeriodic::isArmed() const
{
    return m_timer && m_timer->isActive();
}

void FocusGatedPeriodic::start()
{
    if (m_running)
        return;
    m_running = true;
    m_observer = connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this,
                         [this](LifecycleState) { onLifecycleChanged(); });
    if (AppLifecycle::instance().isForeground())
        arm();
    else
        m_paused = true;
}

void FocusGatedPeriodic::stop()
{
    if (!m_running)
        return;
    m_running = false;
    m_paused = false;
    disarm();
    disconnect(m_observer);
}

void FocusGatedPeriodic::arm()
{
    disarm();
    // On the clock of the moment, so a test's manual clock drives it.
    auto *timer = new Timer(Clock::instance(), this);
    connect(timer, &Timer::timeout, this, &FocusGatedPeriodic::tick);
    m_timer = timer;
    timer->start(m_period);
}

void FocusGatedPeriodic::disarm()
{
    if (Timer *timer = m_timer.data()) {
        m_timer.clear();
        timer->stop();
        timer->deleteLater();
    }
}

void FocusGatedPeriodic::tick()
{
    if (!m_running)
        return;
    if (m_perf)
        m_perf->noteFrameSource(m_source);
    if (m_onTick)
        m_onTick();
}

void FocusGatedPeriodic::onLifecycleChanged()
{
    if (!m_running)
        return;
    const bool foreground = AppLifecycle::instance().isForeground();
    if (foreground && m_paused) {
        m_paused = false;
        arm();
        tick(); // catch up at once: the work is due after the time away
    } else if (!foreground && !m_paused) {
        m_paused = true;
        disarm();
    }
}

} // namespace kestrevan
