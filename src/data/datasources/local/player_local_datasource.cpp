/*
 * Reads and writes one player's profile as a JSON string in the storage service, synchronously on
 * the calling thread. Both directions treat a failure alike at first: one stack is taken, the sink
 * is told, then the error log. After that they part: a read turns the failure into a miss, while a
 * write throws a CacheException to its caller.
 */
#include "data/datasources/local/player_local_datasource.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_logger.h"
#include "core/errors/error_sink.h"
#include "core/errors/error_text.h"
#include "core/errors/stack_trace.h"
#include "core/services/storage_service.h"

namespace kestrevan {

namespace {

// The storage-error report of `method`, with the entry's key on it.
void reportPlayerCacheError(ErrorSink *sink, const std::exception_ptr &error, const QString &method,
                            const QString &key, const QString &stack)
{
    // An exception from the sink is swallowed here. Otherwise it would leave the caller's catch
    // block early, skipping the error log and, on a write, replacing the CacheException.
    try {
        if (!sink)
            return;
        sink->setCustomKey(QStringLiteral("cache_key"), key);
        sink->recordError(errorText(error), stack, QStringLiteral("Local Storage Error - ") + method);
    } catch (...) {
    }
}

} // namespace

std::optional<PlayerStatsResponseModel>
PlayerLocalDataSourceImpl::getCachedPlayerStats(const QString &steamId) const
{
    const QString key = cacheKey(steamId);
    try {
        const std::optional<QString> text = m_storage.getCachedString(key);
        // An empty text counts as a miss and is not reported, unlike a text that fails to parse,
        // which lands in the catch below.
        if (!text || text->isEmpty())
            return std::nullopt;
        return PlayerStatsResponseModel::fromJsonString(*text);
    } catch (...) {
        const QString stack = currentStackTrace();
        reportPlayerCacheError(m_errors, std::current_exception(),
                               QStringLiteral("PlayerLocalDataSource.getCachedPlayerStats"), key, stack);
        ErrorLogger::logCacheError(std::current_exception(), key, stack);
        return std::nullopt;
    }
}

void PlayerLocalDataSourceImpl::cachePlayerStats(const QString &steamId,
                                                 const PlayerStatsResponseModel &model)
{
    const QString key = cacheKey(steamId);
    try {
        // Turning the model into text is inside the try too, so its failure is reported and
        // rethrown like a failed store write.
        m_storage.cacheString(key, model.toJsonString());
    } catch (...) {
        const QString stack = currentStackTrace();
        reportPlayerCacheError(m_errors, std::current_exception(),
                               QStringLiteral("PlayerLocalDataSource.cachePlayerStats"), key, stack);
        ErrorLogger::logCacheError(std::current_exception(), key, stack);
        throw CacheException(QStringLiteral("Failed to cache player stats"),
                             QStringLiteral("CACHE_WRITE_ERROR"));
    }
}

} // namespace kestrevan
