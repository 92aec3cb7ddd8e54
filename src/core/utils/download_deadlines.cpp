/*
 * Moves the body of a network reply into a file, or drops it, within time limits, and reads a few
 * facts from response headers. Each transfer is a job object driven by the reply's signals and its
 * own timers on the event loop. Whatever ends it leads to one settling method, which stops the
 * timers, queues the caller's callback and has the job delete itself. Jobs hold guarded pointers,
 * so the reply, file or context may disappear midway. Transfer failures reach the caller as an
 * exception pointer inside the result, not as a throw.
 */
#include "core/utils/download_deadlines.h"

#include "core/utils/timer.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace kestrevan {

using namespace std::chrono_literals;

DownloadTimeoutException::DownloadTimeoutException(const QString &message, std::chrono::microseconds duration)
    : std::runtime_error(message.toStdString()), m_duration(duration)
{
}

DownloadStreamException::DownloadStreamException(const QString &message, QNetworkReply::NetworkError error)
    : std::runtime_error(message.toStdString()), m_error(error)
{
}

DownloadWriteException::DownloadWriteException(const QString &message, std::optional<int> osErrorCode)
    : std::runtime_error(message.toStdString()), m_osErrorCode(osErrorCode)
{
}

// An exception pointer can be inspected only by rethrowing it, so the message is taken in a
// handler right here.
QString BodyWriteResult::errorMessage() const
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromStdString(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

namespace {

void boundReadBuffer(QNetworkReply *reply)
{
    // Zero means unlimited in Qt and is replaced; a smaller limit that is already set stays.
    const qint64 current = reply->readBufferSize();
    if (current == 0 || current > kDownloadReadBufferBytes)
        reply->setReadBufferSize(kDownloadReadBufferBytes);
}

// Writes all of `chunk` to the file's descriptor: 0, or the errno of the failure. QFile keeps the
// system's error number to itself.
int writeAll(QFile &file, const QByteArray &chunk)
{
    // The handle is -1 when the file is not open.
    const int fd = file.handle();
    if (fd < 0)
        return EBADF;
    const char *data = chunk.constData();
    qint64 left = chunk.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes written counts as an I/O error, since retrying could loop forever.
        if (n <= 0)
            return n < 0 ? errno : EIO;
        data += n;
        left -= n;
    }
    return 0;
}

// The length the server announced for the body as it arrives here. A content-encoded body is
// decoded on the way in, so its Content-Length says nothing about the bytes we read.
std::optional<qint64> announcedLength(QNetworkReply *reply)
{
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        return std::nullopt;
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid())
        return std::nullopt;
    bool ok = false;
    const qint64 value = length.toLongLong(&ok);
    return ok && value >= 0 ? std::optional<qint64>(value) : std::nullopt;
}

// One streamed body: exactly one of the completion paths settles it; the rest find it settled.
class BodyWriteJob final : public QObject {
public:
    using Done = std::function<void(const BodyWriteResult &)>;

