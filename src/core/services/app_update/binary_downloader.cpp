/*
 * Downloads one release file into a folder and hands it out once its size, when given, and its
 * digest match. Each call makes a job that looks for a finished file, then for a partial, and asks
 * the server only for what is missing. The response headers decide between a fresh body, a resumed
 * one and a failure; the body goes into the partial while a digest follows it, and finishPartial
 * renames the partial when it checks out. These paths meet in finish(), which reports the result
 * and schedules the job's deletion. The job's steps run on the event loop, so its fields need no
 * lock.
 */
#include "core/services/app_update/binary_downloader.h"

#include "core/services/app_update/artifact_file.h"
#include "core/services/coach_install/file_digest.h"
#include "core/services/coach_install/resumable_download.h"
#include "core/utils/download_deadlines.h"
#include "core/utils/timer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <algorithm>

namespace kestrevan::app_update {

namespace {

// Ends the body copy from inside the chunk callback when the body runs past the artifact's size.
struct BinaryDownloadOversize {};

// One download, start to end: emits nothing, calls `done` once, then deletes itself.
class BinaryDownloadJob final : public QObject {
public:
    // Nothing touches the disk yet. The partial lies in the final file's folder, so finishing is a
    // rename, not a copy, and its name carries the version and the digest's start, so one
    // release's partial is not continued for another.
    BinaryDownloadJob(AppPlatformArtifact artifact, const QString &folder, const AppVersion &version,
                      BinaryDownloader::Progress onProgress, std::function<void()> onVerifying,
                      BinaryDownloader::Done done)
        : m_artifact(std::move(artifact)), m_folder(folder), m_onProgress(std::move(onProgress)),
          m_onVerifying(std::move(onVerifying)), m_done(std::move(done))
    {
        const QString name = artifactFileName(version, m_artifact);
        m_final = QDir(folder).filePath(name);
        m_partial = m_final + QStringLiteral(".part");
        m_validator = ResumableDownload::etagFileFor(m_partial);
    }

    // Queued, so even an immediate failure reaches the caller after download() has returned.
    void start()
    {
        QMetaObject::invokeMethod(
            this, [this] { run(); }, Qt::QueuedConnection);
    }
    // Ends without a word: nobody is left to tell.
    void abandon();

private:
    void run();
    void reuseOrResume();
    void pruneOthers();
    // The resume offset and validator; true when the partial is already complete.
    bool readResumePoint();
    void request();
    void onHeaders();
    void onHeaderTimeout();
    void beginBody(std::optional<qint64> contentLength);
    void onBodyDone(const BodyWriteResult &result);
    void finishPartial();
    void dropPartial();
    void verifying();
    QNetworkReply *takeReply();
    void fail(DownloadFailure failure, const QString &detail)
    {
        finish(DownloadResult::failed(failure, detail));
    }
    void finish(const DownloadResult &result);

    AppPlatformArtifact m_artifact;
    QString m_folder;
    BinaryDownloader::Progress m_onProgress;
    std::function<void()> m_onVerifying;
    BinaryDownloader::Done m_done;
    QString m_final;
    QString m_partial;
    QString m_validator;

