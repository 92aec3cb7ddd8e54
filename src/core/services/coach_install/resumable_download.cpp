/*
 * Fetches one URL into a file, continuing a partial file when the server agrees to it. Control
 * runs from start() through run() and attempt() to onHeaders(), which judges the status before
 * beginBody() opens the target and hands over the body; onBodyDone() then checks the length on
 * disk. A refused resume loops back through refuseResume() to a second attempt, and both attempts
 * draw on the same time budget. Every ending passes through finish(), which lets only the first
 * result out. The free functions at the end start a job and check its URL and disk space.
 */
#include "core/services/coach_install/resumable_download.h"

#include "core/network/loopback_host.h"
#include "core/utils/clock.h"
#include "core/utils/timer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStorageInfo>

namespace kestrevan {

using namespace std::chrono_literals;

namespace {

// Ends the body copy from inside the chunk callback when the body runs past its announced total,
// or past the cap when none was announced.
struct TooManyBytes {};

// Leaves out user name and password, since the text goes into error messages.
QString urlText(const QUrl &url)
{
    return url.toString(QUrl::RemoveUserInfo);
}

} // namespace

DownloadHttpException::DownloadHttpException(const QString &message, QUrl url)
    : std::runtime_error(message.toStdString()), m_url(std::move(url))
{
}

ResumableDownload::ResumableDownload(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options))
{
}

ResumableDownload::~ResumableDownload() = default;

void ResumableDownload::start()
{
    // Queued even on the same thread, so a failure inside run() cannot emit finished before the
    // caller has connected to it.
    QMetaObject::invokeMethod(this, &ResumableDownload::run, Qt::QueuedConnection);
}

QString ResumableDownload::etagFileFor(const QString &target)
{
    return target + QStringLiteral(".etag");
}

void ResumableDownload::deleteIfExists(const QString &path)
{
    QFile::remove(path);
}

// Checks the answer's headers against the partial on disk, stopping at the first mismatch. With
// offset 100, "bytes 100-499/500" and a Content-Length of 400 pass: the start is 100, the total
// 500 equals 499 + 1, and 499 - 100 + 1 is 400. A missing Content-Length or ETag is no problem, a
// missing total is.
std::optional<QString> ResumableDownload::rangeProblem(qint64 offset, std::optional<qint64> expectedBytes,
                                                       const std::optional<QString> &contentRange,
                                                       std::optional<qint64> contentLength,
                                                       const std::optional<QString> &etag,
                                                       const std::optional<QString> &storedEtag)
{
    const auto range = ContentRange::parse(contentRange);
    if (!range)
        return QStringLiteral("missing or malformed Content-Range");
    if (range->start != offset)
        return QStringLiteral("Content-Range starts at %1, expected %2").arg(range->start).arg(offset);
    if (!range->total)
        return QStringLiteral("Content-Range has no total");
    if (*range->total != range->end + 1)
        return QStringLiteral("Content-Range does not run to the end of the object");
    if (expectedBytes && *expectedBytes != *range->total)
        return QStringLiteral("Content-Range total %1 != expected %2").arg(*range->total).arg(*expectedBytes);
    if (contentLength && *contentLength != range->end - range->start + 1)
        return QStringLiteral("Content-Length disagrees with Content-Range");
    // An ETag in the answer also fails when none was stored, because then nothing ties the partial
    // to this object.
    if (etag && etag != storedEtag)
        return QStringLiteral("ETag does not match the partial");
    return std::nullopt;
}

// Needs the stopwatch that run() creates. The result can be zero or negative once the budget is
// spent, which attempt() tests before it sends a request.
std::chrono::microseconds ResumableDownload::remaining() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(kBudget - m_budget->elapsed());
}

