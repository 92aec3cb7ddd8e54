/*
 * Runs patch checks, track switches and patch resets against the coach as chains of callbacks, and
 * keeps the resulting state, error and outcome in members that listeners reread on changed. Status
 * comes from the state file on disk first and is then overlaid with the coach's live answer. A
 * check posts one request, sorts the reply, and tries once more if the coach was merely
 * restarting. Switch and reset share one path: ask the coach to do it, otherwise change its files
 * and restart it, then wait for readiness and refresh. Asynchronous steps hold a QPointer to the
 * service and drop out when it is gone.
 */
#include "core/services/coach/updates/coach_patch_service.h"

#include "core/di/process_instance.h"
#include "core/errors/error_text.h"
#include "core/services/coach/control/coach_http_client.h"
#include "core/services/coach/launch/coach_ports.h"
#include "core/services/coach/updates/coach_ready_wait.h"
#include "core/utils/date_formatter.h"
#include "core/utils/secret_redactor.h"
#include "core/utils/timer.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSaveFile>

#include <memory>
#include <stdexcept>
#include <utility>

namespace kestrevan {

using namespace std::chrono_literals;

namespace {

// False covers a lost connection, another status code and an unreadable body alike; postForRestart
// passes it on, and the caller then changes the files itself.
bool isRestartingReply(const CoachHttpResult &result)
{
    if (!result.isAnswer() || result.status() != 200)
        return false;
    const std::optional<QJsonObject> object = replyJsonObject(result.response->body);
    return object && object->value(QStringLiteral("status")).toString() == QLatin1String("restarting");
}

// Whole seconds, with the fraction dropped: 2.9 s gives 2.
qint64 secondsBetween(Clock::TimePoint from, Clock::TimePoint to)
{
    return std::chrono::duration_cast<std::chrono::seconds>(to - from).count();
}

std::exception_ptr noCoachService()
{
    return std::make_exception_ptr(std::runtime_error("no coach service to restart"));
}

} // namespace

// The return after the switch covers a value outside the enumerators.
QString coachPatchStateName(CoachPatchState state)
{
    switch (state) {
    case CoachPatchState::idle:
        return QStringLiteral("idle");
    case CoachPatchState::checking:
        return QStringLiteral("checking");
    case CoachPatchState::switching:
        return QStringLiteral("switching");
    case CoachPatchState::resetting:
        return QStringLiteral("resetting");
    case CoachPatchState::restarting:
        return QStringLiteral("restarting");
    case CoachPatchState::failed:
        return QStringLiteral("failed");
    }
    return QStringLiteral("idle");
}

CoachPatchService::CoachPatchService() : CoachPatchService(Dependencies{}) {}

// Fills in each callback that was not supplied, so the methods can call them without checking. The
// client and the clock are not filled in here: the client is tested before each use, and clock()
// picks its own fallback.
CoachPatchService::CoachPatchService(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    if (!m_deps.waitForCoachReady)
        m_deps.waitForCoachReady = [this](ReadyAnswer answer) {
            waitForCoachReadyDefault(std::move(answer));
        };
    if (!m_deps.refreshStatus)
        m_deps.refreshStatus = [this](Done done) { fetchStatus(std::move(done)); };
    if (!m_deps.pluginsCacheDir)
        m_deps.pluginsCacheDir = [] { return defaultPluginsCacheDir(); };
    if (!m_deps.cacheRoot)
        m_deps.cacheRoot = [] { return defaultCoachCacheRoot(); };
    // Throwing is how an unknown folder is reported: the file fallbacks of switch and reset run
    // inside a try block that turns it into the failed state.
    if (!m_deps.pluginEnvFile)
        m_deps.pluginEnvFile = []() -> QString {
            throw std::runtime_error("the coach bundle folder is not known");
        };
    if (!m_deps.lifecycle)
        m_deps.lifecycle = []() -> std::optional<CoachLifecycle> { return std::nullopt; };
    if (!m_deps.spawnedAt)
        m_deps.spawnedAt = []() -> std::optional<Clock::TimePoint> { return std::nullopt; };
    // Redaction belongs to this default; a supplied log callback receives the line as log() built
    // it.
    if (!m_deps.log)
        m_deps.log = [](const QString &line) { qInfo().noquote() << SecretRedactor::redact(line); };
    // Answers at once with an error, so a restart without a coach service ends as failed and does
    // not wait for a callback.
    if (!m_deps.stopCoach)
        m_deps.stopCoach = [](std::function<void(const std::exception_ptr &)> done) {
            done(noCoachService());
        };
    if (!m_deps.startCoach)
        m_deps.startCoach = [](std::function<void(const std::exception_ptr &)> done) {
            done(noCoachService());
        };
    if (!m_deps.reportWarning)
        m_deps.reportWarning = [](const QString &, const QStringList &, const QMap<QString, QString> &,
                                  const QVariantMap &) {};
}

CoachPatchService::~CoachPatchService() = default;

CoachPatchService &CoachPatchService::instance()
{
    return ProcessInstance<CoachPatchService>::get();
}

Clock &CoachPatchService::clock() const
{
    return m_deps.clock ? *m_deps.clock : Clock::instance();
}

// Emits even when the state stays the same. A directly connected slot runs inside the emit, so set
// m_lastError, m_checkOutcome and similar members before calling this.
void CoachPatchService::setState(CoachPatchState state)
{
    m_state = state;
    emit changed();
}

void CoachPatchService::log(const QString &line) const
{
    m_deps.log(QLatin1String(kLogPrefix) + line);
}

std::optional<QString> CoachPatchService::versionNote() const
{
    // The marker comes only from a live answer, so without one there is nothing to compare with
    // the patch version, which may have come from the file.
    if (!m_liveStatusRead)
        return std::nullopt;
    return coachVersionNote(m_patchMarker, m_patchVersion);
}

void CoachPatchService::consumeCheckOutcome()
{
    // Quietly: the panel consumes inside its own notification.
    m_checkOutcome = CoachPatchCheckOutcome::none;
}

// Clears what the file and the live answer supplied. m_hasState, m_lastError and the check outcome
// are left to the caller.
void CoachPatchService::clearStatus()
{
    m_binaryVersion.reset();
    m_patchVersion.reset();
    m_env.reset();
    m_lastCheck.reset();
    m_patchSha256.reset();
    m_patchInstalledAt.reset();
    m_patchMarker.reset();
    m_killSwitchActive.reset();
    m_liveStatusRead = false;
}

// ---- status -------------------------------------------------------------------------------------

void CoachPatchService::fetchStatus(Done done)
{
    // An empty callback becomes a no-op, so the exits below can call it unconditionally.
    if (!done)
        done = [] {};
    setState(CoachPatchState::checking);
    const QString dir = m_deps.pluginsCacheDir();
    // No state file is a normal condition, not a failure: old values are cleared and the state
    // returns to idle.
    if (dir.isEmpty() || !QFileInfo::exists(dir + QLatin1Char('/') + QLatin1String(kStateFileName))) {
        clearStatus();
        m_hasState = false;
        m_lastError.reset();
        setState(CoachPatchState::idle);
        return done();
    }
    // Set before reading, so a file that exists but cannot be parsed still counts as present.
    m_hasState = true;
    try {
        readStatusFile(dir);
    } catch (const std::exception &e) {
        m_lastError = QStringLiteral("Failed to read Coach patch state: ") + errorText(e);
        setState(CoachPatchState::failed);
        return done();
    }
    // Valid JSON that is not an object is signalled through the state and not by an exception. The
    // state was set to checking above, so failed here means the reader refused the file and has
    // already announced it.
    if (m_state == CoachPatchState::failed)
        return done();
    QPointer<CoachPatchService> self(this);
    // The callback runs whether or not the coach answered; without a live answer the file's values
    // stand and the state still becomes idle.
    overlayLiveStatus([self, done] {
        if (!self)
            return;
        self->m_lastError.reset();
        self->setState(CoachPatchState::idle);
        done();
    });
}

// Throws when the file cannot be opened or parsed, but sets the failed state itself when the JSON
// is not an object. In these cases the status members keep what an earlier read left in them.
void CoachPatchService::readStatusFile(const QString &dir)
{
    QFile file(dir + QLatin1Char('/') + QLatin1String(kStateFileName));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot open plugin_state.json: " + file.errorString()).toStdString());
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error(("FormatException: " + error.errorString()).toStdString());
    if (!document.isObject()) {
        m_lastError = QStringLiteral("plugin_state.json is not a JSON object");
        m_state = CoachPatchState::failed;
        emit changed();
        return;
    }
    const QJsonObject object = document.object();
    // Assigned without a check, so a member that has gone from the file also clears its old value.
    m_binaryVersion = replyTextMember(object, QStringLiteral("binary_version"));
    m_patchVersion = replyTextMember(object, QStringLiteral("patch_version"));
    m_env = replyTextMember(object, QStringLiteral("env"));
    m_lastCheck = replyTextMember(object, QStringLiteral("last_check"));
    m_patchSha256 = replyTextMember(object, QStringLiteral("patch_sha256"));
    // The patch file's modification time stands in as the install time until a live "installed_at"
    // replaces it.
    const QFileInfo patch(dir + QLatin1Char('/') + QLatin1String(kPatchFileName));
    if (patch.exists())
        m_patchInstalledAt = patch.lastModified().toLocalTime();
    else
        m_patchInstalledAt.reset();
}

void CoachPatchService::overlayLiveStatus(Done done)
{
    // These three come only from the live answer, so they are cleared first; otherwise a failed
    // request would leave an older answer looking current.
    m_liveStatusRead = false;
    m_patchMarker.reset();
    m_killSwitchActive.reset();
    CoachHttpClient *http = m_deps.client;
    if (!http)
        return done();
    QPointer<CoachPatchService> self(this);
    http->get(QStringLiteral("/patch_status"), kStatusLimit, this,
              [self, done](const CoachHttpResult &result) {
                  if (!self)
                      return;
                  // Any other result is passed over without an error, since the file has already
                  // supplied a usable status.
                  if (result.isAnswer() && result.status() == 200) {
                      if (const std::optional<QJsonObject> object = replyJsonObject(result.response->body)) {
                          self->m_liveStatusRead = true;
                          self->m_patchMarker = replyTextMember(*object, QStringLiteral("patch_marker"));
                          const QJsonValue kill = object->value(QStringLiteral("kill_switch_active"));
                          // A value that is not a real boolean leaves the switch unknown rather
                          // than off.
                          if (kill.isBool())
                              self->m_killSwitchActive = kill.toBool();
                          // Overrides a member only when the live answer has text for it. With
                          // "12" from the file, a live "13" wins, but a missing, null or empty
                          // member leaves "12".
                          const auto take = [&](std::optional<QString> &field, const char *name) {
                              if (std::optional<QString> value =
                                      replyTextMember(*object, QLatin1String(name)))
                                  field = value;
                          };
                          take(self->m_binaryVersion, "binary_version");
                          take(self->m_patchVersion, "patch_version");
                          take(self->m_env, "env");
                          take(self->m_lastCheck, "last_check");
                          take(self->m_patchSha256, "patch_sha256");
                          const QJsonValue installed = object->value(QStringLiteral("installed_at"));
                          if (installed.isString()) {
                              // A date that does not parse leaves the file's modification time in
                              // place.
                              if (const std::optional<QDateTime> at = parseIsoDateTime(installed.toString()))
                                  self->m_patchInstalledAt = at->toLocalTime();
                          }
                      }
                  }
                  done();
              });
}

// ---- the user's check ---------------------------------------------------------------------------

void CoachPatchService::checkForPatchNow(Done done)
{
    if (!done)
        done = [] {};
    // A second press during a running operation starts no request and leaves the stored outcome
    // alone, but its callback still runs.
    if (isBusy())
        return done();
    // The previous result is dropped before the new state is announced, so listeners do not see it
    // beside a running check.
    m_checkOutcome = CoachPatchCheckOutcome::none;
    m_notCheckedText.reset();
    const Clock::TimePoint minimumEnd = clock().now() + kMinimumCheck;
    setState(CoachPatchState::checking);

    QPointer<CoachPatchService> self(this);
    // The button shows "Checking…" for at least a moment, so a fast answer does not flicker.
    auto finish = [self, minimumEnd, done] {
        if (!self)
            return;
        const auto now = self->clock().now();
        if (now >= minimumEnd)
            return done();
        // Rounded up so that the timer cannot be set short of the minimum: 250.3 ms left becomes
        // 251 ms.
        const auto rest = std::chrono::ceil<std::chrono::milliseconds>(minimumEnd - now);
        Timer::singleShot(self->clock(), rest, self, [self, done] {
            // The check set its final state earlier; this repeated signal makes listeners look
            // again once the minimum time is over.
            emit self->changed();
            done();
        });
    };
    // No error means that handleReply has already stored the outcome. An error means that the
    // coach gave no answer, and what to make of that is decided here.
    attemptCheck([self, finish](const std::optional<CheckError> &error) {
        if (!self)
            return;
        if (!error)
            return finish();
        if (self->coachIsRestarting())
            return self->checkAfterRestart(*error, finish);
        self->failUnreachable(*error);
        finish();
    });
}

// Makes one request. The callback gets a CheckError only when no answer came and nothing has been
// recorded yet; a missing client is reported the same way as a failed connection.
void CoachPatchService::attemptCheck(AttemptDone done)
{
    CoachHttpClient *http = m_deps.client;
    if (!http)
        return done(CheckError{QStringLiteral("connectionError"), QStringLiteral("no coach client")});
    QPointer<CoachPatchService> self(this);
    http->post(QStringLiteral("/update_and_restart"), std::nullopt, kCheckLimit, this,
               [self, done](const CoachHttpResult &result) {
                   if (self)
                       self->handleReply(result, done);
               });
}

// Records the result in the members and then calls back with no error, except for a failed
// connection, which goes back to the caller undecided so that it can wait for a restarting coach.
void CoachPatchService::handleReply(const CoachHttpResult &result, AttemptDone done)
{
    if (!result.isAnswer()) {
        // A timeout is final: it is recorded here, so it does not lead to the wait and second
        // attempt that other connection errors can get.
        if (result.errorType == QLatin1String("timeout")) {
            m_lastError = QStringLiteral("Patch check timed out");
            m_checkOutcome = CoachPatchCheckOutcome::failed;
            setState(CoachPatchState::failed);
            return done(std::nullopt);
        }
        // The kind is never left empty, because it starts the error description and is the key
        // that limits repeated reports.
        return done(CheckError{result.errorType.isEmpty() ? QStringLiteral("unknown") : result.errorType,
                               result.error});
    }
    const int status = result.status();
    const QByteArray &body = result.response->body;
    const CoachUpdateReply reply = classifyUpdateReply(status, body);
    QPointer<CoachPatchService> self(this);
    switch (reply) {
    case CoachUpdateReply::current:
        m_checkOutcome = CoachPatchCheckOutcome::upToDate;
        setState(CoachPatchState::idle);
        // The outcome is stored first and the status reread afterwards, so the callback runs once
        // the refresh has finished.
        return m_deps.refreshStatus([done] { done(std::nullopt); });
    case CoachUpdateReply::restarting:
        // Noted before the wait, so coachIsRestarting can recognise a restart that this service
        // caused.
        m_restartRequestedAt = clock().now();
        setState(CoachPatchState::restarting);
        return m_deps.waitForCoachReady([self, done](bool ready) {
            if (!self)
                return;
            if (ready) {
                self->m_checkOutcome = CoachPatchCheckOutcome::updated;
                self->setState(CoachPatchState::idle);
                return self->m_deps.refreshStatus([done] { done(std::nullopt); });
            }
            // The request itself was accepted, but a coach that does not become ready still makes
            // the check a failure.
            self->m_lastError = QStringLiteral("Coach did not come back after restart");
            self->m_checkOutcome = CoachPatchCheckOutcome::failed;
            self->setState(CoachPatchState::failed);
            done(std::nullopt);
        });
    case CoachUpdateReply::unauthorized:
        m_checkOutcome = CoachPatchCheckOutcome::unauthorized;
        m_lastError = QStringLiteral("Coach needs a restart to accept updates");
        setState(CoachPatchState::failed);
        return done(std::nullopt);
    case CoachUpdateReply::busy:
    case CoachUpdateReply::unavailable:
    case CoachUpdateReply::killSwitch:
    case CoachUpdateReply::skipped:
        // The coach answered but did not check. This is not a failure, so the state returns to
        // idle, and the explanation goes to m_notCheckedText instead of m_lastError.
        m_checkOutcome = CoachPatchCheckOutcome::notChecked;
        m_notCheckedText = notCheckedMessage(reply, updateReplyField(body, QStringLiteral("reason")));
        setState(CoachPatchState::idle);
        return done(std::nullopt);
    case CoachUpdateReply::fault:
        m_checkOutcome = CoachPatchCheckOutcome::failed;
        m_lastError = faultMessage(updateReplyField(body, QStringLiteral("fault")),
                                   updateReplyField(body, QStringLiteral("detail")));
        setState(CoachPatchState::failed);
        return done(std::nullopt);
    case CoachUpdateReply::error:
        break;
    }
    // Reached for the error reply only. The code shown is the HTTP status, so a 500 reads "Coach
    // answered 500", and a 200 with an unusable body reads "Coach answered 200".
    m_checkOutcome = CoachPatchCheckOutcome::failed;
    m_lastError =
        QStringLiteral("Patch check failed (Coach answered ") + QString::number(status) + QLatin1Char(')');
    setState(CoachPatchState::failed);
    done(std::nullopt);
}

// Decides whether an unanswered check deserves a wait. The lifecycle is asked first and settles it
// when it is degraded, starting or reconnecting; otherwise a restart request, patch install or
// spawn within kRestartWindow counts as a restart.
bool CoachPatchService::coachIsRestarting() const
{
    std::optional<CoachLifecycle> lifecycle;
    // A callback that throws is treated as an unknown lifecycle, and the decision moves on to the
    // times below.
    try {
        lifecycle = m_deps.lifecycle();
    } catch (...) {
    }
    // Degraded beats the time checks: even just after a restart request the check fails at once
    // and does not wait.
    if (lifecycle == CoachLifecycle::degraded)
        return false;
    if (lifecycle == CoachLifecycle::starting || lifecycle == CoachLifecycle::reconnecting)
        return true;
    const Clock::TimePoint now = clock().now();
    if (m_restartRequestedAt && now - *m_restartRequestedAt < kRestartWindow)
        return true;
    // The install time is a calendar date, so it is measured against the wall clock, unlike the
    // two other times. The difference is in milliseconds, so kRestartWindow has to be a
    // milliseconds duration for count() to match.
    if (m_patchInstalledAt && m_patchInstalledAt->msecsTo(clock().wallNow()) < kRestartWindow.count())
        return true;
    std::optional<Clock::TimePoint> spawned;
    try {
        spawned = m_deps.spawnedAt();
    } catch (...) {
    }
    return spawned && now - *spawned < kRestartWindow;
}

// Waits for readiness and then tries exactly once more. The second error goes straight to
// failUnreachable without asking coachIsRestarting again, so a coach that keeps restarting cannot
// cause an endless loop.
void CoachPatchService::checkAfterRestart(const CheckError &error, Done done)
{
    log(QStringLiteral("patch check reached a restarting coach (") +
        describeCoachError(error.kind, error.text) + QStringLiteral("); waiting for /ready"));
    // Marks this restarting state as a wait inside a check. It is cleared as soon as the wait
    // ends, before either result is handled.
    m_waitingForRestart = true;
    setState(CoachPatchState::restarting);
    QPointer<CoachPatchService> self(this);
    m_deps.waitForCoachReady([self, done](bool ready) {
        if (!self)
            return;
        self->m_waitingForRestart = false;
        if (!ready) {
            self->m_lastError = QStringLiteral("Coach did not come back after restart");
            self->m_checkOutcome = CoachPatchCheckOutcome::failed;
            self->setState(CoachPatchState::failed);
            return done();
        }
        self->setState(CoachPatchState::checking);
        self->attemptCheck([self, done](const std::optional<CheckError> &again) {
            if (!self)
                return;
            // Without an error there is nothing to add, because handleReply has stored the second
            // attempt's result.
            if (again)
                self->failUnreachable(*again);
            done();
        });
    });
}

// Ends a check that got no answer: sets the failed state, writes a log line on each call, and
// sends a warning report at a limited rate.
void CoachPatchService::failUnreachable(const CheckError &error)
{
    const QString description = describeCoachError(error.kind, error.text);
    m_lastError = QStringLiteral("Coach not reachable — cannot check for patches now (") + description +
                  QLatin1Char(')');
    m_checkOutcome = CoachPatchCheckOutcome::failed;
    setState(CoachPatchState::failed);

    std::optional<CoachLifecycle> lifecycle;
    std::optional<Clock::TimePoint> spawned;
    // Two separate try blocks, so that one failing callback does not lose the other's value.
    try {
        lifecycle = m_deps.lifecycle();
    } catch (...) {
    }
    try {
        spawned = m_deps.spawnedAt();
    } catch (...) {
    }
    const Clock::TimePoint now = clock().now();
    const QString port = QString::number(CoachPorts::coachHttp());
    const QString lifecycleName = lifecycle ? coachLifecycleName(*lifecycle) : QStringLiteral("unknown");
    const std::optional<qint64> sinceInstall =
        m_patchInstalledAt ? std::optional(m_patchInstalledAt->secsTo(clock().wallNow())) : std::nullopt;
    const std::optional<qint64> sinceSpawn =
        spawned ? std::optional(secondsBetween(*spawned, now)) : std::nullopt;
    const std::optional<qint64> sinceRestart =
        m_restartRequestedAt ? std::optional(secondsBetween(*m_restartRequestedAt, now)) : std::nullopt;
    // Unknown times print as a dash. With no install time and a spawn 42 seconds ago, the line
    // reads "since_install=-s, since_spawn=42s".
    const auto seconds = [](const std::optional<qint64> &value) {
        return value ? QString::number(*value) : QStringLiteral("-");
    };
    log(QStringLiteral("patch check failed: ") + description + QStringLiteral(" (coach_http=") + port +
        QStringLiteral(", lifecycle=") + lifecycleName + QStringLiteral(", since_install=") +
        seconds(sinceInstall) + QStringLiteral("s, since_spawn=") + seconds(sinceSpawn) +
        QStringLiteral("s)"));

    // The limit applies per error kind: a repeated kind stays quiet until kUnreachableReportEvery
    // has passed, while a different kind is reported at once.
    const auto last = m_lastUnreachableReport.find(error.kind);
    if (last != m_lastUnreachableReport.end() && now - last->second < kUnreachableReportEvery)
        return;
    // Stored before the report is sent, so a report that throws also uses up the interval.
    m_lastUnreachableReport[error.kind] = now;
    // An unknown time is sent as an invalid QVariant, which keeps it distinct from 0 seconds.
    const auto extra = [](const std::optional<qint64> &value) {
        return value ? QVariant(*value) : QVariant();
    };
    // Reporting is a side matter: an exception from it must not escape, because the caller still
    // has to finish the check and run its callback.
    try {
        m_deps.reportWarning(QStringLiteral("Coach patch check: coach not reachable"),
                             {QStringLiteral("coach-patch-check-unreachable"), error.kind},
                             {{QStringLiteral("coach_http"), port},
                              {QStringLiteral("coach_lifecycle"), lifecycleName},
                              {QStringLiteral("error_type"), error.kind}},
                             {{QStringLiteral("error"), SecretRedactor::redact(description)},
                              {QStringLiteral("coach_http"), port},
                              {QStringLiteral("coach_lifecycle"), lifecycleName},
                              {QStringLiteral("seconds_since_patch_install"), extra(sinceInstall)},
                              {QStringLiteral("seconds_since_spawn"), extra(sinceSpawn)},
                              {QStringLiteral("seconds_since_restart_request"), extra(sinceRestart)}});
    } catch (...) {
    }
}

// ---- readiness ----------------------------------------------------------------------------------

void CoachPatchService::waitForCoachReadyDefault(ReadyAnswer answer)
{
    waitForCoachReady(m_deps.client, clock(), this, std::move(answer));
}

// ---- track switch and reset ---------------------------------------------------------------------

void CoachPatchService::postForRestart(const QString &path, const std::optional<QByteArray> &body,
                                       std::function<void(bool restarting)> answer)
{
    // No client gives the same false as a refusal, so switch and reset then go on to change the
    // files.
    CoachHttpClient *http = m_deps.client;
    if (!http)
        return answer(false);
    http->post(path, body, kEnvLimit, this,
               [answer](const CoachHttpResult &result) { answer(isRestartingReply(result)); });
}

// Stops, pauses for kRestartPause, then starts. An error from the stop ends the sequence without a
// start; otherwise startCoach receives the callback and reports the final result.
void CoachPatchService::restartCoach(std::function<void(const std::exception_ptr &)> done)
{
    setState(CoachPatchState::restarting);
    QPointer<CoachPatchService> self(this);
    m_deps.stopCoach([self, done](const std::exception_ptr &error) {
        if (!self)
            return;
        if (error)
            return done(error);
        Timer::singleShot(self->clock(), kRestartPause, self,
                          [self, done] { self->m_deps.startCoach(done); });
    });
}

// On success no state is set here: refreshStatus has to bring it out of its busy value, as
// fetchStatus does by ending in idle or failed. A replacement callback must do the same.
void CoachPatchService::finishWithRestartWait(const QString &notReadyText, Done done)
{
    QPointer<CoachPatchService> self(this);
    m_deps.waitForCoachReady([self, notReadyText, done](bool ready) {
        if (!self)
            return;
        if (!ready) {
            self->m_lastError = notReadyText;
            self->setState(CoachPatchState::failed);
            return done();
        }
        self->m_deps.refreshStatus(done);
    });
}

void CoachPatchService::switchEnv(const QString &track, Done done)
{
    if (!done)
        done = [] {};
    // Any other track name is ignored without an error, and the callback still runs.
    if (track != QLatin1String("staging") && track != QLatin1String("production"))
        return done();
    if (isBusy())
        return done();
    // Already on that track, so no restart is needed; "Staging" matches "staging". An unknown
    // current track does not stop the switch.
    if (m_env && m_env->compare(track, Qt::CaseInsensitive) == 0)
        return done();
    // The same bytes serve as the request body and, in the fallback, as the content of the file.
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("env"), track}}).toJson(QJsonDocument::Compact);
    // An older coach: it reads the file at its next start.
    auto writeEnvFile = [this, body] {
        const QString path = m_deps.pluginEnvFile();
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            throw std::runtime_error("cannot create the folder of plugin_env.json");
        // QSaveFile writes to a temporary file and replaces the target on commit, so a failed or
        // short write leaves the earlier file intact.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit())
            throw std::runtime_error(("cannot write plugin_env.json: " + file.errorString()).toStdString());
    };
    runRestartingOperation({CoachPatchState::switching, QStringLiteral("/patch_env"), body,
                            QStringLiteral("Env switch failed: "),
                            QStringLiteral("Coach did not come back after env switch")},
                           writeEnvFile, std::move(done));
}