    QNetworkAccessManager *m_network = nullptr;
    // Set only while the headers are awaited. beginBody and takeReply empty it, after which
    // finish() has nothing to abort.
    QPointer<QNetworkReply> m_reply;
    Timer *m_headerTimer = nullptr;
    // Bytes of the partial to keep; 0 means the file is written from its start.
    qint64 m_offset = 0;
    // None when there is nothing to resume, or when the side file is missing, unreadable or blank.
    std::optional<QString> m_storedEtag;
    qint64 m_received = 0;
    qint64 m_expected = 0;
    // Tells onBodyDone that the job's own size check ended the copy, not a transfer error.
    bool m_oversize = false;
    std::unique_ptr<QFile> m_file;
    // Follows the body into the partial, so the check needs no second pass over the file.
    std::unique_ptr<GrowingFileDigest> m_digest;
    bool m_finished = false;
};

void BinaryDownloadJob::run()
{
    // abandon() can run between start() and this queued call; the job then only waits for its
    // deletion.
    if (m_finished)
        return;
    if (!QDir().mkpath(m_folder)) {
        fail(DownloadFailure::io, QStringLiteral("could not create the folder %1").arg(m_folder));
        return;
    }
    if (!QFileInfo::exists(m_final)) {
        reuseOrResume();
        return;
    }
    // A complete, verified file is never fetched again.
    verifying();
    verifyArtifactFileInBackground(m_final, m_artifact, this, [this](bool verified) {
        if (verified) {
            finish(DownloadResult::ofFile(m_final));
            return;
        }
        // A final file that fails the check is removed, but a partial beside it may still be
        // usable.
        QFile::remove(m_final);
        reuseOrResume();
    });
}

void BinaryDownloadJob::reuseOrResume()
{
    // Pruning comes first, so the space held by other releases is released before a body is
    // written.
    pruneOthers();
    if (readResumePoint())
        finishPartial();
    else
        request();
}

void BinaryDownloadJob::pruneOthers()
{
    const QString keep[] = {QFileInfo(m_final).fileName(), QFileInfo(m_partial).fileName(),
                            QFileInfo(m_validator).fileName()};
    // Other versions' files (and their partials) only take space; other names are not ours.
    const QDir::Filters plainFiles = QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive;
    const QFileInfoList entries = QDir(m_folder).entryInfoList({QStringLiteral("kestrevan-*")}, plainFiles);
    for (const QFileInfo &entry : entries) {
        if (std::find(std::begin(keep), std::end(keep), entry.fileName()) != std::end(keep))
            continue;
        if (!QFile::remove(entry.absoluteFilePath()))
            return;
    }
}

// With a size of 1000, a partial of 1200 bytes is deleted and the download starts over, one of
// 1000 goes straight to the digest check, and one of 400 sets the offset to 400. Without a size
// the length cannot prove completeness, so a non-empty partial is resumed whatever its length.
bool BinaryDownloadJob::readResumePoint()
{
    m_offset = 0;
    m_storedEtag.reset();
    const QFileInfo partial(m_partial);
    if (!partial.exists())
        return false;
    const qint64 length = partial.size();
    const qint64 size = m_artifact.size;
    if (size > 0 && length > size) {
        QFile::remove(m_partial);
        return false;
    }
    if (size > 0 && length == size)
        return true;
    m_offset = length;
    if (m_offset > 0) {
        QFile side(m_validator);
        if (side.open(QIODevice::ReadOnly)) {
            const QString stored = QString::fromUtf8(side.read(4096)).trimmed();
            if (!stored.isEmpty())
                m_storedEtag = stored;
        }
    }
    return false;
}

void BinaryDownloadJob::request()
{
    const QUrl &url = m_artifact.url;
    // The message leaves out the URL's user info, which may hold a password.
    if (!isAllowedDownloadUrl(url)) {
        fail(DownloadFailure::network,
             QStringLiteral("download URL must be https: ") + url.toString(QUrl::RemoveUserInfo));
        return;
    }
    m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    // Byte offsets only mean something in the stored encoding.
    request.setRawHeader("Accept-Encoding", "identity");
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // An offset of 400 sends "bytes=400-": everything from byte 400 to the end.
    if (m_offset > 0) {
        request.setRawHeader("Range", "bytes=" + QByteArray::number(m_offset) + '-');
        // A weak ETag cannot vouch for bytes, so the range goes unguarded and the 206 is compared.
        if (m_storedEtag && !isWeakEtag(*m_storedEtag))
            request.setRawHeader("If-Range", m_storedEtag->toLatin1());
    }
    m_reply = m_network->get(request);
    // The body is read only once the writer takes it; until then the reply holds little.
    m_reply->setReadBufferSize(kDownloadReadBufferBytes);
    // Whichever signal first arrives with a final status decides. onHeaders then disconnects all
    // three, so the answer is handled once.
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &BinaryDownloadJob::onHeaders);
    connect(m_reply, &QNetworkReply::readyRead, this, &BinaryDownloadJob::onHeaders);
    connect(m_reply, &QNetworkReply::finished, this, &BinaryDownloadJob::onHeaders);

