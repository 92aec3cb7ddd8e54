#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

template <typename T> class QPromise;

namespace kestrevan {

class Clock;
class Timer;

// Takes a store's file writes off its owner's thread. The owner changes its state in memory and
// calls markChanged(); within `delay` on the owner's clock, or at once on flush(), the owner
// prepares one job for everything changed so far and a worker runs it. One job runs at a time:
// changes made meanwhile wait and are all covered by the next job, so only the newest state is
// written. A failed job leaves the changes pending: the next flush tries again.
class WriteBehind final : public QObject {
    Q_OBJECT

public:
    // Writes what the owner held when it was prepared; runs on a worker, shares nothing with the
    // owner and throws to fail.
    using Job = std::function<void()>;

    struct Owner {
        // On the owner's thread: the job covering every change made so far.
        std::function<Job()> prepare;
        // On the owner's thread, after each job: null when it succeeded.
        std::function<void(const std::exception_ptr &error)> settled{};
        // The first failure after a success (or the first of all): failing retries stay quiet.
        std::function<void(const QString &error)> reportFailure{};
    };

    WriteBehind(Owner owner, Clock &clock, std::chrono::milliseconds delay, QObject *parent = nullptr);
    ~WriteBehind() override;

    // Something changed: written within the delay. After close(), written at once on this thread.
    void markChanged();
    // Starts a job now when anything is unwritten. The future finishes once every change made
    // before the call is written, or fails with the error of the job that should have written it.
    QFuture<void> flush();
    // Waits for the job under way and writes what is left on this thread. Later changes are
    // written at once, on the caller's thread. Runs once.
    void close();

    bool isClosed() const { return m_closed; }
    bool hasUnwrittenChanges() const { return m_changed > m_written; }

private:
    struct Waiter;

    void startJob();
    // Runs a prepared job on this thread.
    void runHere();
    void settle(quint64 generation, const std::exception_ptr &error);
    void answerWaiters(quint64 generation, const std::exception_ptr &error);

    Owner m_owner;
    std::chrono::milliseconds m_delay;
    Timer *m_timer;
    quint64 m_changed = 0;            // changes so far
    quint64 m_written = 0;            // changes known to be on disk
    std::optional<quint64> m_running; // the changes the job under way covers
    QFuture<std::exception_ptr> m_job;
    quint64 m_jobs = 0; // jobs started, the one under way last
    bool m_again = false; // a job is due as soon as the one under way ends
    bool m_failing = false;
    std::exception_ptr m_lastError;
    bool m_closing = false;
    bool m_closed = false;
    std::vector<std::unique_ptr<Waiter>> m_waiters;
};

} // namespace kestrevan
