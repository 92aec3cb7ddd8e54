#pragma once

#include "core/network/http_client.h"
#include "core/network/network_sinks.h"
#include "core/network/static_data/static_data_disk_cache.h"
#include "core/network/static_data/static_data_lru.h"
#include "core/network/static_data/static_data_pointer.h"
#include "core/network/static_data/static_data_result.h"

#include <QDateTime>
#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

// True for URLs the shared-data client may fetch: https with a host, or plain http to a loopback
// host (tests). Anything else (file:, qrc:, plain http elsewhere) is refused.
bool isFetchableStaticDataUrl(const QUrl &url);

// The fetching layer under the shared-data queries: the index document, kept in memory for a
// short time, and dataset files, kept in a memory LRU and on disk (the disk cache it is given,
// the store's feature cache in the application, under "static_data:" + the caller's cache key). Stale copies are revalidated by ETag; lifetimes
// come from Cache-Control; one request per URL is in flight at once and its callers share it.
// It has an HTTP client of its own with request timing only: no identity headers, no key, no
// retries. Expiries are wall-clock times on the project clock, since disk copies outlive the run.
//
// Every failure is a StaticDataException. Lives on the UI thread; large JSON texts are decoded and
// encoded on workers.
class StaticDataClient final : public QObject {
    Q_OBJECT

public:
    // Turns the decoded index document into its parsed form; throws when it does not fit.
    using IndexParser = std::function<StaticDataPointer(const QJsonValue &document)>;

    static constexpr std::chrono::seconds kIndexLifetime{300};
    static constexpr std::chrono::seconds kDefaultLifetime{3600};
    static constexpr qsizetype kMemoryCapacity = 256;
    static constexpr std::chrono::seconds kConnectTimeout{10};
    static constexpr std::chrono::seconds kReceiveTimeout{20};
    // Bounds each fetch as a whole: a server that trickles its answer cannot hold the waiters.
    static constexpr std::chrono::seconds kDeadline{60};
    static constexpr char kDiskKeyPrefix[] = "static_data:";

    // `disk` must outlive the client; requests are timed into `sinks.perf`.
    StaticDataClient(QString indexUrl, IndexParser indexParser, const StaticDataDiskCache &disk,
                     const NetworkSinks &sinks, QObject *parent = nullptr);
    ~StaticDataClient() override;

    QString indexUrl() const { return m_indexUrl; }

    // The parsed index, from memory while fresh; else one shared refresh.
    void pointer(QObject *context, StaticDataCallback<StaticDataPointer> done);
    // The decoded document at `url`, or nothing when the server answers 404.
    void getJson(const QString &url, const QString &cacheKey, QObject *context,
                 StaticDataCallback<std::optional<QJsonValue>> done);

    // Whether the memory LRU holds `url` (for tests and diagnostics).
    bool isInMemory(const QString &url) const { return m_memory.contains(url); }
    // Replaces the response size cap (the HTTP client's default), so tests need no large bodies.
    void setMaxResponseBytesForTesting(qint64 bytes) { m_http.options().maxResponseBytes = bytes; }

private:
    struct Entry {
        QString url;
        QJsonValue body;
        std::optional<QString> etag;
        QDateTime expiresAt; // UTC
        qsizetype sizeHint = 0;
    };
    // A fetch gives a new entry (200), the prior entry extended (304), nothing (404) or an error.
    struct Fetched {
        std::optional<Entry> entry;
        bool revalidated = false;
        std::optional<StaticDataException> error;
    };
    template <typename T> struct Pending {
        QList<static_data_detail::Waiter<T>> waiters;
        void complete(const StaticDataResult<T> &result) const
        {
            for (const auto &waiter : waiters)
                waiter.deliver(result);
        }
    };
    using JsonResult = StaticDataResult<std::optional<QJsonValue>>;

    void load(const QString &url, const QString &cacheKey, std::optional<Entry> prior);
    void fetchAndStore(const QString &url, const QString &cacheKey, std::optional<Entry> prior);
    void finishLoad(const QString &url, const JsonResult &result);
    void fetch(const QString &url, std::chrono::seconds fallback, std::optional<Entry> prior,
               std::function<void(Fetched)> done);
    void refreshIndex();
    void finishRefresh(const StaticDataResult<StaticDataPointer> &result);
    void decodeDiskRecord(const QString &text, std::function<void(std::optional<Entry>)> done);
    void remember(const Entry &entry);

    static bool isFresh(const Entry &entry);
    static QDateTime expiryAfter(std::chrono::seconds lifetime);

    QString m_indexUrl;
    IndexParser m_indexParser;
    HttpClient m_http;
    const StaticDataDiskCache &m_disk;
    StaticDataLru<Entry> m_memory{kMemoryCapacity};
    QHash<QString, std::shared_ptr<Pending<std::optional<QJsonValue>>>> m_inFlight;
    std::optional<Entry> m_indexEntry;
    std::optional<StaticDataPointer> m_parsedIndex;
    std::shared_ptr<Pending<StaticDataPointer>> m_indexRefresh;
    QList<QPointer<HttpCall>> m_calls; // requests in flight, cancelled with the client
};

} // namespace kestrevan
