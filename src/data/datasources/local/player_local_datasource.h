#pragma once

#include "data/models/player_stats/player_stats_response_model.h"

#include <QString>

#include <optional>

namespace kestrevan {

class ErrorSink;
class StorageService;

// The last good profile per Steam id, in the store's cache box.
class PlayerLocalDataSource {
public:
    virtual ~PlayerLocalDataSource() = default;

    // None when there is no entry or it cannot be read (reported). Never throws.
    virtual std::optional<PlayerStatsResponseModel> getCachedPlayerStats(const QString &steamId) const = 0;
    // Throws CacheException ("CACHE_WRITE_ERROR") when the store fails (reported).
    virtual void cachePlayerStats(const QString &steamId, const PlayerStatsResponseModel &model) = 0;
};

// Entry "player_ai_performance_summary_" + Steam id holding the model's cache form. Entries never
// expire; each successful fetch replaces its player's.
class PlayerLocalDataSourceImpl final : public PlayerLocalDataSource {
public:
    static inline const QString kKeyPrefix = QStringLiteral("player_ai_performance_summary_");

    // `storage` must outlive the datasource; failures are reported to `errors` (null: the error
    // logger's report only).
    PlayerLocalDataSourceImpl(StorageService &storage, ErrorSink *errors)
        : m_storage(storage), m_errors(errors)
    {
    }

    static QString cacheKey(const QString &steamId) { return kKeyPrefix + steamId; }

    std::optional<PlayerStatsResponseModel> getCachedPlayerStats(const QString &steamId) const override;
    void cachePlayerStats(const QString &steamId, const PlayerStatsResponseModel &model) override;

private:
    StorageService &m_storage;
    ErrorSink *m_errors;
};

} // namespace kestrevan