    m_headerTimer = new Timer(this);
    m_headerTimer->setSingleShot(true);
    connect(m_headerTimer, &Timer::timeout, this, &BinaryDownloadJob::onHeaderTimeout);
    // One wait covers connecting, redirects and headers, since only a final status or finish()
    // stops the timer.
    m_headerTimer->start(BinaryDownloader::kHeaderWait);
}

// Hands over the reply and empties m_reply, so a second call returns null.
QNetworkReply *BinaryDownloadJob::takeReply()
{
    QNetworkReply *reply = m_reply;
    if (reply)
        releaseReply(reply, this);
    m_reply.clear();
    return reply;
}

void BinaryDownloadJob::onHeaderTimeout()
{
    // m_reply is already empty when abort() raises its signals, so onHeaders ignores them and the
    // timeout is the failure reported.
    if (QNetworkReply *reply = takeReply())
        reply->abort();
    fail(DownloadFailure::network,
         QStringLiteral("no response headers within %1 s").arg(BinaryDownloader::kHeaderWait.count()));
}

void BinaryDownloadJob::onHeaders()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusValue.isValid()) {
        if (!reply->isFinished())
            return;
        // Ended without an answer: a transport failure.
        const QString message = reply->errorString();
        takeReply();
        fail(DownloadFailure::network, message);
        return;
    }
    const int status = statusValue.toInt();
    if (isRedirectStatus(status) && !reply->isFinished())
        return; // a hop being followed: its target answers later
    m_headerTimer->stop();
    // The answer is handled below exactly once; later signals of this reply must not bring the job
    // back here.
    disconnect(reply, nullptr, this, nullptr);

    const auto length = responseContentLength(reply);
    // Also the answer to a range request whose If-Range tag no longer matches. The offset must be
    // 0 before beginBody runs, because beginBody chooses between truncating and appending by it.
    if (status == 200) {
        // The whole file: whatever the partial held is overwritten.
        m_offset = 0;
        beginBody(length);
        return;
    }
    if (status == 206) {
        const auto etag = responseHeaderText(reply, "ETag");
        const auto size = m_artifact.size > 0 ? std::optional<qint64>(m_artifact.size) : std::nullopt;
        // beginBody appends these bytes, so they must start exactly at the offset or the file
        // would be a mix. On a problem the partial and its tag both go, and the next attempt
        // starts at byte 0.
        if (ResumableDownload::rangeProblem(m_offset, size, responseHeaderText(reply, "Content-Range"),
                                            length, std::nullopt, std::nullopt)) {
            discardBody(takeReply());
            dropPartial();
            fail(DownloadFailure::network, QStringLiteral("content-range does not match the resume offset"));
            return;
        }
        // Matters when the stored tag is weak and no If-Range went out. If either tag is missing
        // there is nothing to compare, and the SHA-256 check at the end decides.
        if (etag && m_storedEtag && etag->trimmed() != *m_storedEtag) {
            discardBody(takeReply());
            dropPartial();
            fail(DownloadFailure::network,
                 QStringLiteral("artifact changed (ETag) since the partial was started"));
            return;
        }
        beginBody(length);
        return;
    }
    discardBody(takeReply(), BinaryDownloader::kDrain, this, [this, status] {
        // Kept, the same partial would lead to the same range and the same refusal on the next
        // attempt, so it is dropped.
        if (status == 416) {
            dropPartial();
            fail(DownloadFailure::network, QStringLiteral("HTTP 416 (partial larger than the artifact)"));
            return;
        }
        fail(DownloadFailure::network, QStringLiteral("HTTP %1").arg(status));
    });
}

