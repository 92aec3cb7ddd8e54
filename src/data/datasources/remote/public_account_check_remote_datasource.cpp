/*
 * Validates a Steam id, queries the public-check endpoint and gives the caller's callback either a
 * model or an exception pointer. The fetch refuses a bad id through a queued call; otherwise it
 * logs the request and sends it. A transport failure goes through handleHttpError, while an answer
 * goes through readModel, whose exceptions are sorted before the callback runs. The reply callback
 * holds the shared block instead of the data source, so an answer may arrive after that object is
 * destroyed.
 */
#include "data/datasources/remote/public_account_check_remote_datasource.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_logger.h"
#include "core/errors/error_text.h"
#include "core/errors/stack_trace.h"
#include "core/network/api_path.h"
#include "core/network/network_failure_reporter.h"
#include "core/utils/secret_redactor.h"
#include "data/datasources/remote/player_request_error.h"

#include <QCoreApplication>
#include <QDebug>

namespace kestrevan {

struct PublicAccountCheckRemoteDataSourceImpl::Shared {
    BackendHttpClient client;
    // Not owned: the shared block keeps this pointer alive, not the reporter behind it.
    NetworkFailureReporter *reporter;
};

namespace {

bool isSteamId(const QString &steamId)
{
    // The length is tested first, so a text of 21 digits is refused without being scanned.
    return steamId.size() <= 20 && ApiPath::isDigits(steamId);
}

// With a refresh the log shows {steam_id: 123, refresh: 1}; an empty query gives {}.
QString queryText(const QueryParameters &query)
{
    QStringList parts;
    for (const auto &[key, value] : query)
        parts << key + QStringLiteral(": ") + value;
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString headersText(const HttpHeaders &headers)
{
    // The redactor works on text pairs, so the raw header bytes are decoded first. The log line is
    // then built from what it returns, not from this list.
    SecretRedactor::Headers plain;
    for (const auto &[name, value] : headers.entries())
        plain.append({QString::fromLatin1(name), QString::fromUtf8(value)});
    QStringList parts;
    for (const auto &[name, value] : SecretRedactor::redactHeaders(plain))
        parts << name + QStringLiteral(": ") + value;
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

PlayerPublicAccountCheckModel readModel(const ApiResponse &response)
{
    // A missing body, a JSON null and an empty text all count as empty. This exception is an
    // AppException, so the caller receives it with its own code.
    if (response.data.isUndefined() || response.data.isNull()
        || (response.data.isString() && response.data.toString().isEmpty()))
        throw ServerException(QStringLiteral("Empty response from server"), QStringLiteral("EMPTY_RESPONSE"));
    // An array or a number ends here. The plain runtime_error is not an AppException, so the fetch
    // logs it and wraps it with code UNKNOWN.
    if (!response.data.isObject())
        throw std::runtime_error("the public check answer is not a JSON object");
    return PlayerPublicAccountCheckModel::fromJson(response.data.toObject());
}

} // namespace

PublicAccountCheckRemoteDataSourceImpl::PublicAccountCheckRemoteDataSourceImpl(BackendHttpClient client,
                                                                               NetworkFailureReporter &reporter)
    : m_shared(std::make_shared<Shared>(Shared{std::move(client), &reporter}))
{
}

std::exception_ptr PublicAccountCheckRemoteDataSourceImpl::handleHttpError(NetworkFailureReporter &reporter,
                                                                        const TransportError &error)
{
    return playerRequestException(reporter, error, kEndpoint, QStringLiteral("Public Account Check"),
                                  QStringLiteral("Request timeout while fetching public account check"),
                                  QStringLiteral("Failed to fetch public account check"));
}

void PublicAccountCheckRemoteDataSourceImpl::fetchPlayerPublicAccountCheck(const QString &steamId, bool refresh,
                                                                          QObject *context, Done done)
{
    // Without a context the application object stands in, so the callback runs on that object's
    // thread.
    QObject *ctx = context ? context : QCoreApplication::instance();
    // Only digits reach the URL: anything else is refused here, without a request.
    if (!isSteamId(steamId)) {
        // Queued so that a refusal arrives on a later turn like a real answer, and `done` never
        // runs inside the caller's own call. Qt drops the event if `ctx` is destroyed first.
        QMetaObject::invokeMethod(
            ctx,
            [done] {
                done({}, std::make_exception_ptr(ValidationException(QStringLiteral("Invalid Steam ID format"),
                                                                     QStringLiteral("INVALID_STEAM_ID"))));
            },
            Qt::QueuedConnection);
        return;
    }
    // The refresh key is left out when not wanted; it is not sent as 0.
    QueryParameters query{{QStringLiteral("steam_id"), steamId}};
    if (refresh)
        query.append({QStringLiteral("refresh"), QStringLiteral("1")});

    std::shared_ptr<const Shared> s = m_shared;
    qDebug().noquote() << QStringLiteral("[PublicCheck] Request URL: ") + kEndpoint;
    qDebug().noquote() << QStringLiteral("[PublicCheck] Query Params: ") + queryText(query);
    qDebug().noquote() << QStringLiteral("[PublicCheck] Headers: ")
                              + headersText(s->client.httpClient().options().headers);
    s->client.get(
        kEndpoint, ctx,
        [s, done](const HttpResult &result) {
            if (!result.isOk())
                return done({}, handleHttpError(*s->reporter, result.error()));
            // If reading throws, this stays default-constructed and is still passed on, so
            // receivers must check the error before using the model.
            PlayerPublicAccountCheckModel model;
            std::exception_ptr error;
            try {
                model = readModel(result.response());
            } catch (const AppException &) {
                // These already carry a message and code for the caller, so they pass through
                // unchanged and unlogged.
                error = std::current_exception();
            } catch (...) {
                const std::exception_ptr caught = std::current_exception();
                ErrorLogger::logError(caught,
                                      QStringLiteral("PublicAccountCheckRemoteDataSource.fetchPlayerPublicAccountCheck"));
                error = std::make_exception_ptr(ServerException(
                    QStringLiteral("Unexpected error: ") + errorText(caught), QStringLiteral("UNKNOWN")));
            }
            // Called outside the try block, so an exception thrown by the callback is not taken
            // for a reading failure and cannot cause a second call.
            done(model, error);
        },
        query);
}

} // namespace kestrevan
