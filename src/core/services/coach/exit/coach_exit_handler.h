#pragma once

#include "core/utils/clock.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class ChildProcess;
class CoachFailureReports;
class CoachHeartbeatMonitor;
class CoachLauncher;
class CoachLocalAuth;
class CoachOutboxSender;
class CoachProcess;
class CoachRecovery;
class LazyCoachRuntimeDir;

// What follows each exit of a launched coach: the exit is logged with its output tails and told to
// the recovery supervisor; after one nobody asked for, the coach's spool and outbox are relayed; an
// exit for a plugin update relaunches the coach, at most three times within five minutes.
class CoachExitHandler : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const std::exception_ptr &error)>;
    using StatusLine = std::function<void(const QString &line)>;
    using Line = std::function<void(const QString &line)>;

    // Plugin-update relaunches: at most this many within the window opened by the first.
    static constexpr int kPluginRestartLimit = 3;
    static constexpr std::chrono::seconds kPluginRestartWindow{300};

    struct Dependencies {
        CoachProcess &process;
        CoachLauncher &launcher;
        CoachRecovery &recovery;
        CoachHeartbeatMonitor *heartbeat = nullptr; // null: none runs
        // The outbox's webhooks carry the launch's token.
        CoachLocalAuth &auth;
        // Relays the spool (and with it the outbox); null: only the outbox goes out.
        CoachFailureReports *failures = nullptr;
        LazyCoachRuntimeDir &runtimeDir;
        Clock &clock;
        Line log; // the coach log
    };

    explicit CoachExitHandler(Dependencies dependencies, QObject *parent = nullptr);
    ~CoachExitHandler() override;

    // The exit of a launched process; the tails are empty when the stream said nothing.
    void onProcessExited(ChildProcess *child, int exitCode, bool crashed, const QString &stdoutTail,
                         const QString &stderrTail, const StatusLine &onStatusLine);
    // The supervisor's relaunch: a respawn with the last status callback; a failure is logged.
    void relaunchAfterUnexpectedExit(Done done);
    // After an exit nobody asked for: relays the spool and delivers the outbox, unawaited.
    void drainSpoolAndOutbox();

    int pluginRestartCount() const { return m_pluginRestartCount; }
    std::optional<Clock::TimePoint> pluginRestartWindowStart() const { return m_pluginRestartWindowStart; }

signals:
    // The coach process of the current launch ended.
    void coachExited(int exitCode, bool crashed);

private:
    void onPluginUpdateExit(const StatusLine &onStatusLine);
    void relaunchForPluginUpdate(const StatusLine &onStatusLine);

    Dependencies m_deps;
    int m_pluginRestartCount = 0;
    std::optional<Clock::TimePoint> m_pluginRestartWindowStart;
    std::unique_ptr<CoachOutboxSender> m_outboxSender;
};

} // namespace kestrevan