void BinaryDownloadJob::beginBody(std::optional<qint64> contentLength)
{
    // Written before the first body byte, so an interruption at a later point finds the tag in
    // place. A tag left from an older body would vouch for the wrong bytes, hence the removal when
    // no new one can be stored. A resumed partial keeps the tag it was started with.
    if (m_offset == 0) {
        // A new partial: its validator is this response's ETag, or none. Failures only cost a resume.
        const auto etag = responseHeaderText(m_reply, "ETag");
        QFile side(m_validator);
        if (!etag || etag->isEmpty() || !side.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            side.write(etag->toUtf8()) < 0 || !side.flush()) {
            side.close();
            QFile::remove(m_validator);
        }
    }

    m_file = std::make_unique<QFile>(m_partial);
    const QIODevice::OpenMode mode =
        m_offset == 0 ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::WriteOnly | QIODevice::Append;
    if (!m_file->open(mode)) {
        const QString error = m_file->errorString();
        m_file.reset();
        discardBody(takeReply());
        fail(DownloadFailure::io, QStringLiteral("could not open %1: %2").arg(m_partial, error));
        return;
    }

    const qint64 size = m_artifact.size;
    // Content-Length covers only the part sent: offset 400 and length 600 make 1000. The result is
    // 0 when neither the manifest nor the response gives a length.
    m_expected = size > 0 ? size : contentLength ? *contentLength + m_offset : 0;
    m_received = m_offset;
    m_oversize = false;
    m_digest = std::make_unique<GrowingFileDigest>(m_partial);

    // From here the writer reads the reply, so m_reply is emptied and finish() no longer aborts
    // it. The old connections go, and the reply deletes itself when finished.
    QNetworkReply *body = m_reply;
    disconnect(body, nullptr, this, nullptr);
    connect(body, &QNetworkReply::finished, body, &QObject::deleteLater);
    m_reply.clear();
    writeBodyWithDeadlines(
        body,
        [this, size](qint64 length) {
            // With a size of 1000 and 900 bytes received, a chunk of 200 would make 1100, so it is
            // refused before it is written.
            if (size > 0 && m_received + length > size) {
                m_oversize = true;
                throw BinaryDownloadOversize{};
            }
            // Called before the chunk is written: what came before it is in the file.
            m_digest->grewTo(m_received);
            m_received += length;
            if (m_onProgress)
                m_onProgress(m_received, m_expected);
        },
        *m_file, BinaryDownloader::kBodyDeadline, this,
        [this](const BodyWriteResult &result) { onBodyDone(result); });
}

void BinaryDownloadJob::onBodyDone(const BodyWriteResult &result)
{
    // Closing writes out buffered bytes, which finishPartial then measures through the path.
    if (m_file) {
        m_file->close(); // the length and digest checks speak for the file
        m_file.reset();
    }
    if (result.ok()) {
        finishPartial();
        return;
    }
    m_digest.reset();
    if (m_oversize) {
        dropPartial();
        fail(DownloadFailure::sizeMismatch,
             QStringLiteral("received more than %1 bytes").arg(m_artifact.size));
        return;
    }
    // The partial stays for the next attempt to resume.
    try {
        // The exception's type picks the failure. Write errors become io; timeouts and the rest
        // become network, the kind after which the update service schedules another check.
        std::rethrow_exception(result.error);
    } catch (const DownloadTimeoutException &timeout) {
        fail(DownloadFailure::network, QStringLiteral("download timed out: ") + timeout.message());
    } catch (const DownloadWriteException &write) {
        fail(DownloadFailure::io, write.message());
    } catch (const std::exception &other) {
        fail(DownloadFailure::network, QString::fromUtf8(other.what()));
    } catch (...) {
        fail(DownloadFailure::network, result.errorMessage());
    }
}

