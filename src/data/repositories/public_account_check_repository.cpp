/*
 * Asks the remote service whether a player's profile is public and turns the outcome into a
 * result. No earlier answer is kept here, so being offline or a failed request ends in a failure.
 * isProfilePublic checks the network, then fetches, and hands an exception to failureFor, which
 * picks the Failure by exception type.
 */
#include "data/repositories/public_account_check_repository.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_logger.h"
#include "core/errors/error_sink.h"
#include "core/errors/error_text.h"
#include "core/errors/stack_trace.h"
#include "core/network/backend_http_client.h"
#include "core/network/network_failure_reporter.h"
#include "data/datasources/remote/public_account_check_remote_datasource.h"

#include <QCoreApplication>
#include <QPointer>

namespace kestrevan {

PublicAccountCheckRepositoryImpl::PublicAccountCheckRepositoryImpl(
    std::shared_ptr<PublicAccountCheckRemoteDataSource> remote, NetworkInfo networkInfo, ErrorSink *errors)
    : m_remote(std::move(remote)), m_networkInfo(networkInfo), m_errors(errors)
{
}

std::shared_ptr<PublicAccountCheckRepository>
PublicAccountCheckRepositoryImpl::forSessionToken(const QString &sessionToken, const Network &network)
{
    // The session token is bound to the HTTP client here, so another token needs another
    // repository.
    auto remote = std::make_shared<PublicAccountCheckRemoteDataSourceImpl>(
        BackendHttpClient::publicCheckApi(network.sinks, sessionToken), network.reporter);
    return std::make_shared<PublicAccountCheckRepositoryImpl>(
        std::move(remote), NetworkInfo(network.reachability), network.errors);
}

Failure PublicAccountCheckRepositoryImpl::failureFor(const std::exception_ptr &error, ErrorSink *errors)
{
    try {
        // The pointer must not be null; isProfilePublic ensures this by calling only when an error
        // is set. The known kinds below are turned into failures without being reported from here.
        std::rethrow_exception(error);
    } catch (const ValidationException &e) {
        return ValidationFailure(e.message(), e.code());
    } catch (const NotFoundException &e) {
        return NotFoundFailure(e.message(), e.code());
    } catch (const UnauthorizedException &e) {
        return UnauthorizedFailure(e.message(), e.code());
    } catch (const NetworkException &e) { // time-outs included
        return NetworkFailure(e.message(), e.code());
    } catch (const ServerException &e) {
        return ServerFailure(e.message(), e.code());
    } catch (...) {
        const std::exception_ptr caught = std::current_exception();
        const QString context = QStringLiteral("PublicAccountCheckRepository.isProfilePublic");
        if (errors)
            errors->recordError(errorText(caught), currentStackTrace(),
                                QStringLiteral("Repository Error - ") + context);
        ErrorLogger::logError(caught, context);
        // The caller gets this fixed text, while the details go to the sink and the logger above.
        return UnknownFailure(QStringLiteral("An unknown error occurred"));
    }
}

void PublicAccountCheckRepositoryImpl::isProfilePublic(const QString &steamId, bool refresh, QObject *context,
                                                       Done done)
{
    QObject *ctx = context ? context : QCoreApplication::instance();
    // Copied so that the callback holds the datasource itself and doesn't depend on this
    // repository still existing.
    std::shared_ptr<PublicAccountCheckRemoteDataSource> remote = m_remote;
    m_networkInfo.isConnected(ctx, [remote, steamId, refresh, ctx, done, errors = m_errors](bool connected) {
        if (!connected)
            return done(PlayerPublicAccountCheckResult::error(NetworkFailure(QStringLiteral("No internet connection"))));
        remote->fetchPlayerPublicAccountCheck(
            steamId, refresh, ctx,
            [done, errors](const PlayerPublicAccountCheckModel &model, const std::exception_ptr &error) {
                // The error is checked first, since the model is a plain reference and can't show
                // by being absent that the fetch failed.
                if (error)
                    return done(PlayerPublicAccountCheckResult::error(failureFor(error, errors)));
                done(PlayerPublicAccountCheckResult::success(model));
            });
    });
}

} // namespace kestrevan
