#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace kestrevan {

class Clock;
class SingleInstanceLock;

// One coach install at a time. The first-run install and the coach updater swap into the same
// bundle folder, so each holds this lock from its download to its swap. In the process the
// composition root hands both the same lock; another process is kept out by an exclusive lock on
// "coach_install.lock" in the bundle root. Waiting never blocks the event loop.
class CoachInstallLock : public QObject {
    Q_OBJECT
public:
    static constexpr char kFileName[] = "coach_install.lock";
    // A lock file held by another process is tried again this often.
    static constexpr std::chrono::seconds kRetryInterval{1};

    struct Dependencies {
        // The lock file's folder, the bundle root (created when missing); may throw.
        std::function<QString()> directory;
        Clock *clock = nullptr;                         // empty: the project clock
        std::function<void(const QString &line)> print; // empty: the console, redacted
    };

    // The lock, for as long as it lives; the next waiter gets it on a later turn.
    class Hold {
    public:
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

        // Another install held the lock when this one asked: the coach on disk may have changed.
        bool waited() const { return m_waited; }

    private:
        friend class CoachInstallLock;
        Hold(CoachInstallLock *lock, std::unique_ptr<SingleInstanceLock> file, bool waited);

        QPointer<CoachInstallLock> m_lock;
        std::unique_ptr<SingleInstanceLock> m_file;
        bool m_waited;
    };
    using Granted = std::function<void(std::shared_ptr<Hold> hold)>;

    explicit CoachInstallLock(Dependencies dependencies, QObject *parent = nullptr);
    ~CoachInstallLock() override;

    // Queues for the lock. `granted` runs on a later turn, in the order asked, and not at all once
    // `context` is gone.
    void acquire(QObject *context, Granted granted);
    bool isHeld() const { return m_held; }

private:
    struct Waiter {
        QPointer<QObject> context;
        Granted granted;
        bool waited = false;
    };

    void grantSoon();
    void grantNext();
    void release();
    void print(const QString &line) const;

    Dependencies m_deps;
    Clock &m_clock;
    QList<Waiter> m_waiters;
    bool m_held = false;
    bool m_grantQueued = false;
    bool m_retryArmed = false;
};

} // namespace kestrevan
