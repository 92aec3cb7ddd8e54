#include "core/services/coach/exit/coach_exit_handler.h"

#include "core/errors/error_text.h"
#include "core/services/coach/forensics/coach_failure_reports.h"
#include "core/services/coach/forensics/coach_hand_over_drain.h"
#include "core/services/coach/forensics/coach_outbox_sender.h"
#include "core/services/coach/launch/coach_launcher.h"
#include "core/services/coach/launch/coach_process.h"
#include "core/services/coach/launch/coach_runtime_dir.h"
#include "core/services/coach/recovery/coach_heartbeat_monitor.h"
#include "core/services/coach/recovery/coach_recovery.h"
#include "core/utils/process_runner.h"

#include <QPointer>

namespace kestrevan {

CoachExitHandler::CoachExitHandler(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
}

CoachExitHandler::~CoachExitHandler() = default;

// --- Exit ---------------------------------------------------------------------------------------

void CoachExitHandler::onProcessExited(ChildProcess *child, int exitCode, bool crashed,
                                       const QString &stdoutTail, const QString &stderrTail,
                                       const StatusLine &onStatusLine)
{
    const int code = crashed ? -1 : exitCode; // a death by a signal counts as a negative code
    m_deps.log(QStringLiteral("Backend process exited with code: %1").arg(code));
    if (!stdoutTail.isEmpty())
        m_deps.log(QStringLiteral("Final stdout: ") + stdoutTail);
    if (!stderrTail.isEmpty())
        m_deps.log(QStringLiteral("Final stderr: ") + stderrTail);
    child->deleteLater();
    if (child != m_deps.process.child())
        return; // a launch or a stop that already gave up on it
    m_deps.process.release();
    if (m_deps.heartbeat)
        m_deps.heartbeat->stop();

    if (code == kPluginUpdateExitCode) {
        onPluginUpdateExit(onStatusLine);
    } else {
        m_pluginRestartCount = 0;
        m_pluginRestartWindowStart.reset();
        const bool wasStopping = m_deps.process.takeStopRequest();
        if (!wasStopping)
            drainSpoolAndOutbox();
        m_deps.recovery.onExit(code, wasStopping);
    }
    emit coachExited(exitCode, crashed);
}

void CoachExitHandler::onPluginUpdateExit(const StatusLine &onStatusLine)
{
    if (m_deps.process.stopRequested()) {
        // A stop was asked for: relaunching now would bring back a coach nobody wants.
        m_deps.log(
            QStringLiteral("Plugin update applied (exit 42) during a requested stop — not relaunching"));
        m_deps.recovery.onExit(kPluginUpdateExitCode, true);
        return;
    }
    const Clock::TimePoint now = m_deps.clock.now();
    if (!m_pluginRestartWindowStart || now - *m_pluginRestartWindowStart > kPluginRestartWindow) {
        m_pluginRestartWindowStart = now;
        m_pluginRestartCount = 0;
    }
    ++m_pluginRestartCount;
    // The supervisor stops its watchdog and leaves `ready`: this coach is gone.
    m_deps.recovery.onExit(kPluginUpdateExitCode, false);

    if (m_pluginRestartCount > kPluginRestartLimit) {
        m_deps.log(
            QStringLiteral("Plugin update restart suppressed — %1 restarts within %2s suggests a bad patch. "
                           "Leaving backend stopped.")
                .arg(m_pluginRestartCount)
                .arg(kPluginRestartWindow.count()));
        m_deps.recovery.onPluginRestartSuppressed();
        return;
    }
    m_deps.log(QStringLiteral("Plugin update applied (exit 42) — relaunching backend (%1/%2)...")
                   .arg(m_pluginRestartCount)
                   .arg(kPluginRestartLimit));
    relaunchForPluginUpdate(onStatusLine ? onStatusLine : m_deps.launcher.statusLine());
}

void CoachExitHandler::relaunchForPluginUpdate(const StatusLine &onStatusLine)
{
    QPointer<CoachExitHandler> self(this);
    // A failed relaunch goes to the supervisor, never up as an unhandled error.
    auto onDone = [self](const std::exception_ptr &error) {
        if (!self || !error)
            return;
        const QString message = errorText(error);
        self->m_deps.log(QStringLiteral("Plugin update relaunch failed: ") + message);
        if (!self->m_deps.launcher.startFailureToldRecovery())
            self->m_deps.recovery.onLaunchFailed(message);
    };
    if (m_deps.launcher.isStarting()) {
        // A start is still finishing (the coach exited right after its readiness): joining it
        // would take its outcome and start nothing, so the relaunch waits for it to end.
        m_deps.launcher.afterStart([self, onStatusLine, onDone](const std::exception_ptr &) {
            if (self && !self->m_deps.process.exists() && !self->m_deps.process.stopRequested())
                self->m_deps.launcher.startRespawn(onStatusLine, onDone);
        });
        return;
    }
    m_deps.launcher.startRespawn(onStatusLine, std::move(onDone));
}

void CoachExitHandler::relaunchAfterUnexpectedExit(Done done)
{
    QPointer<CoachExitHandler> self(this);
    m_deps.launcher.startRespawn(m_deps.launcher.statusLine(), [self, done](const std::exception_ptr &error) {
        if (self && error)
            self->m_deps.log(QStringLiteral("Coach crash-respawn failed: ") + errorText(error));
        if (done)
            done(nullptr);
    });
}

void CoachExitHandler::drainSpoolAndOutbox()
{
    if (!m_outboxSender)
        m_outboxSender = std::make_unique<CoachOutboxSender>(
            m_deps.auth, this, [this](const QString &line) { m_deps.log(line); });
    CoachOutboxSender *sender = m_outboxSender.get();
    auto send = [sender](const QJsonObject &entry, std::function<void(bool)> answer) {
        sender->send(entry, std::move(answer));
    };
    try {
        if (m_deps.failures)
            return m_deps.failures->relaySpoolAndForensics(send);
        // Without a reporter there is no spool to relay, but the outbox still goes out.
        CoachHandOverDrain::start(m_deps.runtimeDir.get().outboxDirPath(), send, this, [this](int handled) {
            if (handled > 0)
                m_deps.log(QStringLiteral("Coach outbox: %1 entries handled").arg(handled));
        });
    } catch (...) {
        // The relay is best effort; the entries stay for the next drain.
    }
}

} // namespace kestrevan
