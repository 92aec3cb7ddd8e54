#pragma once

#include "core/services/coach/launch/coach_runtime_dir.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace kestrevan {

// How the previous run ended. Linux keeps no record of it that the application reads, so only
// abnormalExit is ever produced; the other causes come from other systems' records.
enum class ShutdownReason {
    none,
    suspend,
    userShutdown,
    abnormalExit,
    gpuTdr,
    bugcheck,
};

QString shutdownReasonName(ShutdownReason reason);

struct ShutdownClassification {
    ShutdownReason reason = ShutdownReason::none;
    // False for the ends that need no report: none, suspend, userShutdown and abnormalExit (the
    // failure reporter reports an abnormal exit itself).
    bool shouldReport() const;
};

// The classification this platform can make.
ShutdownClassification classifyShutdown();

// A heartbeat younger than this means the previous coach may still be alive.
inline constexpr std::chrono::seconds kFreshHeartbeatAge{90};
// An announced shutdown this much older than the coach's last sign of life does not explain its end.
inline constexpr std::chrono::seconds kAnnouncementSlack{120};

// The previous coach ended abnormally: no clean-exit marker, a trace of it (a heartbeat time
// above 0, or a session record), and no fresh heartbeat (none, or `now` at least
// kFreshHeartbeatAge after it; a heartbeat from the future counts as fresh).
bool isAbnormalPriorSession(bool cleanExitMarker, std::optional<double> heartbeatTs, const QDateTime &now,
                            bool sessionRecord);

// The coach announced its end: an announcement time above 0, and no last sign of life above 0,
// or an announcement no more than kAnnouncementSlack before it.
bool priorExitWasExpected(std::optional<double> announcedTs, std::optional<double> lastKnownTs);

// At each application start, before the coach is launched again: did the previous coach end
// abnormally without announcing it? When it did, records the check in "forensics_done.json". Only
// reads the coach's files (it deletes none) and remembers nothing between runs.
class BootForensicsService {
public:
    // The writer named in "forensics_done.json"; the coach knows it.
    static constexpr char kWriterName[] = "kestrevan_app";

    using Done = std::function<void(std::optional<ShutdownReason>)>;

    // `runtimeDir` empty: CoachRuntimeDir::resolve() on first use.
    explicit BootForensicsService(QString runtimeDir = {});
    BootForensicsService(const BootForensicsService &) = delete;
    BootForensicsService &operator=(const BootForensicsService &) = delete;

    static BootForensicsService &instance();

    // Runs the check on a worker (the flight recorder may be large) and hands `done` the reason
    // of an abnormal, unannounced end, or nothing; the done file is written before. Never fails.
    void run(Done done = {});

    // The check itself, synchronous: what run() does on its worker. `now` is the current UTC time.
    static std::optional<ShutdownReason> check(const CoachRuntimeDir &dir, const QDateTime &now);

private:
    const CoachRuntimeDir &runtimeDir();

    std::optional<CoachRuntimeDir> m_dir;
    QObject m_context; // results come back only while the service lives
};

} // namespace kestrevan
