#include "data/repositories/player_stats_repository.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_logger.h"
#include "core/errors/error_sink.h"
#include "core/errors/error_text.h"
#include "core/errors/stack_trace.h"
#include "data/datasources/local/player_local_datasource.h"
#include "data/datasources/remote/player_stats_remote_datasource.h"

#include <QCoreApplication>

#include <stdexcept>

namespace kestrevan {

namespace {

const QString kGetPlayerStats = QStringLiteral("PlayerStatsRepository.getPlayerStats");

// The cached copy when there is one, else `failure`.
PlayerStatsResult cachedOr(const std::optional<PlayerStatsResponseModel> &cached, Failure failure)
{
    // A cached answer counts as a success and the failure is dropped, so the caller can tell it
    // from a fresh one only by isFromCache.
    return cached ? PlayerStatsResult::success(*cached, true) : PlayerStatsResult::error(std::move(failure));
}

} // namespace

PlayerStatsRepositoryImpl::PlayerStatsRepositoryImpl(std::shared_ptr<PlayerStatsRemoteDataSource> remote,
                                                     std::shared_ptr<PlayerLocalDataSource> local,
                                                     NetworkInfo networkInfo, ErrorSink *errors)
    : m_remote(std::move(remote)), m_local(std::move(local)), m_networkInfo(networkInfo), m_errors(errors)
{
}

std::optional<PlayerStatsResponseModel>
PlayerStatsRepositoryImpl::getCachedPlayerStats(const QString &steamId) const
{
    return m_local->getCachedPlayerStats(steamId);
}

PlayerStatsResult PlayerStatsRepositoryImpl::resultForFailure(
    const std::exception_ptr &error, const std::optional<PlayerStatsResponseModel> &cached, ErrorSink *errors)
{
    // The error must not be null, since rethrowing a null exception_ptr is undefined. The first
    // three handlers ignore the copy: with one held, a NotFoundException still gives a
    // NotFoundFailure, while a NetworkException gives the copy.
    try {
        std::rethrow_exception(error);
    } catch (const ValidationException &e) {
        return PlayerStatsResult::error(ValidationFailure(e.message(), e.code()));
    } catch (const NotFoundException &e) {
        return PlayerStatsResult::error(NotFoundFailure(e.message(), e.code()));
    } catch (const UnauthorizedException &e) {
        return PlayerStatsResult::error(UnauthorizedFailure(e.message(), e.code()));
    } catch (const NetworkException &e) { // time-outs included
        return cachedOr(cached, NetworkFailure(e.message(), e.code()));
    } catch (const ServerException &e) {
        return cachedOr(cached, ServerFailure(e.message(), e.code()));
    } catch (...) {
        const std::exception_ptr caught = std::current_exception();
        if (errors) {
            // Tells a failure the caller saw from one that the copy covered.
            errors->setCustomKey(QStringLiteral("has_cache"), cached.has_value());
            errors->recordError(errorText(caught), currentStackTrace(),
                                QStringLiteral("Repository Error - ") + kGetPlayerStats);
        }
        ErrorLogger::logError(caught, kGetPlayerStats);
        return cachedOr(cached, UnknownFailure(QStringLiteral("An unknown error occurred")));
    }
}

void PlayerStatsRepositoryImpl::getPlayerStats(const QString &steamId, QObject *context, Done done, int limit)
{
    QObject *ctx = context ? context : QCoreApplication::instance();
    // Read before the network check and captured by value, so the offline answer and a later
    // failure use the same copy even if the cache changes meanwhile.
    std::optional<PlayerStatsResponseModel> cached = m_local->getCachedPlayerStats(steamId);
    m_networkInfo.isConnected(ctx, [remote = m_remote, local = m_local, errors = m_errors, steamId, limit,
                                    ctx, done, cached = std::move(cached)](bool connected) {
        if (!connected)
            return done(cachedOr(cached, NetworkFailure(QStringLiteral("No internet connection"))));
        remote->fetchPlayerStats(
            steamId, limit, ctx,
            [local, errors, steamId, done, cached](const std::optional<PlayerStatsResponseModel> &fresh,
                                                   const std::exception_ptr &error) {
                // Neither profile nor error is treated as an unexpected error; the logic_error
                // made here also keeps a null pointer from reaching resultForFailure.
                if (error || !fresh)
                    return done(resultForFailure(
                        error ? error : std::make_exception_ptr(std::logic_error("no profile and no error")),
                        cached, errors));
                // An exception leaving this block would skip the done call below, and the caller
                // would get no answer.
                try {
                    local->cachePlayerStats(steamId, *fresh);
                } catch (...) {
                    // Reported by the local datasource; the fresh profile is still the answer.
                }
                done(PlayerStatsResult::success(*fresh));
            });
    });
}

} // namespace kestrevan
