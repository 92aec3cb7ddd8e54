/*
 * Derives one on/off value from the application lifecycle and announces its changes. Each state
 * change goes through reevaluate, which maps the state to a decision and then either sets the
 * value at once, dropping a pending mute, or arms a single-shot timer. dispose ends this for good
 * through a flag that both reevaluate and the timer callback check.
 */
#include "presentation/widgets/motion/tickers_enabled.h"

#include "core/utils/timer.h"

namespace kestrevan {

namespace {

// Returned by reference so that callers can assign the one shared pointer.
TickersEnabled *&appInstance()
{
    static TickersEnabled *instance = nullptr;
    return instance;
}

} // namespace

TickerDecision tickerDecisionFor(std::optional<LifecycleState> state)
{
    if (!state)
        return TickerDecision::Run;
    switch (*state) {
    case LifecycleState::Resumed:
        return TickerDecision::Run;
    case LifecycleState::Inactive:
        return TickerDecision::MuteAfterDelay;
    case LifecycleState::Hidden:
    case LifecycleState::Paused:
    case LifecycleState::Detached:
        return TickerDecision::MuteNow;
    }
    return TickerDecision::Run;
}

TickersEnabled::TickersEnabled(QObject *parent) : QObject(parent)
{
    m_observer = connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this,
                         [this](LifecycleState) { reevaluate(); });
    // The signal reports only later changes, so the current state is read here. Created while
    // Inactive, the flag starts true with the grace timer running.
    reevaluate();
}

TickersEnabled::~TickersEnabled()
{
    // Keeps appValue from reading a dead object; a separately created flag leaves the shared
    // pointer alone.
    if (appInstance() == this)
        appInstance() = nullptr;
}

TickersEnabled &TickersEnabled::app()
{
    TickersEnabled *&instance = appInstance();
    if (!instance)
        instance = new TickersEnabled; // lives for the process
    return *instance;
}

std::optional<bool> TickersEnabled::appValue()
{
    if (const TickersEnabled *instance = appInstance())
        return instance->value();
    return std::nullopt;
}

void TickersEnabled::resetAppForTesting()
{
    delete appInstance();
    appInstance() = nullptr;
}

void TickersEnabled::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    cancelMute();
    disconnect(m_observer);
    // Releases the listeners: nothing can change any more, so nothing is left to hear.
    disconnect(this, &TickersEnabled::valueChanged, nullptr, nullptr);
}

void TickersEnabled::reevaluate()
{
    if (m_disposed)
        return;
    switch (tickerDecisionFor(AppLifecycle::instance().state())) {
    case TickerDecision::Run:
        cancelMute();
        setValue(true);
        break;
    case TickerDecision::MuteNow:
        cancelMute();
        setValue(false);
        break;
    case TickerDecision::MuteAfterDelay:
        // A repeated Inactive keeps the running timer, so the grace period counts from the first
        // one. A value already false stays false: going from Hidden to Inactive does not unmute.
        if (m_value && !m_muteTimer) {
            auto *timer = new Timer(Clock::instance(), this);
            timer->setSingleShot(true);
            connect(timer, &Timer::timeout, this, [this, timer] {
                // The timer is still emitting its own signal here, so it must not be deleted
                // directly. The pointer is cleared before setValue, so listeners see no mute
                // pending.
                timer->deleteLater();
                m_muteTimer.clear();
                if (m_disposed)
                    return;
                if (tickerDecisionFor(AppLifecycle::instance().state()) != TickerDecision::Run)
                    setValue(false);
            });
            m_muteTimer = timer;
            timer->start(kMuteGrace);
        }
        break;
    }
}

void TickersEnabled::cancelMute()
{
    if (Timer *timer = m_muteTimer.data()) {
        m_muteTimer.clear();
        timer->stop();
        timer->deleteLater();
    }
}

void TickersEnabled::setValue(bool value)
{
    if (m_value == value)
        return;
    m_value = value;
    emit valueChanged(value);
}

} // namespace kestrevan
