#include "core/services/coach/updates/coach_patch_service.h"

#include "core/di/process_instance.h"
#include "core/errors/error_text.h"
#include "core/services/coach/control/coach_http_client.h"
#include "core/services/coach/kestrevan_backend_service.h"
#include "core/services/coach/launch/coach_launch.h"
#include "core/services/coach/launch/coach_ports.h"
#include "core/services/coach/logs/coach_log.h"
#include "core/services/coach_install/coach_install_check_service.h"
#include "core/services/sentry_service.h"
#include "core/utils/date_formatter.h"
#include "core/utils/secret_redactor.h"
#include "core/utils/timer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <memory>
#include <stdexcept>
#include <utility>

namespace kestrevan {

using namespace std::chrono_literals;

namespace {

std::optional<QJsonObject> jsonObjectOf(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

bool isJson(const QByteArray &body)
{
    QJsonParseError error{};
    QJsonDocument::fromJson(body, &error);
    return error.error == QJsonParseError::NoError;
}

// Absent or null: none; a value that is not text: its text form; an empty text: none.
std::optional<QString> textMember(const QJsonObject &object, const QString &name)
{
    const QJsonValue value = object.value(name);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    QString text;
    if (value.isString())
        text = value.toString();
    else if (value.isBool())
        text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    else if (value.isDouble())
        text = QString::number(value.toDouble(), 'g', 17);
    else
        text = QString::fromUtf8(
            QJsonDocument(value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject()))
                .toJson(QJsonDocument::Compact));
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

bool isRestartingReply(const CoachHttpResult &result)
{
    if (!result.isAnswer() || result.status() != 200)
        return false;
    const std::optional<QJsonObject> object = jsonObjectOf(result.response->body);
    return object && object->value(QStringLiteral("status")).toString() == QLatin1String("restarting");
}

qint64 secondsBetween(Clock::TimePoint from, Clock::TimePoint to)
{
    return std::chrono::duration_cast<std::chrono::seconds>(to - from).count();
}

} // namespace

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

CoachUpdateReply classifyUpdateReply(int status, const QByteArray &body)
{
    if (status == 401 || status == 403)
        return CoachUpdateReply::unauthorized;
    if (status == 429)
        return CoachUpdateReply::busy;
    if (status != 200)
        return CoachUpdateReply::error;
    const std::optional<QJsonObject> object = jsonObjectOf(body);
    if (!object)
        return CoachUpdateReply::error;
    const QJsonValue statusValue = object->value(QStringLiteral("status"));
    const QString text = statusValue.isString() ? statusValue.toString() : QString();
    if (text == QLatin1String("restarting"))
        return CoachUpdateReply::restarting;
    if (text == QLatin1String("busy"))
        return CoachUpdateReply::busy;
    if (text == QLatin1String("unavailable"))
        return CoachUpdateReply::unavailable;
    if (text == QLatin1String("kill_switch"))
        return CoachUpdateReply::killSwitch;
    if (text == QLatin1String("skipped"))
        return CoachUpdateReply::skipped;
    if (text == QLatin1String("fault"))
        return CoachUpdateReply::fault;
    if (text == QLatin1String("current")) {
        const QJsonValue updated = object->value(QStringLiteral("updated"));
        if (updated.isUndefined() || (updated.isArray() && updated.toArray().isEmpty()))
            return CoachUpdateReply::current;
    }
    return CoachUpdateReply::error;
}

QString updateReplyField(const QByteArray &body, const QString &name)
{
    const std::optional<QJsonObject> object = jsonObjectOf(body);
    if (!object)
        return {};
    const QJsonValue value = object->value(name);
    return value.isString() ? value.toString() : QString();
}

QString shortenReplyText(const QString &text)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    QString out = text;
    out.replace(whitespace, QStringLiteral(" "));
    out = out.trimmed();
    if (out.size() > 160)
        out = out.left(157) + QStringLiteral("...");
    return out;
}

QString faultMessage(const QString &fault, const QString &detail)
{
    const QString shortFault = shortenReplyText(fault);
    QString head = shortFault.isEmpty() ? QStringLiteral("Patch check failed")
                                        : QStringLiteral("Patch check failed: ") + shortFault;
    const QString shortDetail = shortenReplyText(detail);
    if (!shortDetail.isEmpty())
        head += QStringLiteral(" (") + shortDetail + QLatin1Char(')');
    return head;
}

QString notCheckedMessage(CoachUpdateReply reply, const QString &reason)
{
    switch (reply) {
    case CoachUpdateReply::busy:
        return QStringLiteral("The coach is busy with another update. Try again in a minute.");
    case CoachUpdateReply::unavailable:
        return QStringLiteral("Couldn't reach the patch server. Check your connection and try again.");
    case CoachUpdateReply::killSwitch:
        return QStringLiteral(
            "Coach patches are paused right now. The coach will pick up the latest patch on a later launch.");
    case CoachUpdateReply::skipped: {
        const QString shortReason = shortenReplyText(reason);
        if (shortReason.isEmpty())
            return QStringLiteral("The coach skipped the patch check.");
        return QStringLiteral("The coach skipped the patch check (") + shortReason + QStringLiteral(").");
    }
    default:
        return QStringLiteral("The coach could not check for patches right now.");
    }
}

std::optional<QString> coachVersionNote(const std::optional<QString> &marker,
                                        const std::optional<QString> &release)
{
    if (!marker || !release || marker->isEmpty() || release->isEmpty())
        return std::nullopt;
    const QString bare = marker->startsWith(QLatin1Char('v')) ? marker->mid(1) : *marker;
    if (bare == *release)
        return std::nullopt;
    return QStringLiteral(
        "Patch release counts patches published on this channel; code build is the coach code's "
        "own marker. They are numbered separately.");
}

QString describeCoachError(const QString &kind, const QString &text)
{
    const QString shortText = shortenReplyText(text);
    if (shortText.isEmpty())
        return kind;
    if (shortText.startsWith(kind))
        return shortText;
    return kind + QStringLiteral(": ") + shortText;
}

QString defaultCoachCacheRoot()
{
    // Qt falls back to "$HOME/.cache"; with no HOME that would be a path under "/" or the working
    // folder, which the coach does not use either.
    const QString xdg = qEnvironmentVariable("XDG_CACHE_HOME");
    const QString home = qEnvironmentVariable("HOME");
    if (!QDir::isAbsolutePath(xdg) && !QDir::isAbsolutePath(home))
        return {};
    const QString root = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (root.isEmpty() || !QDir::isAbsolutePath(root) || QDir::cleanPath(root) == QLatin1String("/"))
        return {};
    return QDir::cleanPath(root);
}

QString defaultPluginsCacheDir()
{
    const QString root = defaultCoachCacheRoot();
    if (root.isEmpty())
        return {};
    return root + QStringLiteral("/Kestrevan/plugins");
}

bool isDeletablePluginCache(const QString &dir, const QString &cacheRoot)
{
    if (dir.isEmpty() || cacheRoot.isEmpty() || !QDir::isAbsolutePath(dir) ||
        !QDir::isAbsolutePath(cacheRoot))
        return false;
    const QString root = QDir::cleanPath(cacheRoot);
    const QString path = QDir::cleanPath(dir);
    if (root == QLatin1String("/") || !path.startsWith(root + QLatin1Char('/')))
        return false;
    // A link inside the cache folder must not lead the deletion somewhere else.
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    const QString realPath = QFileInfo(path).canonicalFilePath();
    if (realPath.isEmpty())
        return true; // nothing there to delete
    return !realRoot.isEmpty() && realPath.startsWith(realRoot + QLatin1Char('/'));
}

QString pluginEnvPathFor(const QString &bundleFolder)
{
    return bundleFolder + QLatin1Char('/') + QLatin1String(coach_bundle::kCoachFolderName) +
           QStringLiteral("/_internal/plugin_env.json");
}

CoachPatchService::CoachPatchService() : CoachPatchService(Dependencies{}) {}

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
    if (!m_deps.pluginEnvFile) {
        m_deps.pluginEnvFile = [] {
            CoachInstallCheckService *install = ProcessInstance<CoachInstallCheckService>::find();
            if (!install)
                throw std::runtime_error("the coach bundle folder is not known");
            return pluginEnvPathFor(install->bundleDirectory());
        };
    }
    if (!m_deps.lifecycle) {
        m_deps.lifecycle = []() -> std::optional<CoachLifecycle> {
            if (KestrevanBackendService *backend = ProcessInstance<KestrevanBackendService>::find())
                return backend->lifecycle();
            return std::nullopt;
        };
    }
    if (!m_deps.spawnedAt) {
        m_deps.spawnedAt = []() -> std::optional<Clock::TimePoint> {
            if (KestrevanBackendService *backend = ProcessInstance<KestrevanBackendService>::find())
                return backend->spawnedAt();
            return std::nullopt;
        };
    }
    if (!m_deps.log)
        m_deps.log = [](const QString &line) { CoachLog::instance().write(line); };
    if (!m_deps.stopCoach) {
        m_deps.stopCoach = [](std::function<void(const std::exception_ptr &)> done) {
            KestrevanBackendService::instance().stopBackend(std::move(done));
        };
    }
    if (!m_deps.startCoach) {
        m_deps.startCoach = [](std::function<void(const std::exception_ptr &)> done) {
            KestrevanBackendService::instance().startBackend(std::move(done));
        };
    }
    if (!m_deps.reportWarning) {
        m_deps.reportWarning = [](const QString &message, const QStringList &fingerprint,
                                  const QMap<QString, QString> &tags, const QVariantMap &extras) {
            if (SentryService *sentry = ProcessInstance<SentryService>::find())
                sentry->captureHandledWarning(message, fingerprint, tags, extras);
        };
    }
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

CoachHttpClient *CoachPatchService::client() const
{
    return m_deps.client ? m_deps.client : ProcessInstance<CoachHttpClient>::find();
}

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
    if (!m_liveStatusRead)
        return std::nullopt;
    return coachVersionNote(m_patchMarker, m_patchVersion);
}

