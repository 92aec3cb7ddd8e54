#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QObject;

namespace kestrevan {

// One POST of a diagnostic (an error-report envelope, an analytics event).
struct DiagnosticRequest {
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Bounds each phase on the project clock: until the body is sent, then between received bytes.
    std::chrono::milliseconds timeout{std::chrono::seconds{10}};
    // Bounds the whole request, so a peer that trickles its answer cannot hold the sender.
    std::chrono::milliseconds totalTimeout{std::chrono::seconds{30}};
    // Only the status matters, so a longer answer is cut off here rather than read to its end.
    qint64 maxResponseBytes = 64 * 1024;
};

struct DiagnosticResponse {
    std::optional<int> status; // the server's status, when one arrived
    QString error; // set when no status arrived (time-out, connection failure) or the answer passed its cap
    std::chrono::milliseconds elapsed{0};
};

// Sends diagnostics. Injected so that tests point the services at loopback servers or fakes.
class DiagnosticHttp {
public:
    using Done = std::function<void(const DiagnosticResponse &)>;

    virtual ~DiagnosticHttp() = default;

    // Calls `done` once on the calling thread, unless `context` is destroyed first (the request
    // is then abandoned).
    virtual void post(const DiagnosticRequest &request, QObject *context, Done done) = 0;
};

// Over QNetworkAccessManager, created on the first request. No retries, no cookies, no cache.
class NetworkDiagnosticHttp final : public DiagnosticHttp {
public:
    NetworkDiagnosticHttp();
    ~NetworkDiagnosticHttp() override;

    void post(const DiagnosticRequest &request, QObject *context, Done done) override;

private:
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace kestrevan