    // The context is also the job's parent, so destroying it destroys the job with its timers and
    // the callback is not called.
    BodyWriteJob(QNetworkReply *reply, std::function<void(qint64)> onChunk, QFile &file,
                 std::chrono::microseconds remaining, QObject *context, Done done)
        : QObject(context), m_reply(reply), m_file(&file), m_onChunk(std::move(onChunk)), m_context(context),
          m_done(std::move(done)), m_remaining(remaining), m_overall(this), m_stall(this)
    {
        m_overall.setSingleShot(true);
        m_stall.setSingleShot(true);
        connect(&m_overall, &Timer::timeout, this, [this] {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_remaining).count();
            fail(std::make_exception_ptr(DownloadTimeoutException(
                QStringLiteral("download did not finish within %1 s").arg(seconds), m_remaining)));
        });
        connect(&m_stall, &Timer::timeout, this, [this] {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(kDownloadStallLimit).count();
            fail(std::make_exception_ptr(DownloadTimeoutException(
                QStringLiteral("download stalled: no data for %1 ms").arg(ms), kDownloadStallLimit)));
        });
    }

    void start()
    {
        // A zero or negative budget fails without touching the file. The callback is still queued,
        // so it does not run inside the caller's own call.
        if (m_remaining < 1us) {
            fail(std::make_exception_ptr(
                DownloadTimeoutException(QStringLiteral("download deadline already passed"), m_remaining)));
            return;
        }
        // Rounded up, so a budget of 1 microsecond waits 1 ms rather than 0.
        m_overall.start(std::chrono::ceil<std::chrono::milliseconds>(m_remaining));
        m_stall.start(kDownloadStallLimit);
        if (!m_reply) {
            failClosed();
            return;
        }
        // Anything the caller left in the file's buffer goes before the body.
        if (m_file)
            m_file->flush();
        boundReadBuffer(m_reply);
        connect(m_reply, &QNetworkReply::readyRead, this, &BodyWriteJob::pump);
        connect(m_reply, &QNetworkReply::finished, this, &BodyWriteJob::pump);
        // A reply deleted midway sends no further data, so the job is settled here instead of
        // waiting for a timer.
        connect(m_reply, &QObject::destroyed, this, &BodyWriteJob::failClosed);
        // Data or the end may have come before the connections were made, and those signals are
        // not repeated.
        pump();
    }

private:
    // Writes all the reply holds, a chunk at a time, before returning to the event loop: nothing
    // stays in the reply between turns, so memory is bounded by what one turn brings in however
    // far the peer runs ahead. Ends the stream when all was read.
    void pump()
    {
        if (m_settled)
            return;
        if (!m_reply) {
            failClosed();
            return;
        }
        // Checked anew each round, because taking a chunk runs the caller's code, which may delete
        // the reply.
        while (!m_settled && m_reply && m_reply->bytesAvailable() > 0) {
            const QByteArray chunk = m_reply->read(std::min(m_reply->bytesAvailable(), kDownloadChunkBytes));
            if (chunk.isEmpty())
                return;
            // Stopped while the chunk is handled and restarted in full afterwards, so time spent
            // in the callback or on the disk is not counted as a stall of the peer.
            m_stall.stop();
            if (!take(chunk))
                return;
            m_stall.start(kDownloadStallLimit);
        }
        // A finished reply can still hold unread bytes; ending before they are read would cut the
        // body short.
        if (!m_settled && m_reply && m_reply->isFinished() && m_reply->bytesAvailable() <= 0)
            endOfStream();
    }

    // Checks one chunk against the announced length and writes it; false when that ended the job.
    bool take(const QByteArray &chunk)
    {
        // The headers are in once data is: read the announced length then.
        if (!m_announcedRead) {
            // Kept apart from the length itself, because finding no announced length is also an
            // answer that need not be looked up again.
            m_announcedRead = true;
            m_announced = announcedLength(m_reply);
        }
        // Tested before writing, so the excess does not reach the file: with 1000 bytes announced
        // and 900 written, a chunk of 200 fails and the count stays at 900.
        if (m_announced && m_total + chunk.size() > *m_announced) {
            fail(std::make_exception_ptr(DownloadStreamException(
                QStringLiteral("response body is longer than its Content-Length of %1 bytes").arg(*m_announced),
                QNetworkReply::ProtocolFailure)));
            return false;
        }
        // The callback hears of a chunk before it is written, and by throwing it ends the transfer
        // with its own exception as the error.
        try {
            if (m_onChunk)
                m_onChunk(chunk.size());
        } catch (...) {
            fail(std::current_exception());
            return false;
        }
        // Looked at after the callback, which may have deleted the file object.
        if (!m_file) {
            fail(std::make_exception_ptr(
                DownloadWriteException(QStringLiteral("could not write the download: the file was closed"))));
            return false;
        }
        if (const int error = writeAll(*m_file, chunk)) {
            fail(std::make_exception_ptr(
                DownloadWriteException(QStringLiteral("could not write the download: ") +
                                           QString::fromLocal8Bit(std::strerror(error)),
                                       error)));
            return false;
        }
        // Counts a chunk only once it is written completely.
        m_total += chunk.size();
        return true;
    }

    void endOfStream()
    {
        // A reply also finishes when it fails, so its error decides between success and failure.
        if (m_reply->error() != QNetworkReply::NoError) {
            fail(std::make_exception_ptr(DownloadStreamException(m_reply->errorString(), m_reply->error())));
            return;
        }
        settle(BodyWriteResult{m_total, nullptr});
    }

    void failClosed()
    {
        fail(std::make_exception_ptr(DownloadStreamException(QStringLiteral("the response stream was closed"),
                                                             QNetworkReply::OperationCanceledError)));
    }

    void fail(std::exception_ptr error)
    {
        if (m_settled)
            return;
        // Cancel the stream; what the reply reports about its own abort is not ours to deliver.
        if (m_reply) {
            // Disconnected first because abort() emits finished: pump would run while the job is
            // still unsettled and report the cancellation in place of the real error.
            disconnect(m_reply, nullptr, this, nullptr);
            if (!m_reply->isFinished())
                m_reply->abort();
        }
        settle(BodyWriteResult{std::nullopt, std::move(error)});
    }

    void settle(const BodyWriteResult &result)
    {
        if (m_settled)
            return;
        m_settled = true;
        m_overall.stop();
        m_stall.stop();
        if (m_reply)
            disconnect(m_reply, nullptr, this, nullptr);
        // Queued with copies of the callback and the result, since the job may be gone by the time
        // it runs. The caller is thus not re-entered from inside a reply signal.
        if (m_context && m_done)
            QMetaObject::invokeMethod(m_context, [done = m_done, result] { done(result); }, Qt::QueuedConnection);
        // Deletion has to wait for the event loop, as callers further up the stack still read
        // m_settled.
        deleteLater();
    }

    QPointer<QNetworkReply> m_reply;
    QPointer<QFile> m_file;
    std::function<void(qint64)> m_onChunk;
    QPointer<QObject> m_context;
    Done m_done;
    // Kept as given, because the time-out exceptions report it.
    std::chrono::microseconds m_remaining;
    Timer m_overall;
    Timer m_stall;
    std::optional<qint64> m_announced;
    bool m_announcedRead = false;
    qint64 m_total = 0; // written to the file
    bool m_settled = false;
};