void CoachPatchService::consumeCheckOutcome()
{
    // Quietly: the panel consumes inside its own notification.
    m_checkOutcome = CoachPatchCheckOutcome::none;
}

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
    if (!done)
        done = [] {};
    setState(CoachPatchState::checking);
    const QString dir = m_deps.pluginsCacheDir();
    if (dir.isEmpty() || !QFileInfo::exists(dir + QLatin1Char('/') + QLatin1String(kStateFileName))) {
        clearStatus();
        m_hasState = false;
        m_lastError.reset();
        setState(CoachPatchState::idle);
        return done();
    }
    m_hasState = true;
    try {
        readStatusFile(dir);
    } catch (const std::exception &e) {
        m_lastError = QStringLiteral("Failed to read Coach patch state: ") + errorText(e);
        setState(CoachPatchState::failed);
        return done();
    }
    if (m_state == CoachPatchState::failed)
        return done();
    QPointer<CoachPatchService> self(this);
    overlayLiveStatus([self, done] {
        if (!self)
            return;
        self->m_lastError.reset();
        self->setState(CoachPatchState::idle);
        done();
    });
}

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
    m_binaryVersion = textMember(object, QStringLiteral("binary_version"));
    m_patchVersion = textMember(object, QStringLiteral("patch_version"));
    m_env = textMember(object, QStringLiteral("env"));
    m_lastCheck = textMember(object, QStringLiteral("last_check"));
    m_patchSha256 = textMember(object, QStringLiteral("patch_sha256"));
    const QFileInfo patch(dir + QLatin1Char('/') + QLatin1String(kPatchFileName));
    if (patch.exists())
        m_patchInstalledAt = patch.lastModified().toLocalTime();
    else
        m_patchInstalledAt.reset();
}

