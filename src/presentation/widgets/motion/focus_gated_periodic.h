#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>

namespace kestrevan {

class PerfMonitor;
class Timer;

// A periodic timer that ticks only while the window is in the foreground, so periodic work
// (a list refresh, a poll) costs nothing in the background. It pauses the moment the window
// leaves the foreground, with no grace period, and ticks at once when the window returns, then
// every period. Every tick is reported to the performance monitor, when given, under `source`.
//
// The owner calls `stop` (or destroys it) when the work is no longer wanted.
class FocusGatedPeriodic final : public QObject {
    Q_OBJECT

public:
    FocusGatedPeriodic(QString source, std::chrono::milliseconds period, std::function<void()> onTick,
                       PerfMonitor *perf = nullptr, QObject *parent = nullptr);
    ~FocusGatedPeriodic() override;

    // Starts observing the lifecycle; arms the timer in the foreground, else waits paused. No tick
    // at start. A second start does nothing.
    void start();
    // Cancels the timer and stops observing. A second stop does nothing.
    void stop();

    QString source() const { return m_source; }
    std::chrono::milliseconds period() const { return m_period; }
    bool isRunning() const { return m_running; }
    bool isPaused() const { return m_paused; }
    // Whether the periodic timer is armed.
    bool isArmed() const;

private:
    void arm();
    void disarm();
    void tick();
    void onLifecycleChanged();

    QString m_source;
    std::chrono::milliseconds m_period;
    std::function<void()> m_onTick;
    QPointer<PerfMonitor> m_perf;
    QPointer<Timer> m_timer;
    QMetaObject::Connection m_observer;
    bool m_running = false;
    bool m_paused = false;
};

} // namespace kestrevan
