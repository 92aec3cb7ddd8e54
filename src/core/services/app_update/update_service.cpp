/*
 * Runs the update cycle as a state machine: a check goes to checking, a new version to
 * downloading, a finished download to ready, and a failure to failed. initialize() reads the
 * version and the booted patch and starts two timers that lead into _backgroundCheck(); the
 * checker's answers then carry the cycle on through onTarget() and onDownloaded(). State and
 * progress changes emit changed(), after which views read the getters. Only ready lets
 * applyAndRestart() reach the checker. Callbacks hold a QPointer, so answers arriving after
 * destruction are dropped.
 */
#include "core/services/app_update/update_service.h"

#include "core/di/process_instance.h"
#include "core/errors/error_text.h"
#include "core/services/app_update/code_push_client.h"
#include "core/services/app_update/shorebird_update_checker.h"
#include "core/utils/clock.h"
#include "core/utils/timer.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace kestrevan {

namespace {

// Indexed by the enum's value, so names and their order must match UpdateState.
const char *const kStateNames[] = {"idle", "checking", "downloading", "ready", "failed"};

// The track inside "Shorebird (<track>)": up to the first ")" after the opening; "stable" when empty.
QString trackFromDisplayName(const QString &name)
{
    static const QString opening = QStringLiteral("Shorebird (");
    const qsizetype start = name.indexOf(opening);
    if (start < 0)
        return QStringLiteral("stable");
    const qsizetype from = start + opening.size();
    const qsizetype end = name.indexOf(QLatin1Char(')'), from);
    // For "Shorebird (staging)" the track starts at 11 and the bracket is at 18, so 7 characters
    // are taken. Without a closing bracket, -1 takes the rest of the name.
    const QString track = name.mid(from, end < 0 ? -1 : end - from);
    return track.isEmpty() ? QStringLiteral("stable") : track;
}

} // namespace

QString updateStateText(UpdateState state)
{
    return QStringLiteral("UpdateState.") + QString::fromLatin1(kStateNames[int(state)]);
}

QString formatVersionLabel(const QString &version, std::optional<int> patch)
{
    return patch ? version + QStringLiteral("+patch") + QString::number(*patch) : version;
}

UpdateService::UpdateService(QObject *parent) : UpdateService(Dependencies{}, parent) {}

// m_clock is bound from m_deps, so m_deps must stay declared first.
UpdateService::UpdateService(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies)), m_clock(m_deps.clock ? *m_deps.clock : Clock::instance())
{
    if (!m_deps.client)
        m_deps.client = std::make_shared<UnavailableCodePushClient>();
    // The default checker shares this service's client, log and clock. It gets no track reader and
    // no relaunch, so its track is "stable" and its restart reports an error.
    if (!m_deps.checker) {
        ShorebirdUpdateChecker::Dependencies checker;
        checker.client = m_deps.client;
        checker.log = m_deps.log;
        checker.clock = &m_clock;
        m_deps.checker = std::make_shared<ShorebirdUpdateChecker>(std::move(checker));
    }
}

UpdateService::~UpdateService() = default;

UpdateService &UpdateService::instance()
{
    return ProcessInstance<UpdateService>::get();
}

void UpdateService::log(const QString &line) const
{
    if (m_deps.log)
        m_deps.log(line);
    else
        qDebug().noquote() << line;
}

void UpdateService::initialize(Done done)
{
    if (!m_initialized) {
        // Set before the reads, so a repeated call starts no second pair of timers and only gets
        // its callback.
        m_initialized = true;
        try {
            if (!m_deps.appVersion)
                throw std::runtime_error("no package information");
            m_currentVersion = m_deps.appVersion();
        } catch (...) {
            // A failed version read does not stop the set-up: the timers still start, and checks
            // run with the placeholder version.
            log(QStringLiteral("[UpdateService] PackageInfo failed: ") + errorText(std::current_exception()));
            m_currentVersion = QString::fromLatin1(kUnknownVersion);
        }
        // Kept from start-up, so the version label goes on naming the running code after a newer
        // patch is staged.
        m_bootedPatch = readCurrentPatchNumber(*m_deps.client);
        bool active = false;
        QString checker;
        try {
            active = m_deps.checker->isActive();
            checker = m_deps.checker->displayName();
        } catch (...) {
            // the line below still tells what was read
        }
        log(QStringLiteral("[UpdateService] initialized — current=%1, patch=%2, checker=%3, active=%4, demoMode=false")
                .arg(m_currentVersion,
                     m_bootedPatch ? QString::number(*m_bootedPatch) : QStringLiteral("none"), checker,
                     active ? QStringLiteral("true") : QStringLiteral("false")));
        // Both timers pass force as false, so a tick during a check or download does nothing.
        m_firstCheck = new Timer(m_clock, this);
        m_firstCheck->setSingleShot(true);
        connect(m_firstCheck, &Timer::timeout, this, [this] { _backgroundCheck(false); });
        m_firstCheck->start(std::chrono::seconds(kFirstCheckSeconds));
        m_hourly = new Timer(m_clock, this);
        connect(m_hourly, &Timer::timeout, this, [this] { _backgroundCheck(false); });
        m_hourly->start(std::chrono::seconds(kCheckIntervalSeconds));
        emit changed();
    }
    QPointer<UpdateService> self(this);
    // Posted to the event loop, so the callback runs after this method has returned. It gets a
    // null error even when a read failed, as that was only logged.
    QTimer::singleShot(0, this, [self, done] {
        if (self && done)
            done(nullptr);
    });
}

void UpdateService::dispose()
{
    // The timers are null before initialize(). A check already under way is not cancelled and can
    // still change the state.
    if (m_firstCheck)
        m_firstCheck->stop();
    if (m_hourly)
        m_hourly->stop();
}

