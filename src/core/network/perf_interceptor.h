#pragma once

#include "core/network/interceptor.h"

#include <QString>

namespace kestrevan {

class PerfRecorder;

// Times every attempt of a request, from its own dispatch to its response or error, and records
// it as the operation "http <METHOD> <route key>". A response with status 400 or more, and every
// error, counts as failed. Never fails a request.
class PerfInterceptor final : public Interceptor {
public:
    // `recorder` must outlive the interceptor.
    explicit PerfInterceptor(PerfRecorder &recorder) : m_recorder(recorder) {}

    void onRequest(RequestOptions options, RequestInterceptorHandler handler) override;
    void onResponse(ApiResponse response, ResponseInterceptorHandler handler) override;
    void onError(TransportError error, ErrorInterceptorHandler handler) override;

    // "http GET /player/:id/history": the path as the caller gave it (of an absolute URL, its
    // path), without base URL or query.
    static QString operationName(const RequestOptions &options);

private:
    void record(const RequestOptions &options, bool failed) const;

    PerfRecorder &m_recorder;
};

} // namespace kestrevan