// Reached after a body has been received and also for a partial that was complete from the start.
// The second case has no m_digest, so the whole file is hashed on a worker.
void BinaryDownloadJob::finishPartial()
{
    verifying();
    const qint64 length = QFileInfo(m_partial).size();
    // The length costs nothing to compare, so a wrong one fails without waiting for the digest.
    if (m_artifact.size > 0 && length != m_artifact.size) {
        m_digest.reset();
        QFile::remove(m_partial);
        fail(DownloadFailure::sizeMismatch,
             QStringLiteral("got %1 bytes, expected %2").arg(length).arg(m_artifact.size));
        return;
    }
    auto checked = [this](const FileDigest &digest) {
        // A read error says nothing about the content, so the partial stays for a later attempt.
        if (!digest.error.isEmpty()) {
            fail(DownloadFailure::io, digest.error);
            return;
        }
        const QString expected = m_artifact.sha256.toLower();
        if (digest.hex != expected) {
            QFile::remove(m_partial);
            fail(DownloadFailure::shaMismatch, QStringLiteral("sha256 %1 != %2").arg(digest.hex, expected));
            return;
        }
        // QFile::rename does not replace an existing file, so an old final file has to go first.
        if (QFile::exists(m_final) && !QFile::remove(m_final)) {
            fail(DownloadFailure::io, QStringLiteral("could not delete %1").arg(m_final));
            return;
        }
        if (!QFile::rename(m_partial, m_final)) {
            fail(DownloadFailure::io, QStringLiteral("could not rename %1 to %2").arg(m_partial, m_final));
            return;
        }
        QFile::remove(m_validator);
        finish(DownloadResult::ofFile(m_final));
    };
    if (m_digest)
        m_digest->finish(this, std::move(checked));
    else
        sha256FileHexInBackground(m_partial, this, std::move(checked));
}

void BinaryDownloadJob::dropPartial()
{
    QFile::remove(m_partial);
    QFile::remove(m_validator);
}

void BinaryDownloadJob::verifying()
{
    if (m_onVerifying)
        m_onVerifying();
}

// The first call wins; later ones return at once. m_done runs while the job still exists, and
// deleteLater lets the job's methods further up the stack return before it is destroyed.
void BinaryDownloadJob::finish(const DownloadResult &result)
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_headerTimer)
        m_headerTimer->stop();
    if (QNetworkReply *reply = takeReply(); reply && !reply->isFinished())
        reply->abort();
    if (m_done)
        m_done(result);
    deleteLater(); // the job's HTTP client goes with it
}

void BinaryDownloadJob::abandon()
{
    // With m_done cleared, finish() still stops the timer and the reply but reports nothing.
    m_done = nullptr;
    finish(DownloadResult::failed(DownloadFailure::network, QStringLiteral("abandoned")));
}

} // namespace

// The update service builds its error text with these names, for example "download network: HTTP
// 503".
QString downloadFailureName(DownloadFailure failure)
{
    switch (failure) {
    case DownloadFailure::network:
        return QStringLiteral("network");
    case DownloadFailure::io:
        return QStringLiteral("io");
    case DownloadFailure::sizeMismatch:
        return QStringLiteral("sizeMismatch");
    case DownloadFailure::shaMismatch:
        return QStringLiteral("shaMismatch");
    }
    return QString();
}

DownloadResult DownloadResult::ofFile(QString file)
{
    DownloadResult result;
    result.file = std::move(file);
    return result;
}

// The update service reads failure without a check once ok() is false, so a result without a file
// must carry one.
DownloadResult DownloadResult::failed(DownloadFailure failure, QString detail)
{
    DownloadResult result;
    result.failure = failure;
    result.detail = std::move(detail);
    return result;
}

void BinaryDownloader::download(const AppPlatformArtifact &artifact, const QString &folder,
                                Progress onProgress, std::function<void()> onVerifying,
                                const AppVersion &version, QObject *context, Done done) const
{
    QPointer<QObject> receiver(context);
    // The job has no parent: it lives until its own finish(), and the context's end reaches it
    // through the connection below.
    auto *job =
        new BinaryDownloadJob(artifact, folder, version, std::move(onProgress), std::move(onVerifying),
                              [receiver, done = std::move(done)](const DownloadResult &result) {
                                  if (receiver && done)
                                      done(result);
                              });
    // Nobody left to tell: the job ends with its context.
    QObject::connect(context, &QObject::destroyed, job, [job] { job->abandon(); });
    job->start();
}

} // namespace kestrevan::app_update
