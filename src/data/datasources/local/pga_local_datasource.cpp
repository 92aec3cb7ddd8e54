/*
 * Keeps match analyses in the feature cache, with JSON work on a worker and store access outside
 * it. A read fetches the text first and then decodes it on the worker; a write encodes on the
 * worker first and stores the text in the continuation. Errors travel between the two as exception
 * pointers, are reported once, and end as no record for a read or a CacheException for a write.
 */
#include "data/datasources/local/pga_local_datasource.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_logger.h"
#include "core/errors/error_sink.h"
#include "core/errors/error_text.h"
#include "core/errors/stack_trace.h"
#include "core/services/storage_service.h"
#include "core/utils/future_result.h"

#include <QCoreApplication>
#include <QtConcurrent/QtConcurrentRun>

namespace kestrevan {

namespace {

// A record read from its text, or a text made from a record, on a worker; or what stopped it.
struct PgaCacheRead {
    // The worker fills in `error` instead of throwing, so a decoding failure reaches the
    // continuation as an ordinary result and can be reported there.
    std::optional<PGADetailsModel> record;
    std::exception_ptr error;
};

struct PgaCacheText {
    QByteArray text;
    std::exception_ptr error;
};

// The storage-error report of `method` with the match and the entry's key on it, and the
// cache-error log.
void reportPgaCacheError(ErrorSink *sink, const std::exception_ptr &error, const QString &method,
                         const QString &matchId, const QString &key)
{
    // Taken once, so the sink and the error log carry the same stack.
    const QString stack = currentStackTrace();
    if (sink) {
        sink->setCustomKey(QStringLiteral("match_id"), matchId);
        sink->setCustomKey(QStringLiteral("cache_key"), key);
        sink->recordError(errorText(error), stack, QStringLiteral("Local Storage Error - ") + method);
    }
    ErrorLogger::logCacheError(error, key, stack);
}

QObject *pgaCacheContext(QObject *context)
{
    // Without a context, answers are tied to the application object: they arrive on its thread and
    // can come for as long as it lives.
    return context ? context : QCoreApplication::instance();
}

} // namespace

CacheStore *PGALocalDataSourceImpl::cacheOf(StorageService &storage)
{
    // Tested on each call rather than at construction, so a datasource created before the store is
    // opened starts caching once it is ready.
    if (!storage.isInitialized())
        return nullptr;
    return &storage.featureCache(kFeature, kCacheBounds);
}

void PGALocalDataSourceImpl::getCachedPGADetails(const QString &matchId, const QString &steamId,
                                                 QObject *context, Read done)
{
    QObject *ctx = pgaCacheContext(context);
    const QString key = _getCacheKey(steamId, matchId);
    // Captures copies and the sink pointer, not `this`, so a late failure can be reported without
    // touching the datasource. The sink itself must still be alive by then.
    auto fail = [errors = m_errors, matchId, key, done](const std::exception_ptr &error) {
        reportPgaCacheError(errors, error, QStringLiteral("PGALocalDataSource.getCachedPGADetails"), matchId, key);
        done(std::nullopt);
    };
    std::optional<QByteArray> text;
    try {
        if (CacheStore *store = cacheOf(m_storage))
            text = store->get(key);
    } catch (...) {
        // Queued even though the error is already known, so `done` does not run inside this call.
        QMetaObject::invokeMethod(ctx, [fail, error = std::current_exception()] { fail(error); }, Qt::QueuedConnection);
        return;
    }
    // A missing entry and an empty text are both plain misses: they skip the codec and are not
    // reported.
    if (!text || text->isEmpty()) {
        QMetaObject::invokeMethod(ctx, [done] { done(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    // Works on its own copy of the codec, since the worker may still be running after the
    // datasource is gone.
    auto decode = [codec = m_codec](const QByteArray &bytes) -> PgaCacheRead {
        try {
            return {codec.readText(bytes), {}};
        } catch (...) {
            return {std::nullopt, std::current_exception()};
        }
    };
    onFutureResult(QtConcurrent::run(decode, *text), ctx, [done, fail](const PgaCacheRead &read) {
        if (read.record)
            return done(read.record);
        fail(read.error);
    });
}

void PGALocalDataSourceImpl::cachePGADetails(const QString &matchId, const PGADetailsModel &record,
                                             const QString &steamId, QObject *context, Written done)
{
    QObject *ctx = pgaCacheContext(context);
    const QString key = _getCacheKey(steamId, matchId);
    auto encode = [codec = m_codec](const PGADetailsModel &value) -> PgaCacheText {
        try {
            return {codec.write(value), {}};
        } catch (...) {
            return {{}, std::current_exception()};
        }
    };
    // The store is touched only in this continuation, not on the encoding worker. If the context
    // is destroyed before encoding ends, the continuation does not run and nothing is stored.
    onFutureResult(QtConcurrent::run(encode, record), ctx,
                   [storage = &m_storage, errors = m_errors, matchId, key, done](const PgaCacheText &encoded) {
                       std::exception_ptr error = encoded.error;
                       // An encoding error skips the store, so an older entry under this key is
                       // left as it was.
                       if (!error) {
                           try {
                               // The store writes the file on a worker of its own.
                               if (CacheStore *store = cacheOf(*storage))
                                   store->put(key, encoded.text);
                           } catch (...) {
                               error = std::current_exception();
                           }
                       }
                       if (!error)
                           return done(nullptr);
                       reportPgaCacheError(errors, error, QStringLiteral("PGALocalDataSource.cachePGADetails"),
                                           matchId, key);
                       // The cause goes to the reports only; the caller gets this fixed error,
                       // whether encoding or storing failed.
                       done(std::make_exception_ptr(CacheException(QStringLiteral("Failed to cache PGA details"),
                                                                   QStringLiteral("CACHE_WRITE_ERROR"))));
                   });
}

} // namespace kestrevan
