/*
 * Builds reports of coach failures and hands them to the Sentry service. A report method supplies
 * a builder to gatherThen(), which reads the runtime directory on a worker and then runs the
 * builder on that evidence; send() adds the common tags and attachments, and capture() sanitizes
 * the result and passes it on. Reports the coach left in its spool skip the evidence and go
 * straight to capture(). The boot-time check also keeps the last prior exit it reported in a
 * key-value box, so that one exit is not reported at each start. Failures on the way are
 * swallowed, and the caller's callback still runs.
 */
#include "core/services/coach/forensics/coach_failure_reporter.h"

#include "core/di/process_instance.h"
#include "core/services/coach/forensics/boot_forensics.h"
#include "core/services/coach/forensics/coach_failure_spool.h"
#include "core/services/coach/status/coach_persisted_state.h"
#include "core/services/key_value_box.h"
#include "core/services/sentry_service.h"
#include "core/utils/clock.h"
#include "core/utils/future_result.h"

#include <QJsonArray>
#include <QtConcurrent>

namespace kestrevan {

// What the runtime directory said when a report started; read on a worker, passed by value.
struct CoachFailureEvidence {
    std::optional<CoachHeartbeat> heartbeat;
    std::optional<QString> faulthandlerTail;
    std::optional<QString> episodeId;
    // Stays false when the sentinel file was not consulted, so false does not prove that no
    // Sentinel ran.
    bool sentinelSeen = false;
    std::optional<QString> incidentId;
    // A sampleCount of 0 means there is no trajectory, and send() then attaches no forensics.
    TrajectorySummary trajectory;
    // For the boot check.
    bool cleanExitMarker = false;
    std::optional<CoachSession> session;
    std::optional<double> shutdownAnnouncedTs;

