/*
 * Turns a code-push client's status and patch numbers into version strings and download answers. A
 * check asks for the status on the current track, then reads the staged and the running patch to
 * name the target version; a download asks for the status again before it fetches. Client errors
 * are caught, logged and answered as none or false, while restart hands its error to the caller's
 * callback. Checks and downloads hold a QPointer, so a client answer that comes after the checker
 * is destroyed is dropped.
 */
#include "core/services/app_update/shorebird_update_checker.h"

#include "core/errors/error_text.h"
#include "core/utils/clock.h"
#include "core/utils/timer.h"

#include <QDebug>
#include <QPointer>

namespace kestrevan {

namespace {

// "1.4.0+17" and 3 give "1.4.0+17+patch3".
QString withPatch(const QString &current, int patch)
{
    return current + QStringLiteral("+patch") + QString::number(patch);
}

// A staged patch is newer when there is no running patch or the running one is older.
bool isNewer(std::optional<int> next, std::optional<int> current)
{
    // Equal numbers are not newer: with patch 3 staged and 3 running the answer is false, and
    // without a staged patch it is false too.
    return next && (!current || *current < *next);
}

} // namespace

std::optional<int> readCurrentPatchNumber(const CodePushClient &client)
{
    try {
        if (!client.isAvailable())
            return std::nullopt;
        return client.readCurrentPatch();
    } catch (...) {
        return std::nullopt;
    }
}

// The clock is taken from m_deps, because the parameter has been moved from by then; m_deps must
// therefore stay declared before m_clock.
ShorebirdUpdateChecker::ShorebirdUpdateChecker(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies)), m_clock(m_deps.clock ? *m_deps.clock : Clock::instance())
{
    // The other methods and client() dereference the pointer without a null check.
    if (!m_deps.client)
        m_deps.client = std::make_shared<UnavailableCodePushClient>();
}

bool ShorebirdUpdateChecker::isActive()
{
    // An exception is kept as false too, so a client that failed once here is not asked again by
    // this object.
    if (!m_active) {
        try {
            m_active = m_deps.client->isAvailable();
        } catch (...) {
            m_active = false;
        }
    }
    return *m_active;
}

QString ShorebirdUpdateChecker::displayName() const
{
    return QStringLiteral("Shorebird (") + track() + QStringLiteral(")");
}

QString ShorebirdUpdateChecker::track() const
{
    return m_deps.readTrack ? m_deps.readTrack() : QStringLiteral("stable");
}

void ShorebirdUpdateChecker::log(const QString &line) const
{
    if (m_deps.log)
        m_deps.log(line);
    else
        qDebug().noquote() << line;
}

void ShorebirdUpdateChecker::logFailure(const std::exception_ptr &error, const QString &otherwise) const
{
    // Rethrowing lets the catch clauses choose the wording by type. The pointer must hold an
    // exception, since rethrowing a null one is undefined.
    try {
        std::rethrow_exception(error);
    } catch (const CodePushReadError &read) {
        log(QStringLiteral("[ShorebirdUpdateChecker] readPatch failed: ") + read.message());
    } catch (const CodePushUpdateError &update) {
        log(QStringLiteral("[ShorebirdUpdateChecker] update failed: %1 (reason=%2)").arg(update.message(), update.reason()));
    } catch (...) {
        log(QStringLiteral("[ShorebirdUpdateChecker] ") + otherwise + QStringLiteral(": ") +
            errorText(std::current_exception()));
    }
}

// Staged 5 over running 3 gives 5. With nothing newer staged the number is only assumed to be the
// next one: running 3 gives 4, and no patch gives 1. Read errors pass through to checkForUpdate.
int ShorebirdUpdateChecker::targetPatch() const
{
    const std::optional<int> next = m_deps.client->readNextPatch();
    const std::optional<int> current = m_deps.client->readCurrentPatch();
    if (isNewer(next, current))
        return *next;
    return current ? *current + 1 : 1;
}

