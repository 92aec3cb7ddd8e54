#pragma once

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class HttpClient;

// Pictures from web addresses (avatars): fetched through the project's HTTP client over https
// (plain http only from loopback hosts, for tests; every redirect hop too, and no hop from https
// down to http nor from elsewhere onto loopback or private addresses), decoded on a worker at the
// size the view asks for when the header declares at most kMaxPixels, kept in a bounded memory
// cache and, as the bytes that came over the network, in a disk cache under the caches folder.
//
// Loads of the same picture at the same size share one request. Every load ends with exactly one
// callback on the UI thread, through its context object: the picture, or a null image when the
// address is refused, the transfer fails or takes too long, the answer is not 2xx, the body is
// too large, the picture has too many pixels, or it does not decode.
class NetworkImageLoader final : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kMemoryBytes = 50LL * 1024 * 1024;
    static constexpr int kMemoryEntries = 100;
    static constexpr qint64 kMaxDownloadBytes = 10LL * 1024 * 1024;
    static constexpr std::chrono::seconds kTimeout{30};
    static constexpr int kDiskMaxAgeDays = 30;
    static constexpr int kDiskMaxFiles = 200;
    static constexpr int kMaxRedirects = 5;
    // A picture declaring more pixels than this (4096 x 4096) is refused before it is decoded.
    static constexpr qint64 kMaxPixels = 4096LL * 4096;

    using Done = std::function<void(const QImage &image)>;

    // Keeps the raw pictures in `diskCacheDirectory`. The composition root makes the process's one.
    explicit NetworkImageLoader(QString diskCacheDirectory, QObject *parent = nullptr);
    ~NetworkImageLoader() override;

    // The installed loader, for the avatars deep inside views the root never sees.
    static NetworkImageLoader &instance();
    // The folder of the raw pictures under a caches folder.
    static QString diskCacheDirectoryIn(const QString &cachesDirectory);

    // https with a host; or http to a loopback host (localhost, 127.0.0.0/8, ::1).
    static bool isAllowedUrl(const QUrl &url);
    // The rule every redirect hop is put to, from the address just asked to the one it points at:
    // `to` passes isAllowedUrl, https never leads to http, and only a loopback host may lead to a
    // loopback or private address.
    static bool isAllowedRedirect(const QUrl &from, const QUrl &to);

    // The decoded picture if the memory cache holds it.
    std::optional<QImage> cached(const QUrl &url, QSize decodeSize);
    // Starts (or joins) a load; `done` runs later on the UI thread unless `context` is gone.
    void load(const QUrl &url, QSize decodeSize, QObject *context, Done done);

    // Puts a decoded picture in the memory cache (gallery captures use it).
    void prime(const QUrl &url, QSize decodeSize, const QImage &image);
    void clearMemoryCache();
    int memoryEntryCount() const { return static_cast<int>(m_order.size()); }
    qint64 memoryBytes() const { return m_bytes; }
    // Loads under way.
    int pendingCount() const { return static_cast<int>(m_pending.size()); }

    // Where the raw pictures are kept.
    QString diskCacheDirectory() const { return m_diskCacheDirectory; }
    QString diskCacheFile(const QUrl &url) const;

private:
    struct Waiter {
        QPointer<QObject> context;
        Done done;
    };
    struct Pending {
        QUrl url;
        QSize size;
        QList<Waiter> waiters;
    };

    static QString keyFor(const QUrl &url, QSize size);
    void insert(const QString &key, const QImage &image);
    void fetch(const QString &key);
    void decodeDownload(const QString &key, QByteArray bytes);
    void finish(const QString &key, const QImage &image);

    QString m_diskCacheDirectory;
    std::unique_ptr<HttpClient> m_http;
    QHash<QString, Pending> m_pending;
    QHash<QString, QImage> m_memory;
    QList<QString> m_order; // least recently used first
    qint64 m_bytes = 0;
};

} // namespace kestrevan
