#pragma once

#include "core/services/coach_install/zip_extract.h"
#include "core/utils/download_deadlines.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

namespace kestrevan {

class Stopwatch;
class Timer;

// A download answered with something other than the file: the message names what, and the URL
// is the one asked for.
class DownloadHttpException : public std::runtime_error {
public:
    DownloadHttpException(const QString &message, QUrl url);
    QString message() const { return QString::fromStdString(what()); }
    QUrl url() const { return m_url; }

private:
    QUrl m_url;
};

// How a download ended: the bytes in the finished file, or the error (rethrow it to tell kinds
// apart: DownloadHttpException, DownloadTimeoutException, DownloadStreamException,
// DownloadWriteException).
using DownloadResult = BodyWriteResult;

// One archive downloaded into a file under one overall budget, optionally resuming a partial
// file left by an earlier attempt (Range guarded by the ETag kept in "<target>.etag"). The status
// and Content-Range of every answer are checked before a byte is appended, its length while and
// after it is written; a file that does not match what was announced is never reported complete.
// A body of unknown size is cut off at `maxUnsizedBytes`, like one longer than announced.
// A refused resume is followed by exactly one fresh attempt; nothing else is retried here.
//
// A job: emits `progress` after every body chunk and `finished` exactly once, then deletes itself.
// Everything runs on the event loop; timers on the project clock.
class ResumableDownload final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kBudget{1800};
    static constexpr std::chrono::seconds kHeaderWait{30};
    static constexpr std::chrono::seconds kDrain{5};
    // The extraction's own limit: an archive of unknown size may not be larger than what may be unpacked.
    static constexpr qint64 kMaxUnsizedBytes = ZipExtractLimits::kDefaultMaxBytes;

    struct Options {
        QString target;
        std::optional<qint64> expectedBytes;
        QUrl url; // https; plain http only to a loopback host
        bool resumePartial = true;
        // The network to use; empty: one of the job's own, closed when it ends.
        QNetworkAccessManager *network = nullptr;
        // Where a body whose size neither the caller nor the server gave is cut off.
        qint64 maxUnsizedBytes = kMaxUnsizedBytes;
    };

    explicit ResumableDownload(Options options, QObject *parent = nullptr);
    ~ResumableDownload() override;

    // Starts on the next turn of the event loop, so connect first.
    void start();

    // "<target>.etag": the ETag of the response that began the partial file.
    static QString etagFileFor(const QString &target);
    // Deletes the file when present; errors are ignored.
    static void deleteIfExists(const QString &path);
    // The first problem of a 206 answer to a Range from `offset`, or none. `contentRange`,
    // `contentLength` and `etag` are the answer's headers.
    static std::optional<QString> rangeProblem(qint64 offset, std::optional<qint64> expectedBytes,
                                               const std::optional<QString> &contentRange,
                                               std::optional<qint64> contentLength,
                                               const std::optional<QString> &etag,
                                               const std::optional<QString> &storedEtag);

signals:
    // `received` includes a resumed offset; `total` is 0 when undetermined.
    void progress(qint64 received, qint64 total);
    void finished(const kestrevan::DownloadResult &result);

private:
    void run();
    // One attempt; a resume the server does not take ends in refuseResume, which starts the
    // fresh one.
    void attempt(bool resume);
    void onHeaders();
    void onHeaderTimeout();
    void beginBody(qint64 announced);
    void onBodyDone(const BodyWriteResult &result);
    void refuseResume(bool drain);
    void fail(std::exception_ptr error);
    void finish(DownloadResult result);
    std::chrono::microseconds remaining() const;
    QNetworkReply *takeReply();

    Options m_options;
    QNetworkAccessManager *m_network = nullptr;
    std::unique_ptr<Stopwatch> m_budget;
    bool m_resumeRefused = false; // the fresh attempt is running
    bool m_finished = false;
    // The attempt in flight.
    QPointer<QNetworkReply> m_reply;
    Timer *m_headerTimer = nullptr;
    qint64 m_offset = 0;
    std::optional<QString> m_storedEtag;
    qint64 m_received = 0;
    qint64 m_announced = 0;
    qint64 m_limit = 0; // the most the body may bring: the announced total, else the cap
    bool m_tooManyBytes = false;
    std::unique_ptr<QFile> m_file;
};

// Downloads `url` into `target` (see ResumableDownload). `onProgress` (received, total) follows
// every chunk; `done` gets the result once, on `context`'s thread, unless `context` went first.
// The job is returned so views can bind to its progress signal.
QPointer<ResumableDownload> downloadToFile(const QString &target, std::optional<qint64> expectedBytes,
                                           std::function<void(qint64 received, qint64 total)> onProgress,
                                           const QUrl &url, bool resumePartial, QObject *context,
                                           std::function<void(const DownloadResult &result)> done,
                                           QNetworkAccessManager *network = nullptr);

// Where code may be downloaded from: https, or plain http to a loopback host (for tests).
bool isAllowedDownloadUrl(const QUrl &url);

// Whether the file system holding `path` (or its nearest existing parent) has at least `bytes`
// available. Yields true when that cannot be told, so an unusual mount never blocks a download.
bool hasEnoughFreeSpace(const QString &path, qint64 bytes);

} // namespace kestrevan
