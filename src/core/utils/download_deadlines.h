#pragma once

#include <QNetworkReply>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

class QFile;
class QObject;

namespace kestrevan {

// A download ran past its overall deadline or stalled. A time-out of its own kind, not one of the
// data-layer exceptions: callers tell it apart from other failures by its type.
class DownloadTimeoutException : public std::runtime_error {
public:
    DownloadTimeoutException(const QString &message, std::chrono::microseconds duration);
    QString message() const { return QString::fromStdString(what()); }
    std::chrono::microseconds duration() const { return m_duration; }

private:
    std::chrono::microseconds m_duration;
};

// The response body failed while it streamed: a transport error, a body longer than its
// Content-Length, or the response object went away.
class DownloadStreamException : public std::runtime_error {
public:
    DownloadStreamException(const QString &message, QNetworkReply::NetworkError error);
    QString message() const { return QString::fromStdString(what()); }
    QNetworkReply::NetworkError error() const { return m_error; }

private:
    QNetworkReply::NetworkError m_error;
};

// Writing a chunk to the file failed. The operating system's error number comes with it when
// the system gave one, so a full disk (ENOSPC, EDQUOT) can be told from the rest.
class DownloadWriteException : public std::runtime_error {
public:
    explicit DownloadWriteException(const QString &message, std::optional<int> osErrorCode = std::nullopt);
    QString message() const { return QString::fromStdString(what()); }
    std::optional<int> osErrorCode() const { return m_osErrorCode; }

private:
    std::optional<int> m_osErrorCode;
};

// How a streamed body ended: the bytes written, or the error (rethrow it to tell kinds apart).
struct BodyWriteResult {
    std::optional<qint64> bytesWritten;
    std::exception_ptr error;

    bool ok() const { return !error; }
    // The error's message, for logs; empty on success.
    QString errorMessage() const;
};

inline constexpr std::chrono::seconds kDownloadStallLimit{60};
// Bytes the network layer may hold for a streamed body before it stops reading the socket.
inline constexpr qint64 kDownloadReadBufferBytes = 256 * 1024;
// Largest chunk written to the file in one go: the most the download itself holds.
inline constexpr qint64 kDownloadChunkBytes = 64 * 1024;

// Streams the body of `body` into `file` (open for writing or appending, positioned where writing
// starts) under an overall deadline of `remaining` and a stall limit of 60 s without data.
// `onChunk` gets each chunk's length before it is written; an exception it throws ends the
// download with that exception. Whatever the response holds is written in the turn it arrives in,
// a chunk at a time, so nothing stays in it between turns; its read buffer is bounded (once what
// it buffered before it came here is written), so it reads the socket again only after the writer
// emptied it. Memory stays flat whatever the size and however fast the peer, and a slow disk
// never counts as a stalled network.
//
// A body longer than the response's Content-Length (when the body is not content-encoded) is
// refused before the excess reaches the file.
//
// Chunks go straight to the file's descriptor, so a failed write ends it with the system's error
// number in its DownloadWriteException; the QFile's own position is not kept up to date.
//
// `done` runs exactly once, from the event loop, unless `context` is destroyed first. On a
// failure the reply is aborted; bytes already written stay in the file; the caller closes it.
// Timers run on the project clock.
void writeBodyWithDeadlines(QNetworkReply *body, std::function<void(qint64)> onChunk, QFile &file,
                            std::chrono::microseconds remaining, QObject *context,
                            std::function<void(const BodyWriteResult &)> done);

// Gets rid of a body that will not be used. With `drainFor` above zero the body is read and
// dropped until it ends, at most that long; otherwise (or on an error, or when the time runs out)
// the reply is aborted. Never fails. `done`, when given, runs once from the event loop unless
// `context` is destroyed first.
void discardBody(QNetworkReply *body, std::chrono::milliseconds drainFor = std::chrono::milliseconds{0},
                 QObject *context = nullptr, std::function<void()> done = {});

// A parsed Content-Range header: the part sent (inclusive) and the full length when known.
struct ContentRange {
    qint64 start = 0;
    qint64 end = 0;
    std::optional<qint64> total; // absent for "*"

    // "bytes 100-199/200". None for anything else, an end below the start, a total not above the
    // end, or a number too large for 64 bits.
    static std::optional<ContentRange> parse(const std::optional<QString> &header);

    friend bool operator==(const ContentRange &, const ContentRange &) = default;
};

// True when the ETag, leading white space removed, begins with "W/". If-Range takes strong ones only.
bool isWeakEtag(const QString &etag);

// The header `name` of a download's response as Latin-1 text, or none when absent.
std::optional<QString> responseHeaderText(QNetworkReply *reply, const QByteArray &name);
// The response's Content-Length when it is a valid count, else none.
std::optional<qint64> responseContentLength(QNetworkReply *reply);
// A status the network layer follows by itself: its target answers later.
bool isRedirectStatus(int status);
// Unhooks `reply` from `receiver` and lets it delete itself once it ends (at once when it has).
void releaseReply(QNetworkReply *reply, QObject *receiver);

} // namespace kestrevan
