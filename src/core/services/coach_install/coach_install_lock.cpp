/*
 * Grants one install at a time, within the process through a queue and against other processes
 * through a lock file. acquire() and release() both schedule a grant; it hands the front waiter a
 * shared Hold, and the lock is released when the last copy of that Hold goes. While another
 * process has the file, the front waiter stays queued and is tried again on the clock.
 */
#include "core/services/coach_install/coach_install_lock.h"

#include "core/errors/error_text.h"
#include "core/services/coach_install/coach_bundle_swap.h"
#include "core/services/storage_lock.h"
#include "core/utils/clock.h"
#include "core/utils/secret_redactor.h"
#include "core/utils/timer.h"

#include <QDebug>
#include <QDir>
#include <QTimer>

namespace kestrevan {

CoachInstallLock::Hold::Hold(CoachInstallLock *lock, std::unique_ptr<SingleInstanceLock> file, bool waited)
    : m_lock(lock), m_file(std::move(file)), m_waited(waited)
{
}

CoachInstallLock::Hold::~Hold()
{
    m_file.reset(); // the other process may go as soon as this one is done
    // A Hold may outlive the lock object; the QPointer is then null.
    if (m_lock)
        m_lock->release();
}

CoachInstallLock::CoachInstallLock(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies)), m_clock(m_deps.clock ? *m_deps.clock : Clock::instance())
{
}

CoachInstallLock::~CoachInstallLock() = default;

void CoachInstallLock::acquire(QObject *context, Granted granted)
{
    // Waiters ahead count too: with A queued but not yet granted, B asking now is marked as having
    // waited.
    m_waiters.append(Waiter{context, std::move(granted), m_held || !m_waiters.isEmpty()});
    grantSoon();
}

void CoachInstallLock::release()
{
    m_held = false;
    grantSoon();
}

void CoachInstallLock::grantSoon()
{
    if (m_grantQueued)
        return;
    m_grantQueued = true;
    // The zero timer keeps granted from running inside acquire() or a Hold's destructor. Requests
    // made before it fires share it, since grantNext() reads the state only when it runs.
    QTimer::singleShot(0, this, [this] {
        m_grantQueued = false;
        grantNext();
    });
}

void CoachInstallLock::grantNext()
{
    while (!m_waiters.isEmpty() && !m_waiters.first().context)
        m_waiters.removeFirst();
    if (m_held || m_retryArmed || m_waiters.isEmpty())
        return;
    std::unique_ptr<SingleInstanceLock> file;
    try {
        const QString directory = m_deps.directory ? m_deps.directory() : QString();
        if (!directory.isEmpty()) {
            QDir().mkpath(directory);
            file = SingleInstanceLock::acquire(directory, QString::fromLatin1(kFileName));
        }
    } catch (const StorageLockException &) {
        // Another process is installing: asked again on the clock, never waited on here.
        m_waiters.first().waited = true;
        // Keeps grants scheduled meanwhile from trying the file before the interval is up.
        m_retryArmed = true;
        Timer::singleShot(m_clock, kRetryInterval, this, [this] {
            m_retryArmed = false;
            grantNext();
        });
        return;
    } catch (...) {
        print(QStringLiteral("[CoachInstall] install lock file unusable, locking within this process only: ") +
              redactUserPaths(errorText(std::current_exception())));
    }
    Waiter next = m_waiters.takeFirst();
    // Set before the call, because the callback may drop its Hold at once and the release must
    // come after this.
    m_held = true;
    next.granted(std::shared_ptr<Hold>(new Hold(this, std::move(file), next.waited)));
}

void CoachInstallLock::print(const QString &line) const
{
    if (m_deps.print)
        m_deps.print(line);
    else
        qInfo().noquote() << SecretRedactor::redact(line);
}

} // namespace kestrevan
