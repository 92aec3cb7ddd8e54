/*
 * Loads pictures by address and decode size, trying memory, then disk, then the network. A load
 * that misses memory is entered in a pending map, which later requests for the same key join and
 * which the fetch and decode steps read their address and size from; finishing removes the entry
 * and answers all its waiters. File access and decoding of loaded pictures run on workers that get
 * plain values and never touch the loader's maps. Failures arrive as a null image.
 */
#include "presentation/widgets/custom/network_image_loader.h"

#include "core/di/process_instance.h"
#include "core/network/http_client.h"
#include "core/network/loopback_host.h"
#include "core/utils/clock.h"
#include "core/utils/future_result.h"
#include "core/utils/timer.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

namespace kestrevan {

namespace {

// A download read as a picture; `refused` when its header declares more than kMaxPixels (or no
// size at all), in which case nothing was decoded.
struct Decoded {
    QImage image;
    bool refused = false;
};

Decoded decode(const QByteArray &bytes, QSize size)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // The header first: a few hundred bytes can declare a picture whose decode holds a worker for
    // seconds.
    const QSize declared = reader.size();
    // Widened before multiplying, since 65536 by 65536 would overflow an int and could slip under
    // the limit.
    if (!declared.isValid() || qint64(declared.width()) * declared.height() > NetworkImageLoader::kMaxPixels)
        return {{}, true};
    // Scales to exactly this size, without keeping proportions; an empty or invalid size decodes
    // at full size.
    if (size.isValid() && !size.isEmpty())
        reader.setScaledSize(size);
    return {reader.read(), false};
}

// Worker: the picture from the disk cache, if a fresh copy is there and decodes.
QImage readFromDisk(const QString &file, QSize size, const QDateTime &now)
{
    const QFileInfo info(file);
    if (!info.isFile())
        return {};
    // daysTo counts midnights passed, not spans of 24 hours, so a copy stored late in the evening
    // is a day old soon after.
    if (info.lastModified().daysTo(now) >= NetworkImageLoader::kDiskMaxAgeDays)
        return {};
    QFile in(file);
    // The size is checked before reading, so an oversized file is never pulled into memory.
    if (!in.open(QIODevice::ReadOnly) || in.size() > NetworkImageLoader::kMaxDownloadBytes)
        return {};
    const Decoded decoded = decode(in.readAll(), size);
    in.close();
    if (decoded.refused)
        QFile::remove(file); // kept before the limit held
    return decoded.image;
}

// Worker: keeps the newest pictures, drops the rest and anything too old.
void pruneDisk(const QString &directory, const QDateTime &now)
{
    const QFileInfoList files =
        QDir(directory).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Time); // newest first
    // The list is sorted newest first, so the index is the file's rank by age and the count limit
    // drops the oldest.
    for (int i = 0; i < files.size(); ++i) {
        const QFileInfo &f = files[i];
        if (i >= NetworkImageLoader::kDiskMaxFiles || f.lastModified().daysTo(now) >= NetworkImageLoader::kDiskMaxAgeDays)
            QFile::remove(f.absoluteFilePath());
    }
}

// Worker: decodes a download and, when it is a picture, keeps its bytes on disk.
QImage decodeAndStore(const QByteArray &bytes, QSize size, const QString &file, const QDateTime &now)
{
    // Decoding comes first, so bytes that are not a picture never reach the disk. The download is
    // stored as received, not scaled, because one file serves every decode size of an address. A
    // failed write still returns the picture.
    Decoded decoded = decode(bytes, size);
    if (decoded.refused)
        QFile::remove(file); // an older copy of the same address
    if (decoded.image.isNull())
        return {};
    QImage image = std::move(decoded.image);
    const QString directory = QFileInfo(file).absolutePath();
    if (QDir().mkpath(directory)) {
        // Writes to a temporary file that replaces the old one on commit, so a worker reading the
        // same name never meets a half-written picture.
        QSaveFile out(file);
        if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size())
            out.commit();
        else
            out.cancelWriting();
        pruneDisk(directory, now);
    }
    return image;
}

} // namespace

