#include "core/services/error_reports/diagnostic_http.h"

#include "core/utils/clock.h"
#include "core/utils/timer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace kestrevan {

namespace {

// How far Qt may read ahead of us; the answer is read (and dropped) as it comes.
constexpr qint64 kDiagnosticReadAheadBytes = 16 * 1024;

} // namespace

NetworkDiagnosticHttp::NetworkDiagnosticHttp() = default;

NetworkDiagnosticHttp::~NetworkDiagnosticHttp() = default;

void NetworkDiagnosticHttp::post(const DiagnosticRequest &request, QObject *context, Done done)
{
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();

    QNetworkRequest networkRequest(request.url);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);

    QNetworkReply *reply = m_network->post(networkRequest, request.body);
    // Without a bound Qt buffers all a server sends, however fast it comes.
    reply->setReadBufferSize(kDiagnosticReadAheadBytes);
    auto stopwatch = std::make_shared<Stopwatch>();
    auto timedOut = std::make_shared<bool>(false);
    auto tooLarge = std::make_shared<bool>(false);
    auto received = std::make_shared<qint64>(0);
    QPointer<QObject> guard(context);

    const auto cutOff = [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    };
    // One timer for the phases: armed at the start, re-armed while the body goes out and while
    // the answer comes in, so a stalled peer is cut off after `timeout` of silence. The report of
    // the body's last byte does not re-arm it: it can come after the peer already holds the whole
    // request, and would move the deadline for the answer by however late it came.
    auto *phase = new Timer(reply);
    phase->setSingleShot(true);
    phase->setInterval(request.timeout);
    QObject::connect(phase, &Timer::timeout, reply, cutOff);
    QObject::connect(reply, &QNetworkReply::uploadProgress, phase, [phase](qint64 sent, qint64 total) {
        if (sent > 0 && sent < total)
            phase->start();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, phase,
                     [reply, phase, received, tooLarge, cap = request.maxResponseBytes] {
                         *received += reply->readAll().size(); // only the status is needed
                         if (*received > cap) {
                             *tooLarge = true;
                             reply->abort();
                             return;
                         }
                         phase->start();
                     });
    auto *whole = new Timer(reply);
    whole->setSingleShot(true);
    whole->setInterval(request.totalTimeout);
    QObject::connect(whole, &Timer::timeout, reply, cutOff);
    if (context)
        QObject::connect(context, &QObject::destroyed, reply, &QNetworkReply::abort);
    phase->start();
    whole->start();

    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, stopwatch, timedOut, tooLarge, guard, hadContext = context != nullptr,
                      cap = request.maxResponseBytes, done = std::move(done)] {
                         reply->deleteLater();
                         if (hadContext && !guard)
                             return;
                         DiagnosticResponse response;
                         response.elapsed = stopwatch->elapsedMs();
                         const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                         if (*timedOut) {
                             response.error = QStringLiteral("timed out after %1 ms")
                                                  .arg(qint64(stopwatch->elapsedMs().count()));
                         } else if (*tooLarge) {
                             response.error =
                                 QStringLiteral("the response is larger than its size cap of %1 bytes")
                                     .arg(cap);
                         } else if (status.isValid()) {
                             response.status = status.toInt();
                         } else {
                             response.error = reply->errorString();
                         }
                         if (done)
                             done(response);
                     });
}

} // namespace kestrevan
