/*
 * Uploads diagnostics through the remote datasource once the network check has passed, and answers
 * with a result. Exceptions go through failureFor, which sets an UnauthorizedException apart from
 * other failures.
 */
#include "data/repositories/settings_repository.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_logger.h"
#include "core/errors/error_text.h"
#include "data/datasources/remote/settings_remote_datasource.h"

#include <QCoreApplication>

#include <stdexcept>

namespace kestrevan {

SettingsRepositoryImpl::SettingsRepositoryImpl(std::shared_ptr<SettingsRemoteDatasource> remote,
                                               NetworkInfo networkInfo)
    : m_remote(std::move(remote)), m_networkInfo(networkInfo)
{
}

Failure SettingsRepositoryImpl::failureFor(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const UnauthorizedException &e) {
        // Must come before the AppException handler, which would otherwise turn it into a
        // ServerFailure.
        return UnauthorizedFailure(e.message(), e.code());
    } catch (const AppException &e) {
        // A network error during the upload lands here too; a NetworkFailure comes only from the
        // offline check.
        return ServerFailure(e.message(), e.code());
    } catch (...) {
        const std::exception_ptr caught = std::current_exception();
        ErrorLogger::logError(caught, QStringLiteral("SettingsRepository.uploadDiagnostics"));
        return UnknownFailure(errorText(caught), QStringLiteral("UNKNOWN"));
    }
}

void SettingsRepositoryImpl::uploadDiagnostics(const QString &sessionToken, QObject *context, UploadDone done)
{
    QObject *ctx = context ? context : QCoreApplication::instance();
    // Held by the callback, so the upload doesn't need this repository to stay alive.
    std::shared_ptr<SettingsRemoteDatasource> remote = m_remote;
    m_networkInfo.isConnected(ctx, [remote, sessionToken, ctx, done](bool connected) {
        if (!connected)
            return done(
                DiagnosticsUploadResult::error(NetworkFailure(QStringLiteral("No internet connection"))));
        remote->uploadDiagnostics(
            sessionToken, ctx,
            [done](const std::optional<DiagnosticsUploadResponse> &response,
                   const std::exception_ptr &error) {
                // A missing response without an error gets a logic_error, so it is logged, ends as
                // an UnknownFailure and never reaches failureFor as a null pointer.
                if (error || !response)
                    return done(DiagnosticsUploadResult::error(failureFor(
                        error ? error : std::make_exception_ptr(std::logic_error("no response")))));
                done(DiagnosticsUploadResult::success(*response));
            });
    });
}

} // namespace kestrevan
