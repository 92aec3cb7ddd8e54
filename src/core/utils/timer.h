#pragma once

#include "core/utils/clock.h"

#include <QBasicTimer>
#include <QObject>

#include <chrono>
#include <functional>

namespace kestrevan {

// A QTimer-like timer that runs on a `Clock`, so that tests drive it with a manual clock.
// Periodic timers keep a fixed rate: the next due time is the previous due time plus the interval.
class Timer : public QObject {
    Q_OBJECT

public:
    explicit Timer(QObject *parent = nullptr);
    Timer(Clock &clock, QObject *parent);
    ~Timer() override;

    void setInterval(std::chrono::milliseconds interval) { m_interval = interval; }
    std::chrono::milliseconds interval() const { return m_interval; }
    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    bool isSingleShot() const { return m_singleShot; }

    void start();
    void start(std::chrono::milliseconds interval);
    void stop();
    bool isActive() const { return m_active; }
    // Time until the next firing; zero when due or inactive.
    std::chrono::milliseconds remaining() const;

    Clock &clock() const { return *m_clock; }

    // Calls `fn` once after `delay`, unless `context` is destroyed first.
    static void singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> fn);
    static void singleShot(Clock &clock, std::chrono::milliseconds delay, QObject *context,
                           std::function<void()> fn);

signals:
    void timeout();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    friend class Clock;
    friend class SystemClock;
    void fire();

    Clock *m_clock;
    std::chrono::milliseconds m_interval{0};
    Clock::TimePoint m_due{};
    QBasicTimer m_basic; // used by the system clock only
    bool m_singleShot = false;
    bool m_active = false;
};

} // namespace kestrevan
