#include "core/services/coach_install/file_digest.h"

#include "core/utils/future_result.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <openssl/evp.h>

namespace kestrevan {

namespace {

constexpr qsizetype kReadBytes = 1024 * 1024;

} // namespace

struct Sha256::Context {
    EVP_MD_CTX *ctx = nullptr;
};

Sha256::Sha256() : d(std::make_unique<Context>())
{
    d->ctx = EVP_MD_CTX_new();
    if (!d->ctx || EVP_DigestInit_ex(d->ctx, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(d->ctx); // the destructor does not run for a constructor that throws
        throw FileDigestException(QStringLiteral("SHA-256 is not available"));
    }
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(d->ctx);
}

void Sha256::add(const char *data, qsizetype size)
{
    if (size > 0 && EVP_DigestUpdate(d->ctx, data, size_t(size)) != 1)
        throw FileDigestException(QStringLiteral("SHA-256 update failed"));
}

QByteArray Sha256::hexDigest()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(d->ctx, digest, &length) != 1)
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
    QByteArray buffer(kReadBytes, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0)
            throw FileDigestException(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        if (n == 0)
            break;
        hash.add(buffer.constData(), n);
    }
    return hash.hexDigest();
}

void sha256FileHexInBackground(const QString &path, QObject *context,
                               std::function<void(const FileDigest &)> done)
{
    onFutureResult(QtConcurrent::run([path] {
                       try {
                           return FileDigest{QString::fromLatin1(sha256FileHex(path)), {}};
                       } catch (const std::exception &error) {
                           return FileDigest{{}, QString::fromUtf8(error.what())};
                       }
                   }),
                   context, std::move(done));
}

} // namespace kestrevan