void ResumableDownload::run()
{
    const QString parent = QFileInfo(m_options.target).absolutePath();
    if (!QDir().mkpath(parent)) {
        fail(std::make_exception_ptr(
            DownloadWriteException(QStringLiteral("could not create the folder %1").arg(parent))));
        return;
    }
    if (!isAllowedDownloadUrl(m_options.url)) {
        fail(std::make_exception_ptr(DownloadHttpException(
            QStringLiteral("download URL must be https: ") + urlText(m_options.url), m_options.url)));
        return;
    }
    // The clock starts here once and not in attempt(), so a fresh attempt after a refused resume
    // gets only the time that is left.
    m_budget = std::make_unique<Stopwatch>();
    // A network created here is a child of the job and goes with it; one passed in the options
    // stays the caller's.
    m_network = m_options.network ? m_options.network : new QNetworkAccessManager(this);
    attempt(m_options.resumePartial);
}

void ResumableDownload::attempt(bool resume)
{
    const QString &target = m_options.target;
    const QString etagFile = etagFileFor(target);
    // This can be the second attempt of the same job, so nothing measured for the first may carry
    // over.
    m_offset = 0;
    m_storedEtag.reset();
    m_received = 0;
    m_announced = 0;
    m_limit = 0;
    m_tooManyBytes = false;

    const QFileInfo info(target);
    if (resume && info.exists()) {
        m_offset = info.size();
        QFile side(etagFile);
        if (side.open(QIODevice::ReadOnly)) {
            const QString stored = QString::fromUtf8(side.readAll()).trimmed();
            if (!stored.isEmpty())
                m_storedEtag = stored;
        }
    }
    // A partial at or past the expected size leaves nothing to ask for: with 500 bytes expected, a
    // file of 500 or more is fetched anew from byte 0.
    if (m_options.expectedBytes && m_offset >= *m_options.expectedBytes)
        m_offset = 0;
    // Covers a fresh start, a missing or empty partial and the oversized one above. An old tag
    // must go with its file, or it would later vouch for other bytes.
    if (m_offset == 0) {
        deleteIfExists(target);
        deleteIfExists(etagFile);
        m_storedEtag.reset();
    }

    QNetworkRequest request(m_options.url);
    // Byte offsets only mean something in the stored encoding.
    request.setRawHeader("Accept-Encoding", "identity");
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (m_offset > 0) {
        request.setRawHeader("Range", "bytes=" + QByteArray::number(m_offset) + '-');
        // If-Range makes a server send the whole object with 200 when it has changed. HTTP allows
        // only strong tags there, so with a weak one the ETag comparison in rangeProblem() has to
        // catch the change.
        if (m_storedEtag && !isWeakEtag(*m_storedEtag))
            request.setRawHeader("If-Range", m_storedEtag->toLatin1());
    }

    const auto left = remaining();
    if (left <= 0us) {
        fail(std::make_exception_ptr(DownloadTimeoutException(
            QStringLiteral("download did not finish within %1 s").arg(kBudget.count()), kBudget)));
        return;
    }

    m_reply = m_network->get(request);
    // The body is read only once the writer takes it; until then the reply holds little.
    m_reply->setReadBufferSize(kDownloadReadBufferBytes);
    // Whichever signal comes first may bring the status, so all three lead to onHeaders(), which
    // returns without effect while there is nothing to decide.
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &ResumableDownload::onHeaders);
    connect(m_reply, &QNetworkReply::readyRead, this, &ResumableDownload::onHeaders);
    connect(m_reply, &QNetworkReply::finished, this, &ResumableDownload::onHeaders);

    if (!m_headerTimer) {
        m_headerTimer = new Timer(this);
        m_headerTimer->setSingleShot(true);
        connect(m_headerTimer, &Timer::timeout, this, &ResumableDownload::onHeaderTimeout);
    }
    // Never waits past the budget: with 10 s left the wait is 10 s, not 30. Rounding up keeps a
    // remainder below a millisecond from becoming a zero timeout.
    const auto wait = std::min<std::chrono::microseconds>(kHeaderWait, left);
    m_headerTimer->start(std::chrono::ceil<std::chrono::milliseconds>(wait));
}