void CoachPatchService::overlayLiveStatus(Done done)
{
    m_liveStatusRead = false;
    m_patchMarker.reset();
    m_killSwitchActive.reset();
    CoachHttpClient *http = client();
    if (!http)
        return done();
    QPointer<CoachPatchService> self(this);
    http->get(QStringLiteral("/patch_status"), kStatusLimit, this,
              [self, done](const CoachHttpResult &result) {
                  if (!self)
                      return;
                  if (result.isAnswer() && result.status() == 200) {
                      if (const std::optional<QJsonObject> object = jsonObjectOf(result.response->body)) {
                          self->m_liveStatusRead = true;
                          self->m_patchMarker = textMember(*object, QStringLiteral("patch_marker"));
                          const QJsonValue kill = object->value(QStringLiteral("kill_switch_active"));
                          if (kill.isBool())
                              self->m_killSwitchActive = kill.toBool();
                          const auto take = [&](std::optional<QString> &field, const char *name) {
                              if (std::optional<QString> value = textMember(*object, QLatin1String(name)))
                                  field = value;
                          };
                          take(self->m_binaryVersion, "binary_version");
                          take(self->m_patchVersion, "patch_version");
                          take(self->m_env, "env");
                          take(self->m_lastCheck, "last_check");
                          take(self->m_patchSha256, "patch_sha256");
                          const QJsonValue installed = object->value(QStringLiteral("installed_at"));
                          if (installed.isString()) {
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
    if (isBusy())
        return done();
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
        const auto rest = std::chrono::ceil<std::chrono::milliseconds>(minimumEnd - now);
        Timer::singleShot(self->clock(), rest, self, [self, done] {
            emit self->changed();
            done();
        });
    };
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

void CoachPatchService::attemptCheck(AttemptDone done)
{
    CoachHttpClient *http = client();
    if (!http)
        return done(CheckError{QStringLiteral("connectionError"), QStringLiteral("no coach client")});
    QPointer<CoachPatchService> self(this);
    http->post(QStringLiteral("/update_and_restart"), std::nullopt, kCheckLimit, this,
               [self, done](const CoachHttpResult &result) {
                   if (self)
                       self->handleReply(result, done);
               });
}

void CoachPatchService::handleReply(const CoachHttpResult &result, AttemptDone done)
{
    if (!result.isAnswer()) {
        if (result.errorType == QLatin1String("timeout")) {
            m_lastError = QStringLiteral("Patch check timed out");
            m_checkOutcome = CoachPatchCheckOutcome::failed;
            setState(CoachPatchState::failed);
            return done(std::nullopt);
        }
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
        return m_deps.refreshStatus([done] { done(std::nullopt); });
    case CoachUpdateReply::restarting:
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
    m_checkOutcome = CoachPatchCheckOutcome::failed;
    m_lastError =
        QStringLiteral("Patch check failed (Coach answered ") + QString::number(status) + QLatin1Char(')');
    setState(CoachPatchState::failed);
    done(std::nullopt);
}

bool CoachPatchService::coachIsRestarting() const
{
    std::optional<CoachLifecycle> lifecycle;
    try {
        lifecycle = m_deps.lifecycle();
    } catch (...) {
    }
    if (lifecycle == CoachLifecycle::degraded)
        return false;
    if (lifecycle == CoachLifecycle::starting || lifecycle == CoachLifecycle::reconnecting)
        return true;
    const Clock::TimePoint now = clock().now();
    if (m_restartRequestedAt && now - *m_restartRequestedAt < kRestartWindow)
        return true;
    if (m_patchInstalledAt && m_patchInstalledAt->msecsTo(clock().wallNow()) < kRestartWindow.count())
        return true;
    std::optional<Clock::TimePoint> spawned;
    try {
        spawned = m_deps.spawnedAt();
    } catch (...) {
    }
    return spawned && now - *spawned < kRestartWindow;
}

void CoachPatchService::checkAfterRestart(const CheckError &error, Done done)
{
    log(QStringLiteral("patch check reached a restarting coach (") +
        describeCoachError(error.kind, error.text) + QStringLiteral("); waiting for /ready"));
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
            if (again)
                self->failUnreachable(*again);
            done();
        });
    });
}

void CoachPatchService::failUnreachable(const CheckError &error)
{
    const QString description = describeCoachError(error.kind, error.text);
    m_lastError = QStringLiteral("Coach not reachable — cannot check for patches now (") + description +
                  QLatin1Char(')');
    m_checkOutcome = CoachPatchCheckOutcome::failed;
    setState(CoachPatchState::failed);

    std::optional<CoachLifecycle> lifecycle;
    std::optional<Clock::TimePoint> spawned;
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
    const auto seconds = [](const std::optional<qint64> &value) {
        return value ? QString::number(*value) : QStringLiteral("-");
    };
    log(QStringLiteral("patch check failed: ") + description + QStringLiteral(" (coach_http=") + port +
        QStringLiteral(", lifecycle=") + lifecycleName + QStringLiteral(", since_install=") +
        seconds(sinceInstall) + QStringLiteral("s, since_spawn=") + seconds(sinceSpawn) +
        QStringLiteral("s)"));

    const auto last = m_lastUnreachableReport.find(error.kind);
    if (last != m_lastUnreachableReport.end() && now - last->second < kUnreachableReportEvery)
        return;
    m_lastUnreachableReport[error.kind] = now;
    const auto extra = [](const std::optional<qint64> &value) {
        return value ? QVariant(*value) : QVariant();
    };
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
    struct Wait {
        Clock::TimePoint start;
        Clock::TimePoint deadline;
        ReadyAnswer answer;
        std::function<void()> poll;
    };
    auto wait = std::make_shared<Wait>();
    wait->start = clock().now();
    wait->deadline = wait->start + kReadyBudget;
    wait->answer = std::move(answer);
    QPointer<CoachPatchService> self(this);
    std::weak_ptr<Wait> weak = wait;
    wait->poll = [self, weak] {
        const std::shared_ptr<Wait> w = weak.lock();
        if (!self || !w)
            return;
        // The request and timer callbacks hold the wait; the poll itself only refers to it.
        const auto finish = [w](bool ready) {
            if (ReadyAnswer answer = std::exchange(w->answer, nullptr))
                answer(ready);
        };
        if (self->clock().now() >= w->deadline)
            return finish(false);
        CoachHttpClient *http = self->client();
        auto next = [self, w, finish] {
            if (!self)
                return;
            if (self->clock().now() >= w->deadline)
                return finish(false);
            Timer::singleShot(self->clock(), kReadyPause, self, [w] {
                if (w->poll)
                    w->poll();
            });
        };
        if (!http)
            return next();
        http->get(QStringLiteral("/ready"), kReadyLimit, self,
                  [self, w, finish, next](const CoachHttpResult &result) {
                      if (!self)
                          return;
                      if (result.isAnswer() && result.status() == 200) {
                          const QByteArray &body = result.response->body;
                          if (const std::optional<QJsonObject> object = jsonObjectOf(body);
                              object && object->value(QStringLiteral("ready")).toBool(false) &&
                              object->value(QStringLiteral("ready")).isBool())
                              return finish(true);
                          if (!isJson(body) && self->clock().now() - w->start > kReadyPlainTextAfter)
                              return finish(true);
                      }
                      next();
                  });
    };
    wait->poll();
}

// ---- track switch and reset ---------------------------------------------------------------------

void CoachPatchService::postForRestart(const QString &path, const std::optional<QByteArray> &body,
                                       std::function<void(bool restarting)> answer)
{
    CoachHttpClient *http = client();
    if (!http)
        return answer(false);
    http->post(path, body, kEnvLimit, this,
               [answer](const CoachHttpResult &result) { answer(isRestartingReply(result)); });
}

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
    if (track != QLatin1String("staging") && track != QLatin1String("production"))
        return done();
    if (isBusy())
        return done();
    if (m_env && m_env->compare(track, Qt::CaseInsensitive) == 0)
        return done();
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("env"), track}}).toJson(QJsonDocument::Compact);
    // An older coach: it reads the file at its next start.
    auto writeEnvFile = [this, body] {
        const QString path = m_deps.pluginEnvFile();
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            throw std::runtime_error("cannot create the folder of plugin_env.json");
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
            if (!QDir(dir).removeRecursively())
                throw std::runtime_error("cannot delete the plugin cache");
        } else if (!dir.isEmpty() && QFileInfo(dir).isDir()) {
            log(QStringLiteral("reset: plugin cache outside the cache folder left alone"));
        }
        const QString envFile = m_deps.pluginEnvFile();
        if (QFileInfo::exists(envFile) && !QFile::remove(envFile))
            throw std::runtime_error("cannot delete plugin_env.json");
    };
    runRestartingOperation({CoachPatchState::resetting, QStringLiteral("/patch_reset"), std::nullopt,
                            QStringLiteral("Patch reset failed: "),
                            QStringLiteral("Coach did not come back after reset")},
                           removePatches, std::move(done));
}

void CoachPatchService::runRestartingOperation(const RestartingOperation &operation,
                                               std::function<void()> fallback, Done done)
{
    setState(operation.state);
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
            fallback();
        } catch (const std::exception &e) {
            return fail(errorText(e));
        }
        self->restartCoach(afterRestart);
    });
}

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
