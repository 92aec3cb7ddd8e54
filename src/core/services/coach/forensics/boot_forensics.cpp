#include "core/services/coach/forensics/boot_forensics.h"

#include "core/di/process_instance.h"
#include "core/services/coach/status/coach_persisted_state.h"
#include "core/utils/clock.h"
#include "core/utils/future_result.h"
#include "core/utils/ordered_json.h"
#include "core/utils/atomic_file_write.h"

#include <QtConcurrent>

#include <cmath>

namespace kestrevan {

QString shutdownReasonName(ShutdownReason reason)
{
    switch (reason) {
    case ShutdownReason::none:
        return QStringLiteral("none");
    case ShutdownReason::suspend:
        return QStringLiteral("suspend");
    case ShutdownReason::userShutdown:
        return QStringLiteral("userShutdown");
    case ShutdownReason::abnormalExit:
        return QStringLiteral("abnormalExit");
    case ShutdownReason::gpuTdr:
        return QStringLiteral("gpuTdr");
    case ShutdownReason::bugcheck:
        return QStringLiteral("bugcheck");
    }
    return QStringLiteral("unknown");
}

bool ShutdownClassification::shouldReport() const
{
    switch (reason) {
    case ShutdownReason::none:
    case ShutdownReason::suspend:
    case ShutdownReason::userShutdown:
    case ShutdownReason::abnormalExit:
        return false;
    case ShutdownReason::gpuTdr:
    case ShutdownReason::bugcheck:
        return true;
    }
    return true;
}

ShutdownClassification classifyShutdown()
{
    return {ShutdownReason::abnormalExit};
}

bool isAbnormalPriorSession(bool cleanExitMarker, std::optional<double> heartbeatTs, const QDateTime &now,
                            bool sessionRecord)
{
    if (cleanExitMarker)
        return false;
    const bool beat = heartbeatTs && *heartbeatTs > 0.0;
    if (!beat && !sessionRecord)
        return false; // first start, or a cleaned directory
    if (!beat)
        return true;
    const double beatMs = std::round(*heartbeatTs * 1000.0);
    const double ageMs = double(now.toMSecsSinceEpoch()) - beatMs;
    // A negative age is a heartbeat from the future: the coach may still be alive.
    return ageMs >= double(std::chrono::milliseconds(kFreshHeartbeatAge).count());
}

bool priorExitWasExpected(std::optional<double> announcedTs, std::optional<double> lastKnownTs)
{
    if (!announcedTs || !(*announcedTs > 0.0))
        return false;
    if (!lastKnownTs || !(*lastKnownTs > 0.0))
        return true;
    return *announcedTs >= *lastKnownTs - double(kAnnouncementSlack.count());
}

namespace {

void writeDoneFile(const CoachRuntimeDir &dir, const QDateTime &now)
{
    OrderedJsonObject done;
    done.insert(QStringLiteral("boot_time"), QJsonValue(QJsonValue::Null));
    done.insert(QStringLiteral("done_by"), QString::fromLatin1(BootForensicsService::kWriterName));
    done.insert(QStringLiteral("ts"), JsonDecimal::fixed(double(now.toMSecsSinceEpoch()) / 1000.0, 3));
    // The coach reads it: written beside and moved over, never seen half-written. The rename
    // replaces a link at the name, never its target.
    try {
        AtomicFileWrite{dir.forensicsDonePath(), done.toJson()}.run();
    } catch (...) {
        // A failure to write is not the check's failure.
    }
}

} // namespace

BootForensicsService::BootForensicsService(QString runtimeDir)
{
    if (!runtimeDir.isEmpty())
        m_dir.emplace(std::move(runtimeDir));
}

BootForensicsService &BootForensicsService::instance()
{
    return ProcessInstance<BootForensicsService>::get();
}

const CoachRuntimeDir &BootForensicsService::runtimeDir()
{
    if (!m_dir)
        m_dir = CoachRuntimeDir::resolve();
    return *m_dir;
}

std::optional<ShutdownReason> BootForensicsService::check(const CoachRuntimeDir &dir, const QDateTime &now)
{
    try {
        const CoachPersistedState state(dir);
        const std::optional<CoachHeartbeat> heartbeat = state.readHeartbeat();
        const bool sessionRecord = state.readSession().has_value();
        const bool cleanExit = state.hasCleanExitMarker();
        const std::optional<double> heartbeatTs = heartbeat ? std::optional(heartbeat->ts) : std::nullopt;
        if (!isAbnormalPriorSession(cleanExit, heartbeatTs, now, sessionRecord))
            return std::nullopt;

        // The last sign of life: the heartbeat (even at 0), else the newest recorded sample.
        std::optional<double> lastKnown = heartbeatTs;
        if (!heartbeat) {
            const QList<FlightRecorderSample> tail = state.readFlightRecorderTail(kFlightRecorderTailWindow);
            if (!tail.isEmpty())
                lastKnown = tail.last().ts;
        }
        if (priorExitWasExpected(state.readShutdownExpectedHint(), lastKnown))
            return std::nullopt;

        // Always abnormalExit here, which needs no report of its own: the failure reporter's boot
        // check reports a coach that died.
        const ShutdownClassification classification = classifyShutdown();
        writeDoneFile(dir, now);
        qInfo().noquote() << "[BootForensics] the previous coach ended without a clean exit or an announcement";
        return classification.reason;
    } catch (...) {
        return std::nullopt;
    }
}

void BootForensicsService::run(Done done)
{
    const CoachRuntimeDir dir = runtimeDir();
    // The time is taken here: the project clock belongs to this thread.
    const QDateTime now = Clock::instance().wallNow();
    auto work = QtConcurrent::run([dir, now] { return check(dir, now); });
    onFutureResult(work, &m_context, [done = std::move(done)](std::optional<ShutdownReason> reason) {
        if (done)
            done(reason);
    });
}

} // namespace kestrevan