void UpdateService::checkNow()
{
    _backgroundCheck(true);
}

void UpdateService::markChecked()
{
    // Inactive and skipped checks come here too, so the last check time moves on without the
    // checker being asked for a version.
    m_lastCheck = m_clock.wallNow();
    emit changed();
}

void UpdateService::_backgroundCheck(bool force)
{
    // Keeps a timer tick from starting a second download beside a running one. The state failed
    // passes, so the next hourly tick tries again.
    if (!force && (m_state == UpdateState::checking || m_state == UpdateState::downloading))
        return;
    try {
        if (!m_deps.checker->isActive())
            return markChecked();
        // Read at each check: the full release replaces the patched code anyway.
        if (m_skipCheck && m_skipCheck()) {
            log(QStringLiteral("[UpdateService] skipped: a full binary update supersedes patches"));
            return markChecked();
        }
        // Set before the call, because the checker may answer before it returns; set afterwards,
        // checking would overwrite the state that answer led to.
        setState(UpdateState::checking);
        QPointer<UpdateService> self(this);
        m_deps.checker->checkForUpdate(m_currentVersion, [self](const std::optional<QString> &target) {
            if (self)
                self->onTarget(target);
        });
    } catch (...) {
        fail(QStringLiteral("bg check error"), std::current_exception());
    }
}

void UpdateService::onTarget(const std::optional<QString> &target)
{
    m_lastCheck = m_clock.wallNow();
    // ShorebirdUpdateChecker also answers none when its check failed, so such a failure ends in
    // idle and shows only in the log.
    if (!target || *target == m_currentVersion)
        return setState(UpdateState::idle);
    m_targetVersion = target;
    // Reset before the state changes, so that downloading is not announced with the previous
    // download's progress.
    m_progress = 0;
    setState(UpdateState::downloading);
    QPointer<UpdateService> self(this);
    try {
        m_deps.checker->downloadPatch(
            [self](int percent) {
                if (!self)
                    return;
                // Keeps progress() within 0 to 100 whatever the checker reports: 120 becomes 100.
                self->m_progress = std::clamp(percent, 0, 100);
                emit self->changed();
            },
            [self](bool downloaded) {
                if (self)
                    self->onDownloaded(downloaded);
            });
    } catch (...) {
        fail(QStringLiteral("bg check error"), std::current_exception());
    }
}

void UpdateService::onDownloaded(bool downloaded)
{
    if (!downloaded)
        return setState(UpdateState::failed);
    QPointer<UpdateService> self(this);
    try {
        m_deps.checker->readStagedVersion(m_currentVersion, [self](const std::optional<QString> &staged) {
            if (!self)
                return;
            // The staged number is more exact than the check's assumed one: a target ending in
            // "+patch4" becomes "+patch5" if 5 was staged. With none, the earlier target stays.
            if (staged)
                self->m_targetVersion = staged;
            self->setState(UpdateState::ready);
        });
    } catch (...) {
        log(QStringLiteral("[UpdateService] readStagedVersion threw: ") + errorText(std::current_exception()));
        // The download itself succeeded, so a failed version read still leads to ready, with the
        // target found by the check.
        setState(UpdateState::ready);
    }
}

void UpdateService::applyAndRestart()
{
    if (m_state != UpdateState::ready) {
        log(QStringLiteral("[UpdateService] applyAndRestart from state=%1 — ignored").arg(updateStateText(m_state)));
        return;
    }
    log(QStringLiteral("[UpdateService] applying patch + restarting…"));
    QPointer<UpdateService> self(this);
    // Serves both an exception from the call and an error the checker reports later, when this
    // service may already be gone.
    const auto threw = [self](const std::exception_ptr &error) {
        if (!self)
            return;
        self->log(QStringLiteral("[UpdateService] restart threw: ") + errorText(error));
        self->setState(UpdateState::failed);
    };
    try {
        m_deps.checker->restart(threw);
    } catch (...) {
        threw(std::current_exception());
    }
}

void UpdateService::dismiss()
{
    // Only the state changes: the target version is kept, and a later check can lead to ready
    // again.
    if (m_state == UpdateState::ready)
        setState(UpdateState::idle);
}

QString UpdateService::track() const
{
    try {
        return trackFromDisplayName(m_deps.checker->displayName());
    } catch (...) {
        return QStringLiteral("stable");
    }
}

void UpdateService::readPatchMetadata(MetadataDone done) const
{
    QVariantMap metadata{{QStringLiteral("track"), track()}};
    // Without a running patch the key is left out, not inserted with an empty value.
    if (const auto patch = readCurrentPatchNumber(*m_deps.client))
        metadata.insert(QStringLiteral("patch_number"), *patch);
    QPointer<const UpdateService> self(this);
    // singleShot takes a non-const context object, hence the cast. The map is copied into the
    // callback, so it holds what was read at the call.
    QTimer::singleShot(0, const_cast<UpdateService *>(this), [self, done, metadata] {
        if (self && done)
            done(metadata);
    });
}

void UpdateService::fail(const QString &context, const std::exception_ptr &error)
{
    // No stack trace is kept for a C++ exception; the error's own text says what failed.
    log(QStringLiteral("[UpdateService] %1: %2").arg(context, errorText(error)));
    setState(UpdateState::failed);
}

void UpdateService::setState(UpdateState state)
{
    // Assigned before the signal, so slots read the new state. The signal is sent even when the
    // state stays the same; fields that belong to a state must be set before this call.
    m_state = state;
    emit changed();
}

void UpdateService::setStateForTesting(UpdateState state)
{
    setState(state);
}

} // namespace kestrevan