void CoachPatchService::resetPatches(Done done)
{
    if (!done)
        done = [] {};
    if (isBusy())
        return done();
    auto removePatches = [this] {
        const QString dir = m_deps.pluginsCacheDir();
        // Only a folder inside the user's cache folder: never a path that an unset HOME or a
        // link made relative or turned elsewhere.
        if (QFileInfo(dir).isDir() && isDeletablePluginCache(dir, m_deps.cacheRoot())) {
            // A partly failed deletion throws, which stops the reset before the coach is
            // restarted.
            if (!QDir(dir).removeRecursively())
                throw std::runtime_error("cannot delete the plugin cache");
        } else if (!dir.isEmpty() && QFileInfo(dir).isDir()) {
            // Leaving the folder alone does not end the reset: the env file is still removed and
            // the coach still restarted.
            log(QStringLiteral("reset: plugin cache outside the cache folder left alone"));
        }
        const QString envFile = m_deps.pluginEnvFile();
        // An env file that does not exist needs no removal; one that cannot be removed makes the
        // reset fail.
        if (QFileInfo::exists(envFile) && !QFile::remove(envFile))
            throw std::runtime_error("cannot delete plugin_env.json");
    };
    runRestartingOperation({CoachPatchState::resetting, QStringLiteral("/patch_reset"), std::nullopt,
                            QStringLiteral("Patch reset failed: "),
                            QStringLiteral("Coach did not come back after reset")},
                           removePatches, std::move(done));
}