// Reads a body to its end and drops it, or cancels it.
class DiscardJob final : public QObject {
public:
    // Has no parent, so draining goes on even if the context is destroyed; only the callback is
    // then dropped. Without a context, the application object receives the callback.
    DiscardJob(QNetworkReply *reply, QObject *context, std::function<void()> done)
        : m_reply(reply), m_context(context ? context : QCoreApplication::instance()), m_done(std::move(done)),
          m_timer(this)
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &Timer::timeout, this, &DiscardJob::cancel);
    }

    void start(std::chrono::milliseconds drainFor)
    {
        // With no time to drain, the reply is aborted right away.
        if (!m_reply || drainFor <= 0ms) {
            cancel();
            return;
        }
        boundReadBuffer(m_reply);
        connect(m_reply, &QNetworkReply::readyRead, this, &DiscardJob::drain);
        connect(m_reply, &QNetworkReply::finished, this, &DiscardJob::drain);
        // A deleted reply has nothing left to drain, so this counts as done.
        connect(m_reply, &QObject::destroyed, this, &DiscardJob::finish);
        m_timer.start(drainFor);
        drain();
    }

private:
    void drain()
    {
        if (!m_reply) {
            finish();
            return;
        }
        // Emptying the bounded buffer is what lets the rest of the body come in.
        while (m_reply->bytesAvailable() > 0)
            m_reply->skip(m_reply->bytesAvailable());
        if (!m_reply->isFinished())
            return;
        if (m_reply->error() != QNetworkReply::NoError)
            cancel();
        else
            finish();
    }

    // Also the way out when the drain time is over. The callback carries no outcome, so the caller
    // cannot tell a drained body from a cancelled one.
    void cancel()
    {
        if (m_reply) {
            disconnect(m_reply, nullptr, this, nullptr);
            if (!m_reply->isFinished())
                m_reply->abort();
        }
        finish();
    }

    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        m_timer.stop();
        if (m_reply)
            disconnect(m_reply, nullptr, this, nullptr);
        if (m_context && m_done)
            QMetaObject::invokeMethod(m_context, m_done, Qt::QueuedConnection);
        deleteLater();
    }

    QPointer<QNetworkReply> m_reply;
    QPointer<QObject> m_context;
    std::function<void()> m_done;
    Timer m_timer;
    bool m_finished = false;
};

} // namespace

