#pragma once

#include "core/network/request_options.h"
#include "core/network/transport_error.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

class QNetworkReply;

namespace kestrevan {

class Interceptor;
class Timer;

// What the calls of one client share: its base options and its interceptors. Calls keep it
// alive, so a client dropped while requests run does not cut them off.
struct HttpClientCore {
    BaseOptions options;
    std::vector<std::shared_ptr<Interceptor>> interceptors;
};

// One request through a client's interceptor chain and the network: a job that emits `finished`
// exactly once and then deletes itself (on the next turn of the event loop). It starts on the
// next turn of the event loop, so connect to `finished` right after creating it.
//
// Time-outs run on the project clock: the connect time-out until the request goes out, the send
// time-out between upload steps of a body, the receive time-out between arrivals of the answer.
// Each ends the attempt with its own kind, through the error interceptors; so does a body past
// the request's size cap, counted as it arrives (Qt reads only a little ahead of the count), so
// an endless body costs no more memory than the cap. The request's deadline bounds the whole
// call, its hops, retries and waits included, and ends it as failWith does. Redirects are
// followed hop by hop as the request's policy allows.
class HttpCall final : public QObject {
    Q_OBJECT

public:
    ~HttpCall() override;

    bool isFinished() const { return m_result.has_value(); }
    // The outcome; only once `finished` was emitted.
    const HttpResult &result() const { return *m_result; }
    // The options of the latest attempt.
    const RequestOptions &requestOptions() const { return m_options; }

    // Ends the call now with `error`, unless it has finished: the transfer in flight is aborted,
    // and waits and re-dispatches started by its interceptors are dropped, so nothing of theirs
    // is delivered or sent later.
    void failWith(TransportError error);
    // failWith a "cancel" error.
    void cancel();

    // Calls not yet deleted, in the whole process: a call deletes itself when it ends, so a test
    // waits for none before it ends.
    static int liveCount();

signals:
    void finished();

private:
    friend class HttpClient;
    friend class InterceptorHandler;
    friend class RequestInterceptorHandler;
    friend class ResponseInterceptorHandler;
    friend class ErrorInterceptorHandler;

    enum class Phase { Idle, Connecting, Sending, Receiving, Settling };

    HttpCall(std::shared_ptr<HttpClientCore> core, RequestOptions options, QObject *parent);

    void start();
    void armDeadline();
    // Hands `subject` (the request options, a response or an error) to interceptor `index`; past
    // the last one a request goes out and a response or an error ends the call.
    template <typename Subject>
    void runChain(int index, Subject subject);

    void transfer(RequestOptions options);
    void sendHop(const QUrl &url);
    // Sends the next hop when `reply` is a redirect the request follows.
    bool followRedirect(QNetworkReply *reply, int status);
    void armPhase(Phase phase, std::chrono::milliseconds timeout);
    // Part of the answer came: takes the body so far, then restarts the receive time-out.
    void onArrival();
    // Moves what arrived into the body; a body past the request's cap ends the transfer
    // (false).
    bool takeBody();
    void onPhaseTimeout();
    // Aborts the transfer and sends `error` down the chain.
    void endTransfer(TransportError error);
    void onReplyFinished();
    void settle(ApiResponse response, const std::optional<QString> &formatError);
    TransportError transportFailure(QNetworkReply *reply) const;

    void finish(HttpResult result);
    // Ends silently: for a re-dispatch whose parent ended.
    void abandon();
    void dropTransfer();
    void abandonChildren();
    TransportError interceptorFailure(const char *what) const;

    std::shared_ptr<HttpClientCore> m_core;
    RequestOptions m_options;
    std::optional<HttpResult> m_result;
    QPointer<QNetworkReply> m_reply;
    // The hop in flight: redirects followed so far, and where and how it asks.
    int m_hops = 0;
    QUrl m_hopUrl;
    QByteArray m_hopMethod;
    std::optional<QByteArray> m_hopBody;
    QByteArray m_body; // of the hop in flight, as far as it came
    Timer *m_phaseTimer = nullptr;
    Timer *m_deadlineTimer = nullptr;
    Phase m_phase = Phase::Idle;
    bool m_sawSslErrors = false;
    std::optional<TransportError> m_failOnStart; // ends with this instead of sending
};

} // namespace kestrevan
