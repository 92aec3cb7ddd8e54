#pragma once

#include <QFuture>
#include <QMutex>
#include <QPromise>
#include <QThreadPool>

#include <deque>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace kestrevan {

// One writer thread of its own that runs disk jobs one at a time, in the order they were queued
// from any thread, so the lines of one file never interleave nor overtake each other. A job that
// throws is dropped and the next one still runs. It goes only once every queued job has run.
//
// Jobs are not chained with QFuture::then: Qt 6.4 can run a continuation twice when it is
// attached while its future finishes on another thread, which crashed the writers that did.
class SerialWriter {
public:
    SerialWriter();
    // Runs the jobs still queued first.
    ~SerialWriter();
    SerialWriter(const SerialWriter &) = delete;
    SerialWriter &operator=(const SerialWriter &) = delete;

    // Queues `job` and returns at once.
    void post(std::function<void()> job);

    // Queues `job`; the future finishes once it has run, with what it returned.
    template <class Job> QFuture<std::invoke_result_t<Job &>> run(Job job);

    // Finishes once every job queued so far has run. Waiting on it never runs a job in the
    // waiting thread, so no job can overtake another.
    QFuture<void> flush() const;

    // Blocks until every job queued so far has run.
    void waitForDone();

private:
    struct Waiter {
        qint64 upTo; // jobs queued when the flush was asked for
        std::shared_ptr<QPromise<void>> promise;
    };

    void drain();

    QThreadPool m_thread;
    mutable QMutex m_mutex;
    // Under m_mutex: the jobs not yet run, in call order, and the flushes waiting on them.
    std::deque<std::function<void()>> m_queue;
    qint64 m_queued = 0;
    qint64 m_done = 0;
    bool m_draining = false;
    mutable std::vector<Waiter> m_waiters;
};

template <class Job> QFuture<std::invoke_result_t<Job &>> SerialWriter::run(Job job)
{
    using Result = std::invoke_result_t<Job &>;
    auto promise = std::make_shared<QPromise<Result>>();
    promise->start();
    QFuture<Result> future = promise->future();
    // A job that throws leaves its promise unfinished; the promise then finishes as cancelled when
    // it goes.
    post([promise, job = std::move(job)]() mutable {
        if constexpr (std::is_void_v<Result>)
            job();
        else
            promise->addResult(job());
        promise->finish();
    });
    return future;
}

} // namespace kestrevan
