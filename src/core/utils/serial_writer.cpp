#include "core/utils/serial_writer.h"

#include <QDebug>

namespace kestrevan {

SerialWriter::SerialWriter()
{
    m_thread.setMaxThreadCount(1);
}

SerialWriter::~SerialWriter()
{
    m_thread.waitForDone();
}

void SerialWriter::post(std::function<void()> job)
{
    QMutexLocker lock(&m_mutex);
    m_queue.push_back(std::move(job));
    ++m_queued;
    if (m_draining)
        return;
    m_draining = true;
    m_thread.start([this] { drain(); });
}

void SerialWriter::drain()
{
    QMutexLocker lock(&m_mutex);
    while (!m_queue.empty()) {
        std::function<void()> job = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        try {
            job();
        } catch (...) {
            // Jobs report their own failures; this one is only kept from ending the writer.
            qWarning().noquote() << QStringLiteral("[SerialWriter] a job failed");
        }
        job = nullptr; // what it holds goes before the flushes it precedes finish
        lock.relock();
        ++m_done;
        std::erase_if(m_waiters, [this](const Waiter &waiter) {
            if (waiter.upTo > m_done)
                return false;
            waiter.promise->finish();
            return true;
        });
    }
    m_draining = false;
}

QFuture<void> SerialWriter::flush() const
{
    QMutexLocker lock(&m_mutex);
    if (m_done >= m_queued)
        return QtFuture::makeReadyFuture();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_waiters.push_back(Waiter{m_queued, promise});
    return promise->future();
}

void SerialWriter::waitForDone()
{
    m_thread.waitForDone();
}

} // namespace kestrevan
