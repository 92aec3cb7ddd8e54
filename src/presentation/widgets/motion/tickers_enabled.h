#pragma once

#include "core/utils/app_lifecycle.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <optional>

namespace kestrevan {

class Timer;

// What the tickers flag does for a lifecycle state.
enum class TickerDecision {
    Run,            // resumed, or not known yet
    MuteNow,        // hidden, paused, detached
    MuteAfterDelay, // inactive: mute only if it lasts past the grace period
};

TickerDecision tickerDecisionFor(std::optional<LifecycleState> state);

// The application-wide on/off flag for animation tickers, driven by the lifecycle. A merely
// inactive window keeps its animations for a short grace period, so a quick focus change to a
// notification or a menu does not freeze the UI; hidden or minimised windows mute at once.
class TickersEnabled final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kMuteGrace{500};

    // A flag of its own, evaluated at once and observing the lifecycle from now on.
    explicit TickersEnabled(QObject *parent = nullptr);
    ~TickersEnabled() override;

    // The application-wide flag, created on first use; lives for the process.
    static TickersEnabled &app();
    // The application-wide value, or none when `app` was never created. Never creates the flag.
    static std::optional<bool> appValue();
    // Test hook: destroys the application-wide flag, so `appValue` is none again.
    static void resetAppForTesting();

    bool value() const { return m_value; }
    bool isMutePending() const { return !m_muteTimer.isNull(); }

    // Stops all further changes: cancels a pending mute, stops observing the lifecycle and
    // disconnects every listener.
    void dispose();
    bool isDisposed() const { return m_disposed; }

signals:
    // Emitted only when the value really changes.
    void valueChanged(bool value);

private:
    void reevaluate();
    void cancelMute();
    void setValue(bool value);

    bool m_value = true;
    bool m_disposed = false;
    QPointer<Timer> m_muteTimer;
    QMetaObject::Connection m_observer;
};

} // namespace kestrevan
