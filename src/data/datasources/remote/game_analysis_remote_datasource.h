#pragma once

#include "core/network/backend_http_client.h"
#include "data/models/game_analysis/game_analysis_response_model.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace kestrevan {

class ErrorSink;
class NetworkFailureReporter;
struct TransportError;

// Pages of the player's match history from the statistics service.
class GameAnalysisRemoteDataSource {
public:
    // A page, or an AppException kind in `error`: TimeoutException, NetworkException,
    // ValidationException, UnauthorizedException, NotFoundException or ServerException.
    using Done = std::function<void(const std::optional<GameAnalysisResponseModel> &page,
                                    const std::exception_ptr &error)>;

    virtual ~GameAnalysisRemoteDataSource() = default;

    // Delivered on `context`'s thread on a later turn of the event loop, never once it is gone.
    virtual void fetchGameAnalysis(const QString &steamId, int pageSize, int offset, QObject *context,
                                   Done done) = 0;
};

// GET "/player/<Steam id>/history" with limit and offset, through the client's own time-outs and
// retries. A Steam id that is not all digits is refused before anything is sent; reports and
// logs name the route ("/player/:id/history"), never the id. Bodies of 100 KB or more are read on
// a worker.
class GameAnalysisRemoteDataSourceImpl final : public GameAnalysisRemoteDataSource {
public:
    static constexpr qsizetype kWorkerReadBytes = 100 * 1024;
    static inline const QString kSource = QStringLiteral("Game Analysis");

    // `reporter` must outlive the datasource; unexpected errors go to `errors` (null: the error
    // logger's report only).
    GameAnalysisRemoteDataSourceImpl(BackendHttpClient client, NetworkFailureReporter &reporter, ErrorSink *errors)
        : m_client(std::move(client)), m_reporter(reporter), m_errors(errors)
    {
    }

    void fetchGameAnalysis(const QString &steamId, int pageSize, int offset, QObject *context, Done done) override;

    // Reports `error` for `endpoint`, then gives the exception it maps to.
    static std::exception_ptr handleHttpError(NetworkFailureReporter &reporter, const TransportError &error,
                                              const QString &endpoint);

private:
    BackendHttpClient m_client;
    NetworkFailureReporter &m_reporter;
    ErrorSink *m_errors;
};

} // namespace kestrevan
