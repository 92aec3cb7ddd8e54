#include "core/services/write_behind.h"

#include "core/errors/error_text.h"
#include "core/utils/future_result.h"
#include "core/utils/timer.h"

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace kestrevan {

struct WriteBehind::Waiter {
    quint64 target = 0; // answered once this many changes are written
    QPromise<void> promise;
};

WriteBehind::WriteBehind(Owner owner, Clock &clock, std::chrono::milliseconds delay, QObject *parent)
    : QObject(parent), m_owner(std::move(owner)), m_delay(delay), m_timer(new Timer(clock, this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &Timer::timeout, this, [this] {
        if (m_running)
            m_again = true;
        else if (hasUnwrittenChanges())
            startJob();
    });
}

WriteBehind::~WriteBehind()
{
    close();
}

void WriteBehind::markChanged()
{
    ++m_changed;
    if (m_closed)
        return runHere();
    // Not restarted by later changes: a steady stream of them still reaches the disk in time.
    if (!m_timer->isActive())
        m_timer->start(m_delay);
}

QFuture<void> WriteBehind::flush()
{
    if (m_closed) {
        if (hasUnwrittenChanges())
            runHere();
        return hasUnwrittenChanges() ? QtFuture::makeExceptionalFuture(m_lastError) : QtFuture::makeReadyFuture();
    }
    if (!hasUnwrittenChanges())
        return QtFuture::makeReadyFuture();
    auto waiter = std::make_unique<Waiter>();
    waiter->target = m_changed;
    waiter->promise.start();
    QFuture<void> answer = waiter->promise.future();
    m_waiters.push_back(std::move(waiter));
    if (!m_running)
        startJob();
    else if (*m_running < m_changed)
        m_again = true;
    return answer;
}

void WriteBehind::close()
{
    if (m_closed || m_closing)
        return;
    m_closing = true;
    m_timer->stop();
    if (m_running) {
        // The answer queued for this job is dropped: m_running no longer names it then.
        const std::exception_ptr error = m_job.result();
        settle(*m_running, error);
    }
    if (hasUnwrittenChanges())
        runHere();
    m_closed = true;
}

void WriteBehind::startJob()
{
    m_timer->stop();
    m_again = false;
    const quint64 generation = m_changed;
    Job job;
    try {
        job = m_owner.prepare();
    } catch (...) {
        return settle(generation, std::current_exception());
    }
    m_running = generation;
    const quint64 serial = ++m_jobs;
    m_job = QtConcurrent::run([job = std::move(job)]() -> std::exception_ptr {
        try {
            job();
            return nullptr;
        } catch (...) {
            return std::current_exception();
        }
    });
    onFutureResult(m_job, this, [this, generation, serial](const std::exception_ptr &error) {
        // A job close() already waited for is settled.
        if (!m_running || serial != m_jobs)
            return;
        settle(generation, error);
    });
}

void WriteBehind::runHere()
{
    const quint64 generation = m_changed;
    std::exception_ptr error;
    try {
        const Job job = m_owner.prepare();
        job();
    } catch (...) {
        error = std::current_exception();
    }
    settle(generation, error);
}

void WriteBehind::settle(quint64 generation, const std::exception_ptr &error)
{
    m_running.reset();
    if (!error) {
        m_written = std::max(m_written, generation);
        m_failing = false;
        m_lastError = nullptr;
    } else {
        m_lastError = error;
        if (!m_failing && m_owner.reportFailure)
            m_owner.reportFailure(errorText(error));
        m_failing = true;
    }
    if (m_owner.settled)
        m_owner.settled(error);
    answerWaiters(generation, error);
    if (m_closing)
        return;
    const bool due = m_again || !m_waiters.empty();
    m_again = false;
    if (due && hasUnwrittenChanges())
        startJob();
}

void WriteBehind::answerWaiters(quint64 generation, const std::exception_ptr &error)
{
    auto answered = [&](const std::unique_ptr<Waiter> &waiter) {
        if (waiter->target <= m_written) {
            waiter->promise.finish();
            return true;
        }
        if (error && waiter->target <= generation) {
            waiter->promise.setException(error);
            waiter->promise.finish();
            return true;
        }
        return false;
    };
    m_waiters.erase(std::remove_if(m_waiters.begin(), m_waiters.end(), answered), m_waiters.end());
}

} // namespace kestrevan
