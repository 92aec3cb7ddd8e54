#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace kestrevan {

// The platforms the relaunch knows; this build has one.
enum class RelaunchPlatform { linuxDesktop };

// An executable and its arguments, started without a shell around it.
struct RelaunchCommand {
    QString executable;
    QStringList arguments;

    // The executable, a blank and the arguments joined by blanks (for logs only).
    QString text() const;
};

// The helper waits this long at most for the exiting process, polling at this interval.
inline constexpr std::chrono::seconds kRelaunchTimeout{60};
inline constexpr std::chrono::milliseconds kRelaunchPoll{200};
inline constexpr int kRelaunchPollLimitMax = 1048576;
inline constexpr char kRelaunchScriptName[] = "kestrevan-relaunch";
inline constexpr RelaunchPlatform kRelaunchPlatform = RelaunchPlatform::linuxDesktop;

// The timeout over the poll interval, rounded up and clamped to 1..1048576 (300 for 60 s / 0.2 s).
int relaunchPollLimit(std::chrono::milliseconds timeout = kRelaunchTimeout,
                      std::chrono::milliseconds poll = kRelaunchPoll);

// /bin/sh -c '<wait while pid lives, at most 60 s>; exec "$1"' kestrevan-relaunch <target>: the
// target travels as $1, so blanks and quotes in it need no quoting.
RelaunchCommand posixRelaunchCommand(qint64 pid, const QString &target);
// The target itself, without arguments.
RelaunchCommand directRelaunchCommand(const QString &target);

// What a relaunch reopens: the running executable's resolved path.
QString relaunchTarget();

// Starts a program detached; gives the error text when it did not start.
using StartDetached = std::function<std::optional<QString>(const QString &program, const QStringList &arguments)>;

// Starts the helper that reopens `target` once process `pid` is gone, else (when the helper does
// not start) the target at once. Every message goes to `say` with the prefix "[Relaunch] ".
// True when either started.
bool scheduleRelaunchAfterExit(const std::function<void(const QString &)> &say, qint64 pid, const QString &target,
                               const StartDetached &startDetached);

} // namespace kestrevan