// The path shared by switch and reset. The coach is asked first; if it answers that it is
// restarting, only the wait remains. Otherwise the fallback changes the files and restartCoach
// runs, and both branches meet in afterRestart.
void CoachPatchService::runRestartingOperation(const RestartingOperation &operation,
                                               std::function<void()> fallback, Done done)
{
    setState(operation.state);
    // Set before the request, so a check made soon afterwards recognises the restart and waits for
    // the coach.
    m_restartRequestedAt = clock().now();

    QPointer<CoachPatchService> self(this);
    const QString failPrefix = operation.failPrefix;
    const auto fail = [self, done, failPrefix](const QString &error) {
        if (!self)
            return;
        self->m_lastError = failPrefix + error;
        self->setState(CoachPatchState::failed);
        done();
    };
    // Receives nullptr when the coach restarts itself, or the result of the stop and start
    // otherwise. Only without an error does the wait for readiness begin.
    const auto afterRestart = [self, done, fail,
                               notBack = operation.notBackText](const std::exception_ptr &error) {
        if (!self)
            return;
        if (error)
            return fail(errorText(error));
        self->finishWithRestartWait(notBack, done);
    };
    postForRestart(operation.path, operation.body, [self, fallback, fail, afterRestart](bool restarting) {
        if (!self)
            return;
        if (restarting)
            return afterRestart(nullptr);
        // The coach cannot do it itself: change its files and restart it.
        try {
            // The fallback captures the service as a plain pointer, so it may run only after the
            // self check above. If it throws, the coach is not restarted and the error is shown
            // behind the operation's prefix.
            fallback();
        } catch (const std::exception &e) {
            return fail(errorText(e));
        }
        self->restartCoach(afterRestart);
    });
}

// Replaces the listed members directly and emits once at the end, so listeners see the whole
// snapshot together. The patch hash, the restart request time and the report times are not part of
// it and keep their values.
void CoachPatchService::setSnapshotForTesting(const Snapshot &snapshot)
{
    m_state = snapshot.state;
    m_binaryVersion = snapshot.binaryVersion;
    m_patchVersion = snapshot.patchVersion;
    m_env = snapshot.env;
    m_lastCheck = snapshot.lastCheck;
    m_patchMarker = snapshot.patchMarker;
    m_lastError = snapshot.lastError;
    m_notCheckedText = snapshot.notCheckedText;
    m_patchInstalledAt = snapshot.patchInstalledAt;
    m_killSwitchActive = snapshot.killSwitchActive;
    m_hasState = snapshot.hasState;
    m_liveStatusRead = snapshot.liveStatusRead;
    m_waitingForRestart = snapshot.waitingForRestart;
    m_checkOutcome = snapshot.checkOutcome;
    emit changed();
}

} // namespace kestrevan
