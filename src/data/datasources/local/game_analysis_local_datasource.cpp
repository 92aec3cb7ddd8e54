#include "data/datasources/local/game_analysis_local_datasource.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_logger.h"
#include "core/errors/error_sink.h"
#include "core/errors/error_text.h"
#include "core/errors/stack_trace.h"
#include "core/services/storage_service.h"

namespace kestrevan {

namespace {

// The storage-error report of `method`, with the entry's key on it, and the cache-error log.
void reportHistoryCacheError(ErrorSink *sink, const std::exception_ptr &error, const QString &method,
                             const QString &key)
{
    const QString stack = currentStackTrace();
    try {
        if (sink) {
            sink->setCustomKey(QStringLiteral("cache_key"), key);
            sink->recordError(errorText(error), stack, QStringLiteral("Local Storage Error - ") + method);
        }
    } catch (...) {
    }
    ErrorLogger::logCacheError(error, key, stack);
}

} // namespace

void GameAnalysisLocalDataSourceImpl::cacheGameAnalysis(const QString &steamId,
                                                        const GameAnalysisResponseModel &page)
{
    const QString key = _getCacheKey(steamId);
    try {
        m_storage.cacheString(key, page.toJsonString());
    } catch (...) {
        reportHistoryCacheError(m_errors, std::current_exception(),
                                QStringLiteral("GameAnalysisLocalDataSource.cacheGameAnalysis"), key);
        throw CacheException(QStringLiteral("Failed to cache game analysis"), QStringLiteral("CACHE_WRITE_ERROR"));
    }
}

std::optional<GameAnalysisResponseModel>
GameAnalysisLocalDataSourceImpl::getCachedGameAnalysis(const QString &steamId) const
{
    const QString key = _getCacheKey(steamId);
    try {
        const std::optional<QString> text = m_storage.getCachedString(key);
        if (!text || text->isEmpty())
            return std::nullopt;
        return GameAnalysisResponseModel::fromJsonString(*text);
    } catch (...) {
        reportHistoryCacheError(m_errors, std::current_exception(),
                                QStringLiteral("GameAnalysisLocalDataSource.getCachedGameAnalysis"), key);
        return std::nullopt;
    }
}

} // namespace kestrevan
