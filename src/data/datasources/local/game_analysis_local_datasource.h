#pragma once

#include "data/models/game_analysis/game_analysis_response_model.h"

#include <QString>

#include <optional>

namespace kestrevan {

class ErrorSink;
class StorageService;

// The first page of each player's match history, in the store's cache box.
class GameAnalysisLocalDataSource {
public:
    virtual ~GameAnalysisLocalDataSource() = default;

    // Throws CacheException ("CACHE_WRITE_ERROR") when the store fails (reported).
    virtual void cacheGameAnalysis(const QString &steamId, const GameAnalysisResponseModel &page) = 0;
    // None when there is no entry or it cannot be read (reported; the entry stays until the next
    // store overwrites it). Never throws.
    virtual std::optional<GameAnalysisResponseModel> getCachedGameAnalysis(const QString &steamId) const = 0;
};

// Entry "game_analysis_" + Steam id holding the page's cache form. Only first pages are stored.
class GameAnalysisLocalDataSourceImpl final : public GameAnalysisLocalDataSource {
public:
    static inline const QString kKeyPrefix = QStringLiteral("game_analysis_");

    // `storage` must outlive the datasource; failures are reported to `errors` (null: the error
    // logger's report only).
    GameAnalysisLocalDataSourceImpl(StorageService &storage, ErrorSink *errors)
        : m_storage(storage), m_errors(errors)
    {
    }

    static QString _getCacheKey(const QString &steamId) { return kKeyPrefix + steamId; }

    void cacheGameAnalysis(const QString &steamId, const GameAnalysisResponseModel &page) override;
    std::optional<GameAnalysisResponseModel> getCachedGameAnalysis(const QString &steamId) const override;

private:
    StorageService &m_storage;
    ErrorSink *m_errors;
};

} // namespace kestrevan
