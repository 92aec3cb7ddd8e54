#include "core/network/perf_interceptor.h"

#include "core/network/request_clock.h"
#include "core/services/performance/normalize_route.h"
#include "core/services/performance/perf_recorder.h"

namespace kestrevan {

QString PerfInterceptor::operationName(const RequestOptions &options)
{
    QString path = options.path;
    if (path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        const QUrl url(path, QUrl::StrictMode);
        path = url.isValid() ? url.path(QUrl::FullyEncoded) : QStringLiteral("/");
    }
    return QStringLiteral("http ") + QString::fromLatin1(options.method.toUpper()) + QLatin1Char(' ') +
           normalizeRoute(path);
}

void PerfInterceptor::onRequest(RequestOptions options, RequestInterceptorHandler handler)
{
    try {
        options.extra.insert(QString::fromLatin1(request_extra::kPerfT0),
                             QVariant::fromValue(requestClockMicros()));
    } catch (...) {
    }
    handler.next(std::move(options));
}

void PerfInterceptor::onResponse(ApiResponse response, ResponseInterceptorHandler handler)
{
    record(response.requestOptions, response.status() >= 400);
    handler.next(std::move(response));
}

void PerfInterceptor::onError(TransportError error, ErrorInterceptorHandler handler)
{
    record(error.requestOptions, true);
    handler.next(std::move(error));
}

void PerfInterceptor::record(const RequestOptions &options, bool failed) const
{
    try {
        const auto t0 = options.integer(request_extra::kPerfT0);
        if (!t0)
            return;
        const double ms = double(requestClockMicros() - *t0) / 1000.0;
        m_recorder.recordOperation(operationName(options), ms, failed);
    } catch (...) {
    }
}

} // namespace kestrevan
