#pragma once

#include "core/services/coach/coach_lifecycle.h"

#include <QString>

#include <functional>

namespace kestrevan {

// What the coach service tells the recovery supervisor about each launch, and what the title bar
// asks of it. The supervisor owns the lifecycle value shown to the user.
class CoachRecovery {
public:
    using StatusLine = std::function<void(const QString &)>;

    virtual ~CoachRecovery() = default;

    virtual void setStatusCallback(StatusLine statusLine) { (void)statusLine; }
    virtual void stopWatchdog() {}
    // The coach answered a control request (any status): it is alive.
    virtual void noteContact() {}
    virtual void onSpawned() = 0;
    virtual void onReady() = 0;
    virtual void onLaunchFailed(const QString &error) = 0;
    virtual void onExit(int exitCode, bool stopRequested) = 0;
    // A stop the application asked for: no restart follows.
    virtual void onIntentionalStop() {}
    // Plugin-update relaunches came too often.
    virtual void onPluginRestartSuppressed() {}
    // A liveness monitor found the coach alive but useless.
    virtual void killForRecovery(CoachRecoveryCause cause) { (void)cause; }
    virtual bool canRetry() const { return false; }
    virtual void retry() {}
};

// Recovery without relaunches or watchdogs: it only moves the lifecycle through starting, ready,
// degraded (a failed launch or an unexpected exit) and stopped (an exit that was asked for).
class LifecycleOnlyRecovery final : public CoachRecovery {
public:
    using SetLifecycle = std::function<void(CoachLifecycle)>;

    explicit LifecycleOnlyRecovery(SetLifecycle set) : m_set(std::move(set)) {}

    void onSpawned() override { m_set(CoachLifecycle::starting); }
    void onReady() override { m_set(CoachLifecycle::ready); }
    void onLaunchFailed(const QString &) override { m_set(CoachLifecycle::degraded); }
    void onExit(int, bool stopRequested) override
    {
        m_set(stopRequested ? CoachLifecycle::stopped : CoachLifecycle::degraded);
    }

private:
    SetLifecycle m_set;
};

} // namespace kestrevan
