#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

class QObject;

namespace kestrevan {

// Reading or hashing a file failed.
class FileDigestException : public std::runtime_error {
public:
    explicit FileDigestException(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// SHA-256 fed in pieces, through OpenSSL's EVP interface (it uses the CPU's SHA instructions).
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void add(const char *data, qsizetype size);
    void add(const QByteArray &data) { add(data.constData(), data.size()); }
    // 64 lowercase hex digits. Ends the digest: add nothing after it.
    QByteArray hexDigest();

    static QByteArray hex(const QByteArray &data);

private:
    struct Context;
    std::unique_ptr<Context> d;
};

// The SHA-256 of the file at `path` as 64 lowercase hex digits, read in fixed pieces so memory
// stays flat whatever the size. Throws FileDigestException when the file cannot be read.
QByteArray sha256FileHex(const QString &path);

// The file's digest, or why it could not be read.
struct FileDigest {
    QString hex;
    QString error;
};
// Hashes the file on a worker thread; `done` runs on `context`'s thread, unless it is gone by then.
void sha256FileHexInBackground(const QString &path, QObject *context,
                               std::function<void(const FileDigest &)> done);

// Hashes a file while something else appends to it, on a thread of its own, so the digest is
// ready soon after the last byte lands instead of needing a second pass. It reads the bytes back
// from the file (the page cache), a batch at a time, behind the writer: holding the writer's own
// buffers instead costs the writer more than the reads do. Destroying it stops the thread and
// drops a result not yet delivered.
class GrowingFileDigest {
public:
    explicit GrowingFileDigest(const QString &path);
    ~GrowingFileDigest();
    GrowingFileDigest(const GrowingFileDigest &) = delete;
    GrowingFileDigest &operator=(const GrowingFileDigest &) = delete;

    // The first `length` bytes of the file are written.
    void grewTo(qint64 length);
    // Once the writer has closed the file: hashes what is left up to its end, then `done` runs on
    // `context`'s thread. `context` must outlive this object. Call once.
    void finish(QObject *context, std::function<void(const FileDigest &)> done);

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace kestrevan
