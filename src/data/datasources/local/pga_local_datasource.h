#pragma once

#include "core/services/cache_store.h"
#include "data/models/pga_detailed/pga_details_codec.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace kestrevan {

class ErrorSink;
class StorageService;

// The last good analysis of each player and match, as JSON text.
class PGALocalDataSource {
public:
    using Read = std::function<void(std::optional<PGADetailsModel> record)>;
    // Null when the record is kept; otherwise a CacheException ("CACHE_WRITE_ERROR").
    using Written = std::function<void(const std::exception_ptr &error)>;

    virtual ~PGALocalDataSource() = default;

    // None when there is no entry or it cannot be read (reported; the entry stays until a fresh
    // record overwrites it). Never fails.
    virtual void getCachedPGADetails(const QString &matchId, const QString &steamId, QObject *context,
                                     Read done) = 0;
    // Failures are reported before `done` hears them.
    virtual void cachePGADetails(const QString &matchId, const PGADetailsModel &record, const QString &steamId,
                                 QObject *context, Written done) = 0;
};

// Entries "pga_details_" + Steam id + "_" + match id in the store's feature cache "pga_details",
// kept apart from the shared boxes: the 15 most recently written, at most 8 MiB of text, the
// oldest removed first. Texts are decoded and encoded on a worker; answers come on `context`'s
// thread on a later turn of the event loop, never once it is gone.
class PGALocalDataSourceImpl final : public PGALocalDataSource {
public:
    static inline const QString kFeature = QStringLiteral("pga_details");
    static inline const QString kKeyPrefix = QStringLiteral("pga_details_");
    static constexpr int kMaxEntries = 15;
    static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;
    static constexpr CacheBounds kCacheBounds{kMaxEntries, kMaxBytes, CacheBounds::Recency::Written};

    // `storage` must outlive the datasource and its answers; failures are reported to `errors` (null: the error
    // logger's report only).
    PGALocalDataSourceImpl(StorageService &storage, ErrorSink *errors,
                           PGADetailsCodec codec = PGADetailsCodec::standard())
        : m_storage(storage), m_errors(errors), m_codec(std::move(codec))
    {
    }

    static QString _getCacheKey(const QString &steamId, const QString &matchId)
    {
        return kKeyPrefix + steamId + u'_' + matchId;
    }

    void getCachedPGADetails(const QString &matchId, const QString &steamId, QObject *context, Read done) override;
    void cachePGADetails(const QString &matchId, const PGADetailsModel &record, const QString &steamId,
                         QObject *context, Written done) override;

    // The analyses' feature cache in `storage`; none before the store is initialised.
    static CacheStore *cacheOf(StorageService &storage);

private:

    StorageService &m_storage;
    ErrorSink *m_errors;
    PGADetailsCodec m_codec;
};

} // namespace kestrevan