// Detaches the current reply from the job and returns it, or null when there is none. With m_reply
// cleared, a late call of onHeaders() returns at once, so callers may abort or discard the reply
// afterwards.
QNetworkReply *ResumableDownload::takeReply()
{
    QNetworkReply *reply = m_reply;
    // The reply goes with the attempt, whichever way it ends.
    if (reply)
        releaseReply(reply, this);
    m_reply.clear();
    return reply;
}

void ResumableDownload::onHeaderTimeout()
{
    if (QNetworkReply *reply = takeReply())
        reply->abort();
    // Whole seconds, cut down: a wait of 12.5 s is reported as 12.
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(m_headerTimer->interval());
    fail(std::make_exception_ptr(DownloadTimeoutException(
        QStringLiteral("no response headers within %1 s").arg(std::max<qint64>(waited.count(), 0)),
        m_headerTimer->interval())));
}

// Decides what the answer means before any byte reaches the target. 200 starts the file over, 206
// continues it once its range is checked, 416 to a resume leads to a fresh attempt, and any other
// status fails the job.
void ResumableDownload::onHeaders()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status yet means either that the headers are still on their way or that the reply ended
    // without them; only the second is an error.
    if (!statusValue.isValid()) {
        if (!reply->isFinished())
            return;
        // Ended without an answer: a transport failure.
        m_headerTimer->stop();
        // Copied before takeReply() lets go of the reply.
        const QString message = reply->errorString();
        takeReply();
        fail(std::make_exception_ptr(DownloadHttpException(message, m_options.url)));
        return;
    }
    const int status = statusValue.toInt();
    // A redirect that has already finished is not being followed any more, so it falls through and
    // is reported as an HTTP error.
    if (isRedirectStatus(status) && !reply->isFinished())
        return; // a hop being followed: its target answers later
    m_headerTimer->stop();
    // The status is settled; further signals of this reply must not run the decision a second
    // time.
    disconnect(reply, nullptr, this, nullptr);

    const QUrl &url = m_options.url;
    const auto etag = responseHeaderText(reply, "ETag");
    const auto length = responseContentLength(reply);
    const auto expected = m_options.expectedBytes;

    if (status == 200) {
        // Caught before beginBody() truncates the target, so a partial already there survives this
        // failure.
        if (expected && length && *expected != *length) {
            discardBody(takeReply());
            fail(std::make_exception_ptr(DownloadHttpException(
                QStringLiteral("server sends %1 bytes, expected %2 for ").arg(*length).arg(*expected) + urlText(url),
                url)));
            return;
        }
        // A server that ignores the Range rewrites the file from the start.
        m_offset = 0;
        // The server's length comes first, then the caller's expectation; 0 means that neither is
        // known.
        beginBody(length ? *length : expected.value_or(0));
        return;
    }
    // The range asked for does not exist in the server's object, so the partial cannot belong to
    // it. Without an offset no Range was sent, and a 416 is then an ordinary HTTP error below.
    if (status == 416 && m_offset > 0) {
        refuseResume(true);
        return;
    }
    if (status != 206) {
        QNetworkReply *body = takeReply();
        // The failure is reported from the callback, after the drain, so the job stays alive until
        // then. The lambda holds its own copies of the status and the URL.
        discardBody(body, kDrain, this, [this, status, url] {
            fail(std::make_exception_ptr(
                DownloadHttpException(QStringLiteral("download HTTP %1 for ").arg(status) + urlText(url), url)));
        });
        return;
    }
    // No Range was sent, so a partial body cannot be taken for the whole file.
    if (m_offset == 0) {
        discardBody(takeReply());
        fail(std::make_exception_ptr(DownloadHttpException(QStringLiteral("unrequested 206 for ") + urlText(url), url)));
        return;
    }
    const auto contentRange = responseHeaderText(reply, "Content-Range");
    if (rangeProblem(m_offset, expected, contentRange, length, etag, m_storedEtag)) {
        // The problem itself is not reported: the fresh attempt is the answer to it.
        refuseResume(false);
        return;
    }
    // rangeProblem() has already established that the header parses and has a total. That total is
    // the size of the whole object, not of the part being sent, which suits m_received starting at
    // the offset.
    beginBody(*ContentRange::parse(contentRange)->total);
}

