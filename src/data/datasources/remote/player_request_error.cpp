/*
 * Turns a failed request about a player into the exception its caller delivers. The failure is
 * reported first; the transport kind is then tested before the status code, and whatever matches
 * nothing becomes a ServerException.
 */
#include "data/datasources/remote/player_request_error.h"

#include "core/errors/app_exception.h"
#include "core/errors/stack_trace.h"
#include "core/network/network_failure_reporter.h"

namespace kestrevan {

std::exception_ptr playerRequestException(NetworkFailureReporter &reporter, const TransportError &error,
                                          const QString &endpoint, const QString &feature,
                                          const QString &timeoutMessage, const QString &fallbackMessage,
                                          const PlayerNotFound &notFound)
{
    reporter.reportNetworkFailure(error, currentStackTrace(), endpoint, feature);
    if (error.isTimeout())
        return std::make_exception_ptr(TimeoutException(timeoutMessage));
    if (error.kind == TransportErrorKind::ConnectionError)
        return std::make_exception_ptr(
            NetworkException(QStringLiteral("No internet connection"), QStringLiteral("NO_CONNECTION")));
    // May be empty; an empty optional equals none of the codes below, so such a failure ends as a
    // ServerException without a code.
    const std::optional<int> status = error.statusCode();
    if (status == 400)
        return std::make_exception_ptr(ValidationException(QStringLiteral("Invalid Steam ID format"),
                                                           QStringLiteral("INVALID_STEAM_ID")));
    // Stands after 400 and before 401: listing 400 in `statuses` has no effect, while listing 401
    // would turn a refused token into "not found".
    if (status && notFound.statuses.contains(*status)) {
        const QString message =
            notFound.message ? notFound.message(*status) : QStringLiteral("Player profile not found");
        return std::make_exception_ptr(NotFoundException(message, QStringLiteral("PLAYER_NOT_FOUND")));
    }
    if (status == 401)
        return std::make_exception_ptr(UnauthorizedException(QStringLiteral("Invalid authorization token"),
                                                             QStringLiteral("UNAUTHORIZED")));
    // A 500 with an empty transport message gives `fallbackMessage` and code "500".
    const QString message = error.message.isEmpty() ? fallbackMessage : error.message;
    return std::make_exception_ptr(
        ServerException(message, status ? std::optional<QString>(QString::number(*status)) : std::nullopt));
}

} // namespace kestrevan
