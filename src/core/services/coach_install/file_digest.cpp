/*
 * Computes SHA-256 digests of memory, of finished files and of files still being written. Sha256
 * wraps an OpenSSL context whose functions are looked up at run time, and the file functions feed
 * it in pieces. GrowingFileDigest runs a worker thread that follows the length announced by
 * grewTo, reads to the end of the file after finish, and posts the result to the context's event
 * loop. Failures are thrown as FileDigestException inside and reach the background callers as
 * FileDigest::error.
 */
#include "core/services/coach_install/file_digest.h"

#include "core/utils/future_result.h"
#include "core/utils/system_library.h"
#include "system_libraries.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <openssl/evp.h>

namespace kestrevan {

namespace {

// Both the read buffer's size and the amount a growing file must be ahead before its hash thread
// reads again: 1 MiB.
constexpr qsizetype kReadBytes = 1024 * 1024;

// OpenSSL's digest functions, from libcrypto opened with the first hash (a coach install).
struct Evp {
    // Taking the types from OpenSSL's own declarations lets the compiler check each call, although
    // the addresses are found only at run time.
    decltype(&EVP_MD_CTX_new) ctxNew = nullptr;
    decltype(&EVP_MD_CTX_free) ctxFree = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&EVP_DigestInit_ex) init = nullptr;
    decltype(&EVP_DigestUpdate) update = nullptr;
    decltype(&EVP_DigestFinal_ex) final = nullptr;
    QString error;

    bool loaded() const { return ctxNew && ctxFree && sha256 && init && update && final; }
};

const Evp &evp()
{
    // A function-local static is initialised once even when several threads hash first. A failed
    // lookup is kept too, so later Sha256 constructors throw with the same error and do not try
    // again.
    static const Evp functions = [] {
        static SystemLibrary crypto(KESTREVAN_LIBCRYPTO_SONAME);
        Evp f;
        f.ctxNew = crypto.find<decltype(f.ctxNew)>("EVP_MD_CTX_new");
        f.ctxFree = crypto.find<decltype(f.ctxFree)>("EVP_MD_CTX_free");
        f.sha256 = crypto.find<decltype(f.sha256)>("EVP_sha256");
        f.init = crypto.find<decltype(f.init)>("EVP_DigestInit_ex");
        f.update = crypto.find<decltype(f.update)>("EVP_DigestUpdate");
        f.final = crypto.find<decltype(f.final)>("EVP_DigestFinal_ex");
        if (!f.loaded())
            f.error = crypto.errorString();
        return f;
    }();
    return functions;
}

} // namespace

struct Sha256::Context {
    EVP_MD_CTX *ctx = nullptr;
};

Sha256::Sha256() : d(std::make_unique<Context>())
{
    const Evp &f = evp();
    if (!f.loaded())
        throw FileDigestException(QStringLiteral("SHA-256 is not available: ") + f.error);
    d->ctx = f.ctxNew();
    // EVP calls return 1 on success. When the context itself could not be made, the ctxFree below
    // gets null, which OpenSSL ignores.
    if (!d->ctx || f.init(d->ctx, f.sha256(), nullptr) != 1) {
        f.ctxFree(d->ctx); // the destructor does not run for a constructor that throws
        throw FileDigestException(QStringLiteral("SHA-256 is not available"));
    }
}

Sha256::~Sha256()
{
    // Set only once the functions loaded.
    if (d->ctx)
        evp().ctxFree(d->ctx);
}

void Sha256::add(const char *data, qsizetype size)
{
    // An empty piece is skipped, so adding nothing leaves the digest unchanged.
    if (size > 0 && evp().update(d->ctx, data, size_t(size)) != 1)
        throw FileDigestException(QStringLiteral("SHA-256 update failed"));
}

QByteArray Sha256::hexDigest()
{
    // The buffer has room for OpenSSL's largest digest; `length` comes back as 32 for SHA-256,
    // which toHex turns into 64 characters.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (evp().final(d->ctx, digest, &length) != 1)
        throw FileDigestException(QStringLiteral("SHA-256 final step failed"));
    return QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex();
}

QByteArray Sha256::hex(const QByteArray &data)
{
    Sha256 hash;
    hash.add(data);
    return hash.hexDigest();
}