void writeBodyWithDeadlines(QNetworkReply *body, std::function<void(qint64)> onChunk, QFile &file,
                            std::chrono::microseconds remaining, QObject *context,
                            std::function<void(const BodyWriteResult &)> done)
{
    // The context is needed both as the job's parent and as the receiver of the callback.
    Q_ASSERT(context);
    auto *job = new BodyWriteJob(body, std::move(onChunk), file, remaining, context, std::move(done));
    job->start();
}

void discardBody(QNetworkReply *body, std::chrono::milliseconds drainFor, QObject *context,
                 std::function<void()> done)
{
    auto *job = new DiscardJob(body, context, std::move(done));
    job->start(drainFor);
}

std::optional<ContentRange> ContentRange::parse(const std::optional<QString> &header)
{
    if (!header)
        return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*bytes\s+([0-9]+)-([0-9]+)/([0-9]+|\*)\s*$)"));
    const QRegularExpressionMatch match = pattern.match(*header);
    if (!match.hasMatch())
        return std::nullopt;
    bool okStart = false, okEnd = false;
    ContentRange range;
    range.start = match.captured(1).toLongLong(&okStart);
    range.end = match.captured(2).toLongLong(&okEnd);
    // A number too large for 64 bits fails to convert and is rejected. The end is inclusive, so
    // equal positions describe one byte.
    if (!okStart || !okEnd || range.end < range.start)
        return std::nullopt;
    // An asterisk means the total is unknown, and it stays empty.
    if (match.captured(3) != u"*") {
        bool okTotal = false;
        range.total = match.captured(3).toLongLong(&okTotal);
        // Positions count from zero, so the last one must be below the total: "bytes 0-99/100"
        // passes and "bytes 0-100/100" does not.
        if (!okTotal || *range.total <= range.end)
            return std::nullopt;
    }
    return range;
}

bool isWeakEtag(const QString &etag)
{
    qsizetype i = 0;
    while (i < etag.size() && etag.at(i).isSpace())
        ++i;
    // Case matters: a tag starting with a lower-case "w/" is not taken as weak.
    return QStringView(etag).mid(i).startsWith(u"W/");
}

std::optional<QString> responseHeaderText(QNetworkReply *reply, const QByteArray &name)
{
    // Tells a missing header, which gives none, from an empty one, which gives an empty text.
    if (!reply->hasRawHeader(name))
        return std::nullopt;
    return QString::fromLatin1(reply->rawHeader(name));
}

// Takes the header as sent, whatever the content encoding, so for an encoded body it can differ
// from the number of bytes read. Text that is not a number, is negative or overflows gives none.
std::optional<qint64> responseContentLength(QNetworkReply *reply)
{
    const auto text = responseHeaderText(reply, "Content-Length");
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->trimmed().toLongLong(&ok);
    return ok && value >= 0 ? std::optional<qint64>(value) : std::nullopt;
}

bool isRedirectStatus(int status)
{
    // Other 3xx codes, such as 304 Not Modified, are not treated as redirects.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Lets a reply run to its end unobserved and then deletes it, without aborting it.
void releaseReply(QNetworkReply *reply, QObject *receiver)
{
    QObject::disconnect(reply, nullptr, receiver, nullptr);
    // The reply is its own receiver here, so the clean-up does not depend on the old receiver
    // staying alive.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    // A reply that has already finished will not emit the signal again, so it is scheduled for
    // deletion directly.
    if (reply->isFinished())
        reply->deleteLater();
}

} // namespace kestrevan