NetworkImageLoader &NetworkImageLoader::instance()
{
    return ProcessInstance<NetworkImageLoader>::get();
}

NetworkImageLoader::NetworkImageLoader(QString diskCacheDirectory, QObject *parent)
    : QObject(parent), m_diskCacheDirectory(std::move(diskCacheDirectory))
{
    BaseOptions options;
    options.connectTimeout = kTimeout;
    options.sendTimeout = kTimeout;
    options.receiveTimeout = kTimeout;
    options.redirects.maxHops = kMaxRedirects;
    options.redirects.allowHop = &NetworkImageLoader::isAllowedRedirect;
    m_http = std::make_unique<HttpClient>(std::move(options));
}

NetworkImageLoader::~NetworkImageLoader() = default;

// https is accepted for any host, plain http only for loopback. Addresses without a host, such as
// local file paths, are refused.
bool NetworkImageLoader::isAllowedUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && hostScope(url.host()) == HostScope::Loopback;
}

// Checked for redirect hops; load checks only the first address. A hop must pass the same rule as
// a first address and may not drop from https to http, which would otherwise be open towards
// loopback.
bool NetworkImageLoader::isAllowedRedirect(const QUrl &from, const QUrl &to)
{
    if (!isAllowedUrl(to))
        return false;
    if (from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
        to.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return false;
    // A picture host must not steer us onto this machine or its networks (the coach API listens
    // on loopback); only a loopback server (tests) may point there.
    return hostScope(to.host()) == HostScope::Public || hostScope(from.host()) == HostScope::Loopback;
}

// The size is part of the key because memory holds decoded pictures: the same address at 64x64 and
// 128x128 makes two entries, though both share one disk file.
QString NetworkImageLoader::keyFor(const QUrl &url, QSize size)
{
    return QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height()).arg(url.toString(QUrl::FullyEncoded));
}

QString NetworkImageLoader::diskCacheDirectoryIn(const QString &cachesDirectory)
{
    return QDir(cachesDirectory).filePath(QStringLiteral("network_images"));
}

// Hashing turns an address of any length and characters into a fixed-length name that file systems
// accept.
QString NetworkImageLoader::diskCacheFile(const QUrl &url) const
{
    const QByteArray digest = QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha256).toHex();
    return QDir(diskCacheDirectory()).filePath(QString::fromLatin1(digest) + QStringLiteral(".img"));
}

std::optional<QImage> NetworkImageLoader::cached(const QUrl &url, QSize decodeSize)
{
    const QString key = keyFor(url, decodeSize);
    const auto it = m_memory.constFind(key);
    if (it == m_memory.constEnd())
        return std::nullopt;
    // A hit moves the key to the newest end, so eviction takes the picture unused for longest.
    m_order.removeOne(key);
    m_order.append(key);
    return *it;
}

void NetworkImageLoader::prime(const QUrl &url, QSize decodeSize, const QImage &image)
{
    if (!image.isNull())
        insert(keyFor(url, decodeSize), image);
}

// Loads under way are not cancelled; they fill the cache again when they finish.
void NetworkImageLoader::clearMemoryCache()
{
    m_memory.clear();
    m_order.clear();
    m_bytes = 0;
}

// Keeps three members in step: `m_order` lists each key of `m_memory` once, oldest first, and
// `m_bytes` is the sum of their sizes.
void NetworkImageLoader::insert(const QString &key, const QImage &image)
{
    // A replaced picture is taken out of the sum and the order first, or it would be counted and
    // listed twice.
    if (const auto it = m_memory.constFind(key); it != m_memory.constEnd()) {
        m_bytes -= it->sizeInBytes();
        m_order.removeOne(key);
    }
    m_memory.insert(key, image);
    m_order.append(key);
    m_bytes += image.sizeInBytes();
    // The newest picture always stays, even alone over the byte bound.
    while (m_order.size() > 1 && (m_order.size() > kMemoryEntries || m_bytes > kMemoryBytes)) {
        const QString oldest = m_order.takeFirst();
        m_bytes -= m_memory.take(oldest).sizeInBytes();
    }
}

