/*
 * Polls the coach's status files on a timer and turns what they show into hook calls. A tick takes
 * one reading of the state and heartbeat, forwards the game state, moves the sign-of-life times
 * on, runs the handshake and sentinel checks, and lets classifyLiveness judge the result. start
 * must follow each spawn, because heartbeats and start-up progress are measured from the time it
 * records. A new liveness failure stops the timer, reports the cause and asks for a kill, so
 * watching resumes with the next start.
 */
#include "core/services/coach/recovery/coach_heartbeat_monitor.h"

#include "core/utils/clock.h"
#include "core/utils/timer.h"

namespace kestrevan {

CoachHeartbeatMonitor::CoachHeartbeatMonitor(Hooks hooks, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
    , m_clock(clock)
{
}

CoachHeartbeatMonitor::~CoachHeartbeatMonitor() = default;

void CoachHeartbeatMonitor::log(const QString &line)
{
    if (m_hooks.log)
        m_hooks.log(line);
}

void CoachHeartbeatMonitor::start(qint64 pid)
{
    // Calling start again replaces a running timer instead of adding a second one; the resets
    // below keep findings about the previous process from counting against the new one.
    stop();
    m_pid = pid;
    m_spawnedAt = m_clock.wallNow();
    m_lastMonitorTickAt.reset();
    m_freshHeartbeatSeen = false;
    // The spawn serves as the first sign of life, so silence has a defined beginning before any
    // output or heartbeat arrives.
    m_lastSignOfLifeAt = m_spawnedAt;
    m_lastLiveHeartbeatAt.reset();
    m_livenessFailureReported = false;
    m_sentinelSeen = false;
    m_sentinelDeadReported = false;
    m_handshakeChecked = false;
    m_timer = new Timer(m_clock, this);
    connect(m_timer, &Timer::timeout, this, &CoachHeartbeatMonitor::tick);
    m_timer->start(std::chrono::duration_cast<std::chrono::milliseconds>(kTickInterval));
}

void CoachHeartbeatMonitor::stop()
{
    if (!m_timer)
        return;
    m_timer->stop();
    // stop can run inside this timer's own timeout signal, through tick and runTick, so deletion
    // waits for the event loop. Clearing the pointer makes isRunning false at once.
    m_timer->deleteLater();
    m_timer = nullptr;
}

void CoachHeartbeatMonitor::noteSignOfLife()
{
    m_lastSignOfLifeAt = m_clock.wallNow();
}

void CoachHeartbeatMonitor::tick()
{
    // A skipped tick leaves m_lastMonitorTickAt alone, so after more than 30 s of skipping the
    // next tick looks like one after a sleep and is not judged.
    if ((m_hooks.stopRequested && m_hooks.stopRequested()) || !m_hooks.hasProcess || !m_hooks.hasProcess())
        return;
    try {
        runTick();
    } catch (const std::exception &e) {
        log(QStringLiteral("Heartbeat monitor tick error (ignored): ") + QString::fromUtf8(e.what()));
    }
}

void CoachHeartbeatMonitor::runTick()
{
    const QDateTime now = m_clock.wallNow();
    const std::optional<QDateTime> previousTick = m_lastMonitorTickAt;
    m_lastMonitorTickAt = now;

    const std::optional<CoachPersistedState> state = m_hooks.state ? m_hooks.state() : std::nullopt;
    const std::optional<CoachHeartbeat> heartbeat = state ? state->readHeartbeat() : std::nullopt;

    if (heartbeat && m_hooks.lifecycleReady && m_hooks.lifecycleReady() && m_hooks.setCoachState)
        m_hooks.setCoachState(heartbeat->state, heartbeat->matchId);
    if (m_hooks.gateHasDeferred && m_hooks.gateHasDeferred() && m_hooks.reevaluateGate)
        m_hooks.reevaluateGate(QStringLiteral("heartbeat"));

    if (heartbeat) {
        const std::optional<QDateTime> wall = heartbeat->tsWall();
        // A pid missing on either side counts as a match; the time test then still rejects a
        // heartbeat left over from before the spawn.
        const bool samePid = !heartbeat->pid || m_pid == 0 || *heartbeat->pid == m_pid;
        if (samePid && wall && *wall >= m_spawnedAt) {
            m_freshHeartbeatSeen = true;
            if (CoachPersistedState::isLive(heartbeat->state))
                m_lastLiveHeartbeatAt = *wall;
            // Moves forward only, as noteSignOfLife may have recorded output newer than this
            // heartbeat.
            if (*wall > m_lastSignOfLifeAt)
                m_lastSignOfLifeAt = *wall;
        }
    }

    if (state) {
        if (m_freshHeartbeatSeen && !m_handshakeChecked) {
            m_handshakeChecked = true;
            checkHandshake(*state);
        }
        checkSentinel(*state, heartbeat);
    }

    const CoachLivenessVerdict verdict =
        classifyLiveness(m_pid, m_freshHeartbeatSeen, heartbeat, m_lastSignOfLifeAt, previousTick, now, m_spawnedAt);
    if (verdict.failure == CoachLivenessFailure::none) {
        m_livenessFailureReported = false;
        return;
    }
    // tick is public and can run without the timer, so this flag keeps a lasting failure from
    // being reported and killed for twice. A healthy verdict or a new start clears it.
    if (m_livenessFailureReported)
        return;
    m_livenessFailureReported = true;

    const QString reason = verdict.reason.value_or(QString());
    CoachRecoveryCause cause = CoachRecoveryCause::hung;
    if (verdict.failure == CoachLivenessFailure::stuckInit) {
        log(QStringLiteral("Coach won't become ready (%1) — reporting + killing for respawn (dual-monitor c)").arg(reason));
        if (m_hooks.reportWontStart)
            m_hooks.reportWontStart(verdict.coachState.value_or(QStringLiteral("startup")), reason);
        cause = CoachRecoveryCause::wontStart;
    } else {
        log(QStringLiteral("Coach heartbeat stalled (%1) — reporting + killing for respawn (dual-monitor b2)").arg(reason));
        if (m_hooks.reportHung)
            m_hooks.reportHung(verdict.heartbeatAgeSec.value_or(0.0), verdict.coachState, verdict.matchId);
    }
    // Stopping comes before the hook: if the kill led straight to a new start, stopping afterwards
    // would disarm the new timer.
    stop();
    if (m_hooks.killForRecovery)
        m_hooks.killForRecovery(cause);
}

void CoachHeartbeatMonitor::checkHandshake(const CoachPersistedState &state)
{
    // A session record missing now is not looked for again.
    try {
        const std::optional<CoachSession> session = state.readSession();
        if (!session)
            return;
        const QString appPath = m_hooks.appRuntimeDir ? m_hooks.appRuntimeDir() : state.dir().path();
        const QStringList problems = session->handshakeProblems(appPath);
        if (!problems.isEmpty() && m_hooks.reportObservabilityMisconfig)
            m_hooks.reportObservabilityMisconfig(appPath, session->runtimeDir.value_or(QString()), problems);
    } catch (...) {
    }
}

void CoachHeartbeatMonitor::checkSentinel(const CoachPersistedState &state, const std::optional<CoachHeartbeat> &heartbeat)
{
    const std::optional<CoachSentinelInfo> sentinel = state.readSentinelInfo();
    // Stays set when the record later disappears. A missing record then counts as stale and
    // without a pid, and so as a dead sentinel, while a launch that showed no sentinel is not
    // reported.
    if (sentinel)
        m_sentinelSeen = true;
    if (!m_sentinelSeen || m_sentinelDeadReported || !heartbeat || !CoachPersistedState::isLive(heartbeat->state))
        return;
    const QDateTime now = m_clock.wallNow();
    const std::optional<QDateTime> wall = sentinel ? sentinel->tsWall() : std::nullopt;
    // An age of 30000 ms is still fresh, 30001 ms is stale. Staleness alone does not suffice: a
    // pid that is still alive prevents the report below.
    const bool stale = !sentinel || !wall || wall->msecsTo(now) > kSentinelStaleMs;
    if (!stale)
        return;
    const std::optional<qint64> pid = sentinel ? sentinel->sentinelPid : std::nullopt;
    const bool gone = !pid || !m_hooks.pidAlive || !m_hooks.pidAlive(*pid);
    if (!gone)
        return;
    m_sentinelDeadReported = true;
    if (m_hooks.reportSentinelDead)
        m_hooks.reportSentinelDead();
}

} // namespace kestrevan