    // Runs on the worker, so it works only from its arguments. An exception from a reader discards
    // the evidence as a whole: gatherThen() turns it into an empty result.
    static CoachFailureEvidence read(const CoachRuntimeDir &dir, bool appExclusive)
    {
        const CoachPersistedState state(dir);
        CoachFailureEvidence evidence;
        // An application-only failure: the coach's own account of it is not consulted.
        if (!appExclusive) {
            // The id is taken only when the episode file can be read and also parses; otherwise
            // the report goes out without an episode tag.
            if (const std::optional<QJsonObject> episode = state.readEpisode())
                if (const std::optional<Episode> parsed = Episode::fromJson(*episode))
                    evidence.episodeId = parsed->episodeId;
            evidence.sentinelSeen = state.readSentinelInfo().has_value();
        }
        evidence.incidentId = state.readIncidentId();
        evidence.trajectory = state.readTrajectory();
        evidence.heartbeat = state.readHeartbeat();
        evidence.faulthandlerTail = state.readFaulthandlerTail();
        evidence.cleanExitMarker = state.hasCleanExitMarker();
        evidence.session = state.readSession();
        evidence.shutdownAnnouncedTs = state.readShutdownExpectedHint();
        return evidence;
    }
};

// One report's own parts, before the common path adds what every report carries.
struct CoachFailureReporter::Parts {
    CoachFailureClass failureClass = CoachFailureClass::coachCrashed;
    QString message;
    QStringList fingerprint;
    OrderedFields extras;
    // Becomes a tag only when set; an absent state leaves the tag out instead of sending
    // "unknown".
    std::optional<QString> coachState;
    std::optional<QString> matchId;
    QString level = QString::fromLatin1(report_level::kError);
    OrderedFields tags;
    // Must equal the flag passed to gatherThen(): that one decides what is read, this one what
    // send() tags.
    bool appExclusive = false;
    // The heartbeat and the dump are attached only on request, and only if the directory had them.
    bool withHeartbeat = false;
    bool withFaulthandlerTail = false;
};

namespace {

const QString kUnknownState = QStringLiteral("unknown");

// Empty in two cases: no heartbeat at all, or a heartbeat that carries no state.
std::optional<QString> heartbeatState(const CoachFailureEvidence &evidence)
{
    return evidence.heartbeat ? evidence.heartbeat->state : std::nullopt;
}

} // namespace

CoachFailureReporter::CoachFailureReporter(SentryService &sentry, Dependencies dependencies)
    : m_sentry(sentry), m_dependencies(std::move(dependencies))
{
    // An empty path is no error: runtimeDir() then resolves the directory on first use.
    if (!m_dependencies.runtimeDir.isEmpty())
        m_dir.emplace(m_dependencies.runtimeDir);
}

CoachFailureReporter::~CoachFailureReporter() = default;

CoachFailureReporter &CoachFailureReporter::instance()
{
    return ProcessInstance<CoachFailureReporter>::get();
}

const CoachRuntimeDir &CoachFailureReporter::runtimeDir()
{
    // Assigned only once resolve() has returned, so a resolve that throws leaves m_dir empty and
    // the next report tries again.
    if (!m_dir)
        m_dir = CoachRuntimeDir::resolve();
    return *m_dir;
}

// The path shared by the report methods. The builder may return nothing to say that there is
// nothing to report; `done` runs in that case too, as it does after a failed read or a failed
// send, so it tells the caller that the attempt is over, not that a report went out.
void CoachFailureReporter::gatherThen(bool appExclusive, Build build, Done done)
{
    try {
        // The worker gets a copy: m_dir is filled lazily by this object and must not be touched
        // from another thread.
        const CoachRuntimeDir dir = runtimeDir();
        auto work = QtConcurrent::run([dir, appExclusive] {
            try {
                return std::optional(CoachFailureEvidence::read(dir, appExclusive));
            } catch (...) {
                // Caught inside the worker so that the failure travels back as an empty value; the
                // callback then skips both the builder and send().
                return std::optional<CoachFailureEvidence>();
            }
        });
        // `done` is copied, not moved, because the catch below still needs it if starting the work
        // throws. The callback uses `this` and is therefore bound to m_context.
        onFutureResult(work, &m_context,
                       [this, build = std::move(build), done](std::optional<CoachFailureEvidence> evidence) {
                           try {
                               if (evidence)
                                   if (const std::optional<Parts> parts = build(*evidence))
                                       send(*parts, *evidence);
                           } catch (...) {
                               // A report that fails on its way ends silently.
                           }
                           // Outside the try block, so an exception while building or sending does
                           // not keep the caller waiting.
                           if (done)
                               done();
                       });
    } catch (...) {
        // Reached when the directory cannot be resolved or the work cannot be started.
        if (done)
            done();
    }
}

// Combines the report's own parts with the evidence. The common tags are inserted before the
// caller's, which matters because sanitized() keeps the first tags up to its limit and drops the
// rest.
void CoachFailureReporter::send(const Parts &parts, const CoachFailureEvidence &evidence)
{
    CoachFailureReport report;
    report.message = parts.message;
    report.level = parts.level;
    report.fingerprint = parts.fingerprint;
    report.extras = parts.extras;

    report.tags.insert(QStringLiteral("reporter"), QString::fromLatin1(kReporterName));
    report.tags.insert(QStringLiteral("component"), QString::fromLatin1(kComponent));
    report.tags.insert(QStringLiteral("failure_class"), coachFailureClassText(parts.failureClass));
    report.tags.insert(QStringLiteral("dedup_role"), QStringLiteral("primary"));
    // An application-only report carries "false" here because the Sentinel was not looked up.
    const bool sentinelSeen = !parts.appExclusive && evidence.sentinelSeen;
    report.tags.insert(QStringLiteral("sentinel_seen"), sentinelSeen ? QStringLiteral("true") : QStringLiteral("false"));
    if (!parts.appExclusive && evidence.episodeId)
        report.tags.insert(QStringLiteral("episode_id"), *evidence.episodeId);
    // Unlike the episode, the incident id is attached to application-only reports as well.
    if (evidence.incidentId)
        report.tags.insert(QStringLiteral("incident_id"), *evidence.incidentId);
    if (parts.coachState)
        report.tags.insert(QStringLiteral("coach_state"), *parts.coachState);
    if (parts.matchId)
        report.tags.insert(QStringLiteral("coach_match_id"), *parts.matchId);
    report.tags.insertAll(parts.tags); // the caller's replace ours in place

    // Left unset without samples, so the report has no forensics context instead of an empty one.
    if (evidence.trajectory.sampleCount > 0)
        report.forensics =
            OrderedJsonObject().insert(QStringLiteral("trajectory"), evidence.trajectory.toContext()).toJsonObject();
    if (parts.withHeartbeat && evidence.heartbeat)
        report.heartbeat = evidence.heartbeat->toContext().toJsonObject();
    if (parts.withFaulthandlerTail)
        report.faulthandlerTail = evidence.faulthandlerTail;
    capture(report);
}

// The single exit to Sentry for live and spooled reports alike. Sanitizing here covers both, so
// new report paths should end in this method and not call the service themselves.
void CoachFailureReporter::capture(const CoachFailureReport &report)
{
    const CoachFailureReport clean = report.sanitized();
    QMap<QString, QString> tags;
    // Read from the sanitized copy; taking tags from `report` would bypass redaction and the
    // limits.
    for (const auto &[key, value] : clean.tags.entries())
        tags.insert(key, value.toString());
    m_sentry.captureCoachFailure(clean.message, clean.extras.toJsonObject(), clean.fingerprint, clean.level, tags,
                                 clean.heartbeat, clean.forensics, clean.faulthandlerTail);
}

// --- the reports -------------------------------------------------------------------------------

void CoachFailureReporter::reportWontLaunch(const QString &executable, const QString &error, Done done)
{
    Parts parts;
    parts.failureClass = CoachFailureClass::coachWontLaunch;
    parts.message = QStringLiteral("Coach failed to launch (Process.start threw)");
    parts.fingerprint = {QStringLiteral("coach_wont_launch")};
    parts.extras = {{QStringLiteral("os_error"), error}, {QStringLiteral("binary_path"), executable}};
    parts.appExclusive = true;
    // The builder ignores the evidence, but send() still draws the incident id and the trajectory
    // from it.
    gatherThen(true, [parts](const CoachFailureEvidence &) { return std::optional(parts); }, std::move(done));
}

void CoachFailureReporter::reportWontStart(const std::optional<QString> &coachState,
                                           const std::optional<QString> &reason, Done done)
{
    Parts parts;
    parts.failureClass = CoachFailureClass::coachWontStart;
    parts.message = QStringLiteral("Coach failed to reach ready within the startup deadline");
    // Sentry groups events by fingerprint. This one names neither state nor reason, so start-up
    // timeouts form one group whatever the coach was doing.
    parts.fingerprint = {QStringLiteral("startup_timeout"), QStringLiteral("startup")};
    if (reason)
        parts.extras.insert(QStringLiteral("reason"), *reason);
    // The caller's state is used as given; the heartbeat is attached but does not fill in a
    // missing state.
    parts.coachState = coachState;
    parts.withHeartbeat = true;
    gatherThen(false, [parts](const CoachFailureEvidence &) { return std::optional(parts); }, std::move(done));
}

void CoachFailureReporter::reportCrashed(int exitCode, Done done)
{
    // The parts are built in the callback, not beforehand, because state and match id come from
    // the heartbeat that the worker reads.
    gatherThen(
        false,
        [exitCode](const CoachFailureEvidence &evidence) {
            const QString state = heartbeatState(evidence).value_or(kUnknownState);
            Parts parts;
            parts.failureClass = CoachFailureClass::coachCrashed;
            parts.message = QStringLiteral("Coach exited unexpectedly (code %1)").arg(exitCode);
            // The exit code stays out of the fingerprint: codes 1 and 137 in the same state give
            // two different messages but one group. Without a known state the second part is
            // "unknown".
            parts.fingerprint = {QStringLiteral("coach_exit"), state};
            parts.extras = {{QStringLiteral("exit_code"), exitCode}};
            parts.coachState = state;
            parts.matchId = evidence.heartbeat ? evidence.heartbeat->matchId : std::nullopt;
            parts.withHeartbeat = true;
            parts.withFaulthandlerTail = true;
            return std::optional(parts);
        },
        std::move(done));
}

void CoachFailureReporter::reportHung(const Hung &hung, Done done)
{
    gatherThen(
        false,
        [hung](const CoachFailureEvidence &evidence) {
            // The caller's state wins, then the heartbeat's, then "unknown". The result is never
            // empty, so fingerprint and tag always agree.
            const QString state = hung.coachState ? *hung.coachState : heartbeatState(evidence).value_or(kUnknownState);
            Parts parts;
            parts.failureClass = CoachFailureClass::coachHung;
            parts.message = hung.message.value_or(QStringLiteral("Coach hung — heartbeat stalled while a match is live"));
            parts.fingerprint = {QStringLiteral("stall"), state};
            if (hung.heartbeatAgeSec)
                parts.extras.insert(QStringLiteral("hb_age_sec"), *hung.heartbeatAgeSec);
            // Added after the age, so an "hb_age_sec" among the caller's extras replaces the one
            // set above.
            parts.extras.insertAll(OrderedFields::fromJsonObject(hung.extras));
            parts.coachState = state;
            // Falls back independently of the state: a report may pair the caller's state with the
            // heartbeat's match id.
            parts.matchId = hung.matchId ? hung.matchId : (evidence.heartbeat ? evidence.heartbeat->matchId : std::nullopt);
            parts.withHeartbeat = true;
            parts.withFaulthandlerTail = true;
            return std::optional(parts);
        },
        std::move(done));
}

void CoachFailureReporter::reportSentinelDead(Done done)
{
    Parts parts;
    parts.failureClass = CoachFailureClass::sentinelDead;
    parts.message = QStringLiteral("Coach Sentinel is dead or was never spawned");
    parts.fingerprint = {QStringLiteral("sentinel_dead")};
    // Fixed text: the conditions it names are not checked here, so the caller must have
    // established them before calling.
    parts.extras = {{QStringLiteral("reason"), QStringLiteral("sentinel.json beacon stale/absent and the Sentinel "
                                                             "pid is gone while a match is live")}};
    parts.appExclusive = true;
    gatherThen(true, [parts](const CoachFailureEvidence &) { return std::optional(parts); }, std::move(done));
}

void CoachFailureReporter::reportObservabilityMisconfig(const QString &appRuntimeDir,
                                                        const std::optional<QString> &coachRuntimeDir,
                                                        const QStringList &problems, Done done)
{
    Parts parts;
    parts.failureClass = CoachFailureClass::observabilityMisconfigured;
    parts.message = QStringLiteral("Coach observability misconfigured — app/coach runtime contract disagrees");
    parts.fingerprint = {QStringLiteral("observability_misconfigured")};
    // Both directories go into the report so that they can be compared. The evidence itself is
    // read from runtimeDir(), not from either argument.
    parts.extras = {{QStringLiteral("problems"), QJsonArray::fromStringList(problems)},
                   {QStringLiteral("app_runtime_dir"), appRuntimeDir}};
    // An unknown coach directory leaves the key out instead of sending an empty path.
    if (coachRuntimeDir)
        parts.extras.insert(QStringLiteral("coach_runtime_dir"), *coachRuntimeDir);
    parts.appExclusive = true;
    gatherThen(true, [parts](const CoachFailureEvidence &) { return std::optional(parts); }, std::move(done));
}

void CoachFailureReporter::reportRecovered(int attempts, const QString &cause, std::chrono::milliseconds downtime,
                                           Done done)
{
    Parts parts;
    parts.failureClass = CoachFailureClass::coachRecovered;
    parts.message = QStringLiteral("Coach recovered automatically after ") + cause;
    // The cause is part of the fingerprint, so recoveries are grouped by what they recovered from.
    parts.fingerprint = {QStringLiteral("coach_recovered"), cause};
    // The cast drops fractions of a second: 2900 ms is reported as 2, and 999 ms as 0.
    parts.extras = {{QStringLiteral("attempts"), attempts},
                   {QStringLiteral("downtime_sec"),
                    qint64(std::chrono::duration_cast<std::chrono::seconds>(downtime).count())}};
    parts.tags = {{QStringLiteral("recovery_cause"), cause}};
    // A recovery is good news; without this line the report would carry the default level, error.
    parts.level = QString::fromLatin1(report_level::kInfo);
    parts.appExclusive = true;
    gatherThen(true, [parts](const CoachFailureEvidence &) { return std::optional(parts); }, std::move(done));
}

void CoachFailureReporter::reportRestartPaused(const QString &cause, const QString &limit, int restartsInWindow,
                                               Done done)
{
    Parts parts;
    parts.failureClass = CoachFailureClass::coachRestartPaused;
    parts.message = QStringLiteral("Coach automatic restart paused (%1 cap reached)").arg(limit);
    // Grouped by the limit that was reached. The cause of the restarts is only a tag, so different
    // causes share a group.
    parts.fingerprint = {QStringLiteral("coach_restart_paused"), limit};
    parts.extras = {{QStringLiteral("restarts_in_window"), restartsInWindow}};
    parts.tags = {{QStringLiteral("recovery_cause"), cause}, {QStringLiteral("restart_limit"), limit}};
    parts.appExclusive = true;
    gatherThen(true, [parts](const CoachFailureEvidence &) { return std::optional(parts); }, std::move(done));
}

// --- start-up ----------------------------------------------------------------------------------

namespace {

// What tells one previous coach run from the next: its session and its last beat.
QJsonObject priorExitIdentity(const CoachFailureEvidence &evidence)
{
    // The caller must have checked that a heartbeat exists. A missing pid or session id is left
    // out, so an identity with one differs from an identity without it.
    QJsonObject identity{{QStringLiteral("ts"), evidence.heartbeat->ts}};
    if (evidence.heartbeat->pid)
        identity.insert(QStringLiteral("pid"), *evidence.heartbeat->pid);
    if (evidence.session && evidence.session->sessionId)
        identity.insert(QStringLiteral("session_id"), *evidence.session->sessionId);
    return identity;
}

} // namespace

void CoachFailureReporter::reportAbnormalPriorExitIfAny(Done done)
{
    // Applies its tests in order and stops at the first that explains the previous end. The
    // builder runs after the evidence has been read, and only an exit that passes them all is
    // remembered and reported.
    gatherThen(
        false,
        [this](const CoachFailureEvidence &evidence) -> std::optional<Parts> {
            // A session record alone is not enough here, because the identity and the report are
            // both built from the heartbeat.
            if (!evidence.heartbeat)
                return std::nullopt;
            const CoachHeartbeat &beat = *evidence.heartbeat;
            // With no clean-exit marker, a beat 100 s old passes the 90 s limit and counts as
            // abnormal; one 30 s old may belong to a coach still alive.
            if (!isAbnormalPriorSession(evidence.cleanExitMarker, beat.ts, Clock::instance().wallNow(),
                                        evidence.session.has_value()))
                return std::nullopt;
            // The slack is 120 s: a shutdown announced at 1000 explains a last beat at 1100, since
            // 1000 is at least 980, but not one at 1130, which needs 1010.
            if (priorExitWasExpected(evidence.shutdownAnnouncedTs, beat.ts))
                return std::nullopt;
            const QJsonObject identity = priorExitIdentity(evidence);
            if (alreadyReported(identity))
                return std::nullopt;
            // Recorded ahead of send(), so a later check of the same exit stops above whatever
            // becomes of this report.
            rememberReported(identity);
            Parts parts;
            parts.failureClass = CoachFailureClass::coachCrashed;
            parts.message = QStringLiteral("Coach from a previous session exited without a clean marker");
            // Shares its first part with reportCrashed(), so a crash found at start-up joins the
            // group of live crashes in the same state; "detected_at" tells them apart.
            parts.fingerprint = {QStringLiteral("coach_exit"), beat.state.value_or(kUnknownState)};
            parts.extras = {{QStringLiteral("detected_at"), QStringLiteral("boot")}};
            parts.coachState = beat.state;
            parts.matchId = beat.matchId;
            parts.withHeartbeat = true;
            parts.withFaulthandlerTail = true;
            return parts;
        },
        std::move(done));
}

// Compares by content with the one stored identity. Without a box, or with nothing stored, the
// exit counts as new.
bool CoachFailureReporter::alreadyReported(const QJsonObject &priorExit) const
{
    try {
        KeyValueBox *box = m_dependencies.memory ? m_dependencies.memory() : nullptr;
        const std::optional<QJsonValue> last = box ? box->get(QString::fromLatin1(kReportedPriorExitKey)) : std::nullopt;
        // A stored value that is not an object converts to an empty one, which cannot match: an
        // identity has at least "ts".
        return last && last->toObject() == priorExit;
    } catch (...) {
        return false; // reporting twice beats never reporting
    }
}

void CoachFailureReporter::rememberReported(const QJsonObject &priorExit)
{
    // One key holds only the latest exit; each put replaces the one before. If storing fails, the
    // same exit may be reported again at the next start.
    try {
        if (KeyValueBox *box = m_dependencies.memory ? m_dependencies.memory() : nullptr)
            box->put(QString::fromLatin1(kReportedPriorExitKey), priorExit);
    } catch (...) {
    }
}

// Drains the spool first and the outbox only from the spool's completion callback, so the two
// never overlap. `done` runs after the last step that applies.
void CoachFailureReporter::relaySpoolAndForensics(const OutboxSender &outboxSender, Done done)
{
    try {
        const CoachPersistedState state(runtimeDir());
        auto relay = [this](const QJsonObject &event, const CoachHandOverDrain::Answer &answer) {
            // Turns true only once capture() has returned, which means the report was handed over,
            // not that it was delivered. The answer is given outside the try block, so a failed
            // event is answered too, with false.
            bool sent = false;
            try {
                capture(reportFromSpoolEvent(event, QString::fromLatin1(kReporterName)));
                sent = true;
            } catch (...) {
            }
            answer(sent);
        };
        // Captures state, sender and callback by value: this runs after the method may have
        // returned, when its locals and reference arguments are gone.
        auto afterSpool = [this, state, outboxSender, done](int) {
            // Without a sender the outbox is not drained at all, and its entries are left alone.
            if (!outboxSender) {
                if (done)
                    done();
                return;
            }
            state.drainOutbox(
                [outboxSender](const QJsonObject &entry, const CoachHandOverDrain::Answer &answer) {
                    // The sender receives the answer callback itself and so decides when, and with
                    // what result, the entry is settled.
                    outboxSender(entry, answer);
                },
                &m_context, [done](int) {
                    if (done)
                        done();
                });
        };
        state.drainSpool(relay, &m_context, afterSpool);
    } catch (...) {
        // Still valid here because afterSpool took a copy of `done`.
        if (done)
            done();
    }
}

} // namespace kestrevan