void NetworkImageLoader::load(const QUrl &url, QSize decodeSize, QObject *context, Done done)
{
    QObject *target = context ? context : this;
    // Queued, so `done` does not run inside load even on a memory hit, and callers see the same
    // order either way. Qt drops the call if the target is destroyed first.
    const auto deliver = [target](Done callback, QImage image) {
        QMetaObject::invokeMethod(
            target, [callback = std::move(callback), image = std::move(image)] { callback(image); },
            Qt::QueuedConnection);
    };
    if (!done)
        done = [](const QImage &) {};
    if (!isAllowedUrl(url)) {
        deliver(std::move(done), QImage());
        return;
    }
    const QString key = keyFor(url, decodeSize);
    if (const std::optional<QImage> hit = cached(url, decodeSize)) {
        deliver(std::move(done), *hit);
        return;
    }
    // Joins a load already running for this address and size instead of starting another.
    if (auto it = m_pending.find(key); it != m_pending.end()) {
        it->waiters.append({target, std::move(done)});
        return;
    }
    // Entered before the worker starts, because the later steps look up the address and size here.
    m_pending.insert(key, Pending{url, decodeSize, {{target, std::move(done)}}});

    // File name and time are worked out here and passed by value, so the worker needs nothing from
    // the loader.
    QFuture<QImage> fromDisk =
        QtConcurrent::run(readFromDisk, diskCacheFile(url), decodeSize, Clock::instance().wallNow());
    onFutureResult(fromDisk, this, [this, key](const QImage &image) {
        if (!image.isNull())
            finish(key, image);
        else
            fetch(key);
    });
}

void NetworkImageLoader::fetch(const QString &key)
{
    // Without an entry there is nobody left to answer.
    const auto it = m_pending.constFind(key);
    if (it == m_pending.constEnd())
        return;
    PerRequestOptions perRequest;
    perRequest.responseType = ResponseType::Bytes;
    perRequest.maxResponseBytes = kMaxDownloadBytes;
    // The client's time-outs catch a transfer that stalls; the deadline bounds a slow one as a whole.
    perRequest.deadline = kTimeout;
    HttpCall *call = m_http->fetch(m_http->compose("GET", it->url.toString(QUrl::FullyEncoded), {}, perRequest));
    HttpClient::deliver(call, this, [this, key](const HttpResult &result) {
        if (result.isOk())
            decodeDownload(key, result.response().rawBody);
        else
            finish(key, QImage());
    });
}

void NetworkImageLoader::decodeDownload(const QString &key, QByteArray bytes)
{
    const auto it = m_pending.constFind(key);
    if (it == m_pending.constEnd())
        return;
    QFuture<QImage> decoded = QtConcurrent::run(decodeAndStore, std::move(bytes), it->size,
                                                diskCacheFile(it->url), Clock::instance().wallNow());
    onFutureResult(decoded, this, [this, key](const QImage &image) { finish(key, image); });
}

void NetworkImageLoader::finish(const QString &key, const QImage &image)
{
    // The entry leaves the map before callbacks run, so a callback may call load for the same key
    // without joining a finished load or changing the list being walked.
    const Pending pending = m_pending.take(key);
    // Failures are not remembered, so the next load tries again. The picture is cached before the
    // waiters run, so they can already find it there.
    if (!image.isNull())
        insert(key, image);
    for (const Waiter &waiter : pending.waiters) {
        if (waiter.context && waiter.done)
            waiter.done(image);
    }
}

} // namespace kestrevan
