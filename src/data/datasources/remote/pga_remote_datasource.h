#pragma once

#include "core/network/backend_http_client.h"
#include "data/models/pga_detailed/pga_details_codec.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace kestrevan {

class ErrorSink;
class NetworkFailureReporter;
struct TransportError;

// One match's post-game analysis from the statistics service.
class PGARemoteDataSource {
public:
    // The record; none when the service has no analysis yet (or the match id was refused); or an
    // AppException kind in `error`: TimeoutException, NetworkException, ServerException, or the
    // ValidationException of a Steam id that is not all digits.
    using Done = std::function<void(std::optional<PGADetailsModel> record, const std::exception_ptr &error)>;

    virtual ~PGARemoteDataSource() = default;

    // Delivered on `context`'s thread on a later turn of the event loop, never once it is gone.
    virtual void fetchMatchAnalysis(const QString &matchId, const QString &steamId, QObject *context,
                                    Done done) = 0;
};

// GET "/player/<Steam id>/pga/<match id>", both ids digits only, through the client's own
// time-outs and retries. A 200 object is the record; 404 and 410 carry a failed analysis or mean
// "not ready"; any other 2xx means "not ready". Every record is read on a worker.
class PGARemoteDataSourceImpl final : public PGARemoteDataSource {
public:
    static inline const QString kSource = QStringLiteral("PGA Detail");
    static inline const QString kInvalidMatchIdReason = QStringLiteral("invalid_matchId_pre_check");

    // `reporter` must outlive the datasource; the refused match ids go to `errors` (null: not
    // reported).
    PGARemoteDataSourceImpl(BackendHttpClient client, NetworkFailureReporter &reporter, ErrorSink *errors,
                            PGADetailsCodec codec = PGADetailsCodec::standard())
        : m_client(std::move(client)), m_reporter(reporter), m_errors(errors), m_codec(std::move(codec))
    {
    }

    void fetchMatchAnalysis(const QString &matchId, const QString &steamId, QObject *context, Done done) override;

    // Reports `error` for `path`, then gives the exception it maps to.
    static std::exception_ptr _handleHttpError(NetworkFailureReporter &reporter, const TransportError &error,
                                               const QString &stackTrace, const QString &path);

private:
    BackendHttpClient m_client;
    NetworkFailureReporter &m_reporter;
    ErrorSink *m_errors;
    PGADetailsCodec m_codec;
};

} // namespace kestrevan
