#pragma once

#include "core/services/coach/status/coach_lifecycle.h"

#include <QString>

#include <functional>

namespace kestrevan {

// The coach's exit code after it applied a plugin update: it wants to be started again.
inline constexpr int kPluginUpdateExitCode = 42;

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
    // Every exit of the coach process; code 42 (a plugin update) leaves the coach stopped.
    virtual void onExit(int exitCode, bool stopRequested) = 0;
    // A requested stop: nothing is to be restarted.
    virtual void onIntentionalStop() {}
    // Plugin-update relaunches came too often: automatic recovery pauses with the cause pluginLoop.
    virtual void onPluginRestartSuppressed() {}
    // A liveness monitor found the coach alive but useless.
    virtual void killForRecovery(CoachRecoveryCause cause) { (void)cause; }
    virtual bool canRetry() const { return false; }
    virtual void retry() {}
};

// Recovery without relaunches or watchdogs: it only moves the lifecycle through starting, ready,
// degraded (a failed launch, an unexpected exit, a plugin-update loop) and stopped (an exit that
// was asked for, or one for a plugin update).
class LifecycleOnlyRecovery final : public CoachRecovery {
public:
    using SetLifecycle = std::function<void(CoachLifecycle)>;

    explicit LifecycleOnlyRecovery(SetLifecycle set) : m_set(std::move(set)) {}

    void onSpawned() override { m_set(CoachLifecycle::starting); }
    void onReady() override { m_set(CoachLifecycle::ready); }
    void onLaunchFailed(const QString &) override { m_set(CoachLifecycle::degraded); }
    void onExit(int exitCode, bool stopRequested) override
    {
        m_set(stopRequested || exitCode == kPluginUpdateExitCode ? CoachLifecycle::stopped : CoachLifecycle::degraded);
    }
    void onIntentionalStop() override { m_set(CoachLifecycle::stopped); }
    void onPluginRestartSuppressed() override { m_set(CoachLifecycle::degraded); }

private:
    SetLifecycle m_set;
};

} // namespace kestrevan