void ShorebirdUpdateChecker::checkForUpdate(const QString &current, VersionDone done)
{
    if (!isActive())
        return done(std::nullopt);
    QPointer<ShorebirdUpdateChecker> self(this);
    // Thrown and reported errors both end here, as one log line and the answer none.
    const auto failed = [self, done](const std::exception_ptr &error) {
        if (!self)
            return;
        self->logFailure(error, QStringLiteral("check failed"));
        done(std::nullopt);
    };
    try {
        m_deps.client->checkForUpdate(track(), [self, current, done, failed](CodePushStatus status,
                                                                             const std::exception_ptr &error) {
            if (!self)
                return;
            if (error)
                return failed(error);
            if (status != CodePushStatus::outdated && status != CodePushStatus::restartRequired)
                return done(std::nullopt);
            int patch = 0;
            // This needs its own try: when the client answers later, the outer block has already
            // been left.
            try {
                patch = self->targetPatch();
            } catch (...) {
                return failed(std::current_exception());
            }
            done(withPatch(current, patch));
        });
    } catch (...) {
        failed(std::current_exception());
    }
}

void ShorebirdUpdateChecker::downloadPatch(Progress onProgress, DownloadDone done)
{
    if (!isActive())
        return done(false);
    // Callers may pass no progress callback; calling an empty std::function would throw.
    const auto report = [onProgress](int percent) {
        if (onProgress)
            onProgress(percent);
    };
    QPointer<ShorebirdUpdateChecker> self(this);
    const auto failed = [self, done](const std::exception_ptr &error) {
        if (!self)
            return;
        self->logFailure(error, QStringLiteral("download failed"));
        done(false);
    };
    try {
        report(0);
        m_deps.client->checkForUpdate(track(), [self, report, done, failed](CodePushStatus status,
                                                                            const std::exception_ptr &error) {
            if (!self)
                return;
            if (error)
                return failed(error);
            // Already staged: nothing to fetch.
            if (status == CodePushStatus::restartRequired) {
                report(100);
                return done(true);
            }
            try {
                // Progress moves in fixed steps: 0 before the status request, 20 before the fetch
                // and 100 on success.
                report(20);
                self->m_deps.client->update(self->track(), [self, report, done, failed](const std::exception_ptr &error) {
                    if (!self)
                        return;
                    if (error)
                        return failed(error);
                    report(100);
                    done(true);
                });
            } catch (...) {
                failed(std::current_exception());
            }
        });
    } catch (...) {
        failed(std::current_exception());
    }
}

void ShorebirdUpdateChecker::readStagedVersion(const QString &current, VersionDone done)
{
    if (!isActive())
        return done(std::nullopt);
    std::optional<QString> staged;
    try {
        const std::optional<int> next = m_deps.client->readNextPatch();
        const std::optional<int> running = m_deps.client->readCurrentPatch();
        if (isNewer(next, running))
            staged = withPatch(current, *next);
    } catch (...) {
        log(QStringLiteral("[ShorebirdUpdateChecker] readStagedVersion failed: ") + errorText(std::current_exception()));
    }
    // Called outside the try, so a failed read still answers none and an exception from the
    // callback is not logged as a read failure.
    done(staged);
}

void ShorebirdUpdateChecker::restart(RestartFailed failed)
{
    log(QStringLiteral("[ShorebirdUpdateChecker] restart requested — relaunching to apply staged patch…"));
    QPointer<ShorebirdUpdateChecker> self(this);
    Timer::singleShot(m_clock, kRestartDelay, this, [self, failed] {
        // This runs after restart() has returned, so a missing or throwing relaunch can only be
        // told through the callback.
        try {
            if (!self->m_deps.relaunch)
                throw std::runtime_error("no relaunch available");
            self->m_deps.relaunch();
        } catch (...) {
            if (failed)
                failed(std::current_exception());
        }
    });
}

} // namespace kestrevan