// Gives up the partial and starts again from byte 0. With `drain` the restart waits for the
// callback of discardBody(), otherwise it follows at once. The files are deleted first, so the new
// attempt finds neither old bytes nor an old tag.
void ResumableDownload::refuseResume(bool drain)
{
    QNetworkReply *body = takeReply();
    auto startOver = [this] {
        deleteIfExists(m_options.target);
        deleteIfExists(etagFileFor(m_options.target));
        if (m_resumeRefused) {
            // Never more than two attempts; the fresh one cannot be refused (it asks no Range).
            fail(std::make_exception_ptr(DownloadHttpException(
                QStringLiteral("resume refused twice for ") + urlText(m_options.url), m_options.url)));
            return;
        }
        m_resumeRefused = true;
        attempt(false);
    };
    if (drain)
        discardBody(body, kDrain, this, startOver);
    else {
        discardBody(body);
        startOver();
    }
}

// Expects m_offset to be settled: 0 rewrites the target, anything else appends to it. `announced`
// is the full size of the file, or 0 when unknown, in which case the cap becomes the limit.
void ResumableDownload::beginBody(qint64 announced)
{
    const QString &target = m_options.target;
    const QString etagFile = etagFileFor(target);
    const auto etag = m_reply ? responseHeaderText(m_reply, "ETag") : std::nullopt;
    m_announced = announced;
    m_limit = announced > 0 ? announced : m_options.maxUnsizedBytes;

    if (m_offset == 0) {
        // The tag is written before the body, so a transfer broken off midway already has what a
        // later resume needs. A resumed body skips this block and keeps the side file of the
        // response that began it.
        if (m_options.resumePartial && etag && !etag->isEmpty()) {
            QFile side(etagFile);
            if (!side.open(QIODevice::WriteOnly | QIODevice::Truncate) || side.write(etag->toUtf8()) < 0 ||
                !side.flush()) {
                discardBody(takeReply());
                fail(std::make_exception_ptr(DownloadWriteException(
                    QStringLiteral("could not write %1: %2").arg(etagFile, side.errorString()))));
                return;
            }
        } else {
            // This response gives no tag to keep, and one from an earlier response must not stay
            // beside the new bytes.
            deleteIfExists(etagFile);
        }
    }

    // Counting from the offset makes progress and the limit refer to the whole file.
    m_received = m_offset;
    m_file = std::make_unique<QFile>(target);
    const QIODevice::OpenMode mode =
        m_offset == 0 ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::WriteOnly | QIODevice::Append;
    if (!m_file->open(mode)) {
        const QString error = m_file->errorString();
        m_file.reset();
        discardBody(takeReply());
        fail(std::make_exception_ptr(
            DownloadWriteException(QStringLiteral("could not open %1: %2").arg(target, error))));
        return;
    }

    QNetworkReply *body = m_reply;
    disconnect(body, nullptr, this, nullptr);
    connect(body, &QNetworkReply::finished, body, &QObject::deleteLater);
    // From here the body belongs to the writer. With m_reply empty, finish() no longer finds a
    // reply to abort.
    m_reply.clear();
    writeBodyWithDeadlines(
        body,
        [this](qint64 length) {
            m_received += length;
            // With 100 bytes resumed and 500 announced, 400 more are accepted; the next one makes
            // 501 and ends the copy. The flag tells onBodyDone() the cause without looking into
            // the exception.
            if (m_received > m_limit) {
                m_tooManyBytes = true;
                throw TooManyBytes{};
            }
            emit progress(m_received, m_announced);
        },
        *m_file, remaining(), this, [this](const BodyWriteResult &result) { onBodyDone(result); });
}