QByteArray sha256FileHex(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileDigestException(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    Sha256 hash;
    // Left uninitialised because only the n bytes just read are hashed.
    QByteArray buffer(kReadBytes, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0)
            throw FileDigestException(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        // Zero is the end of the file, so an empty file gives the digest of no bytes and not an
        // error.
        if (n == 0)
            break;
        hash.add(buffer.constData(), n);
    }
    return hash.hexDigest();
}

void sha256FileHexInBackground(const QString &path, QObject *context,
                               std::function<void(const FileDigest &)> done)
{
    // The path is copied into the task, which may outlive the caller's string. Exceptions become
    // the error text on the worker, so `done` gets either a digest or a reason.
    onFutureResult(QtConcurrent::run([path] {
                       try {
                           return FileDigest{QString::fromLatin1(sha256FileHex(path)), {}};
                       } catch (const std::exception &error) {
                           return FileDigest{{}, QString::fromUtf8(error.what())};
                       }
                   }),
                   context, std::move(done));
}

// Shared by the owner and the worker. The mutex guards written, finishing, stopping, context and
// done; path is set before the thread starts and not changed after it.
struct GrowingFileDigest::State {
    QString path;
    std::mutex mutex;
    std::condition_variable wake;
    qint64 written = 0; // what the writer says is in the file
    bool finishing = false;
    bool stopping = false;
    QObject *context = nullptr;
    std::function<void(const FileDigest &)> done;
    // Read and cleared on the context's thread only: a result posted just before the owner went.
    std::shared_ptr<bool> ownerAlive = std::make_shared<bool>(true);
    std::thread worker;

    void run();
    FileDigest hashAlong();
};

// Alternates between waiting under the lock and reading without it, so disk reads do not hold up
// grewTo. With 2.5 MiB announced and full reads, it hashes two pieces of 1 MiB and then sleeps, as
// only 0.5 MiB is ahead. finish wakes it, it reads the remaining 0.5 MiB, and the next read
// returns 0 and ends the loop.
FileDigest GrowingFileDigest::State::hashAlong()
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileDigestException(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    Sha256 hash;
    QByteArray buffer(kReadBytes, Qt::Uninitialized);
    qint64 position = 0;
    for (;;) {
        bool last = false;
        qint64 want = 0;
        {
            std::unique_lock lock(mutex);
            // Whole batches while the writer goes on: reading right at its heels slows it down.
            wake.wait(lock, [&] { return stopping || finishing || written - position >= kReadBytes; });
            // The empty digest returned here goes nowhere, because run sees `stopping` as well and
            // posts nothing.
            if (stopping)
                return {};
            // Copied under the lock, so this round's read and its end-of-file test agree even if
            // finish is called in between.
            last = finishing;
            // Before the finish, a read stays within the announced length; after it, `written` no
            // longer matters and the file's own end decides.
            want = last ? qint64(kReadBytes) : std::min<qint64>(written - position, kReadBytes);
        }
        const qint64 n = file.read(buffer.data(), want);
        if (n < 0)
            throw FileDigestException(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        if (n == 0) {
            if (last)
                break;
            // Before the finish, an empty read means the file holds fewer bytes than grewTo
            // announced.
            throw FileDigestException(QStringLiteral("cannot read %1: shorter than written").arg(path));
        }
        hash.add(buffer.constData(), n);
        // Moves by the bytes really read, so a short read is made up in the next round.
        position += n;
    }
    return FileDigest{QString::fromLatin1(hash.hexDigest()), {}};
}

// Turns a failure into the error text, then delivers once through the context's event loop. A
// destructor that comes first wins over a finish: nothing is posted.
void GrowingFileDigest::State::run()
{
    FileDigest digest;
    try {
        digest = hashAlong();
    } catch (const std::exception &error) {
        digest.error = QString::fromUtf8(error.what());
    }
    std::unique_lock lock(mutex);
    // An early error still waits for the finish, which says where the result goes.
    wake.wait(lock, [&] { return stopping || finishing; });
    if (stopping)
        return;
    // The owner joins this thread before `context` can go, so posting to it is safe here.
    QMetaObject::invokeMethod(
        context,
        [alive = ownerAlive, done = std::move(done), digest] {
            // The lambda holds its own reference to the flag, since State may already be destroyed
            // when the posted call runs.
            if (*alive)
                done(digest);
        },
        Qt::QueuedConnection);
}

GrowingFileDigest::GrowingFileDigest(const QString &path) : d(std::make_unique<State>())
{
    // Must come before the thread is started, because the worker reads the path without the lock.
    d->path = path;
    d->worker = std::thread([state = d.get()] { state->run(); });
}

GrowingFileDigest::~GrowingFileDigest()
{
    *d->ownerAlive = false;
    {
        std::lock_guard lock(d->mutex);
        // Set under the mutex so that the worker cannot test the old value and then fall asleep
        // just after the notify.
        d->stopping = true;
    }
    d->wake.notify_one();
    // Waits for the read or hash step in progress to end; State must not be freed while the worker
    // still uses it.
    d->worker.join();
}

void GrowingFileDigest::grewTo(qint64 length)
{
    {
        std::lock_guard lock(d->mutex);
        // The length only grows: a repeated or smaller one is ignored, so `written - position`
        // cannot shrink through a late call.
        if (length <= d->written)
            return;
        d->written = length;
    }
    d->wake.notify_one();
}

void GrowingFileDigest::finish(QObject *context, std::function<void(const FileDigest &)> done)
{
    {
        std::lock_guard lock(d->mutex);
        // Context and callback are stored under the same lock as `finishing`, so the worker finds
        // both in place once it sees the flag. If hashing failed earlier, this is what releases
        // the error.
        d->context = context;
        d->done = std::move(done);
        d->finishing = true;
    }
    d->wake.notify_one();
}

} // namespace kestrevan