void ResumableDownload::onBodyDone(const BodyWriteResult &result)
{
    const QString &target = m_options.target;
    const QUrl &url = m_options.url;
    if (m_file) {
        m_file->close(); // close errors are ignored: the length check below speaks for the file
        m_file.reset();
    }
    if (!result.ok()) {
        if (m_tooManyBytes) {
            // Bytes beyond the limit show that the file is not what was announced, so it must not
            // serve as a partial for a later resume.
            deleteIfExists(target);
            deleteIfExists(etagFileFor(target));
            fail(std::make_exception_ptr(DownloadHttpException(
                QStringLiteral("server sent more than %1 bytes for ").arg(m_limit) + urlText(url), url)));
            return;
        }
        // The partial and its side file stay for a later resume.
        fail(result.error);
        return;
    }
    const qint64 length = QFileInfo(target).size();
    // With no total from either side this is 0, and whatever length arrived counts as complete.
    const qint64 expectedTotal = m_announced > 0 ? m_announced : m_options.expectedBytes.value_or(0);
    if (expectedTotal < 1 || expectedTotal == length) {
        finish(DownloadResult{length, nullptr});
        return;
    }
    // A short file, say 300 of 500 bytes, fails the job but stays on disk with its tag, so a later
    // job can resume at 300.
    fail(std::make_exception_ptr(DownloadHttpException(
        QStringLiteral("incomplete download: %1 of %2 bytes for ").arg(length).arg(expectedTotal) + urlText(url),
        url)));
}

void ResumableDownload::fail(std::exception_ptr error)
{
    finish(DownloadResult{std::nullopt, std::move(error)});
}

// The single exit of the job. The flag is set before anything else, so a second ending, even one
// set off by the abort below, has no effect.
void ResumableDownload::finish(DownloadResult result)
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_headerTimer)
        m_headerTimer->stop();
    if (QNetworkReply *reply = takeReply(); reply && !reply->isFinished())
        reply->abort();
    // Receivers connected directly still find the job alive; it is deleted only when control
    // returns to the event loop.
    emit finished(result);
    deleteLater();
}

QPointer<ResumableDownload> downloadToFile(const QString &target, std::optional<qint64> expectedBytes,
                                           std::function<void(qint64, qint64)> onProgress, const QUrl &url,
                                           bool resumePartial, QObject *context,
                                           std::function<void(const DownloadResult &)> done,
                                           QNetworkAccessManager *network)
{
    // The values fill Options in member order and leave maxUnsizedBytes at its default. The job
    // has no parent: it deletes itself after finishing, or goes when `context` is destroyed, and
    // the returned pointer then becomes null.
    auto *job = new ResumableDownload({target, expectedBytes, url, resumePartial, network});
    if (onProgress)
        QObject::connect(job, &ResumableDownload::progress, context, std::move(onProgress));
    if (done)
        QObject::connect(job, &ResumableDownload::finished, context, std::move(done));
    // Nobody left to tell: the job ends with its context.
    QObject::connect(context, &QObject::destroyed, job, &QObject::deleteLater);
    job->start();
    return job;
}

bool isAllowedDownloadUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return !url.host().isEmpty();
    return scheme == u"http" && hostScope(url.host()) == HostScope::Loopback;
}

bool hasEnoughFreeSpace(const QString &path, qint64 bytes)
{
    // The target may not exist yet: ask about the nearest folder that does.
    QFileInfo info(path);
    // For /data/a/b.zip with only /data present, this steps to /data/a and then to /data. A path
    // that is its own parent is the root, where the climb has to stop or it would never end.
    while (!info.exists()) {
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath())
            return true;
        info = QFileInfo(parent);
    }
    const QStorageInfo storage(info.absoluteFilePath());
    if (!storage.isValid() || !storage.isReady())
        return true;
    const qint64 available = storage.bytesAvailable();
    // A negative figure means the free space is unknown and counts as enough.
    return available < 0 || available >= bytes;
}

} // namespace kestrevan
