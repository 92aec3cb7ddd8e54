/*
 * Exercises the HTTP client against loopback servers, along with the URL and path builders, the
 * redaction of transport text and the reachability check. A typical client test sets up routes on
 * the fixture's server, builds a client, starts a call with a context object and a callback into
 * an Outcome, and lets settle() wait for the result before reading it. Time-out tests move a
 * manual clock by hand, so they first wait until the expected timer is pending and only then
 * advance it. The two interceptor helpers that log and throw make the order of the hook chain and
 * its failures visible. Results are asserted to be ok or not before response() or error() is read.
 */
#include "core/errors/app_exception.h"
#include "core/network/api_path.h"
#include "core/network/http_client.h"
#include "core/network/network_info.h"
#include "core/network/perf_interceptor.h"
#include "core/utils/secret_redactor.h"
#include "fake_services.h"
#include "loopback_http_server.h"
#include "manual_clock.h"
#include "network_test_support.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSemaphore>
#include <QTcpServer>
#include <QThread>

#include <atomic>
#include <stdexcept>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

TEST(RequestUrl, AppendsPathCollapsesSlashesAndEncodesQuery)
{
    struct Case {
        QString base;
        QString path;
        QueryParameters query;
        QString url;
    } cases[] = {
        {"https://fn.example/stats-api-dev",
         "/player/7656/history",
         {},
         "https://fn.example/stats-api-dev/player/7656/history"},
        {"https://fn.example/", "/health", {}, "https://fn.example/health"},
        {"https://fn.example//a/", "//b///c", {}, "https://fn.example/a/b/c"},
        {"https://fn.example/base", "https://other.example//x", {}, "https://other.example/x"},
        {"https://fn.example",
         "/s",
         {{"q", "a b&c=d/é"}, {"page", "2"}},
         "https://fn.example/s?q=a%20b%26c%3Dd%2F%C3%A9&page=2"},
        {"https://fn.example", "/s?x=1", {{"y", "2"}}, "https://fn.example/s?x=1&y=2"},
        {"https://fn.example", "/s?next=http://a//b", {}, "https://fn.example/s?next=http://a//b"},
    };
    for (const auto &c : cases) {
        RequestOptions options;
        options.baseUrl = c.base;
        options.path = c.path;
        options.queryParameters = c.query;
        // The fully encoded form is compared because QUrl's default string form may decode
        // sequences such as %C3%A9, which would hide a missing encoding.
        EXPECT_EQ(options.uri().toString(QUrl::FullyEncoded), c.url) << c.path.toStdString();
    }
}

TEST(RequestPath, EncodesSegmentsAndChecksIds)
{
    // Ids are tested as strings of digits, and the expected path must hold them unchanged.
    EXPECT_EQ(ApiPath("player").steamId("76561198000000001").add("history").toString(),
              "/player/76561198000000001/history");
    // The separators inside "a/b?c#d" must come out as %2F, %3F and %23; left raw they would start
    // a new segment, a query or a fragment. The slashes around the prefix must not be doubled
    // either.
    EXPECT_EQ(ApiPath("/v1/benchmark/").segment("a/b?c#d").matchId("42").toString(),
              "/v1/benchmark/a%2Fb%3Fc%23d/42");
    // The two segment methods differ in the colon alone here: it becomes %3A in the first and
    // stays in the second, which still encodes "/" and "?".
    EXPECT_EQ(ApiPath("rules").segment("carry:ward").segmentKeepingColons("carry:ward/x?").toString(),
              "/rules/carry%3Award/carry:ward%2Fx%3F");
    EXPECT_THROW(ApiPath().segmentKeepingColons(".."), ValidationException);
    EXPECT_EQ(ApiPath().toString(), "/");

    // A plain EXPECT_THROW could not look at the exception, and both its message and its code are
    // pinned here.
    try {
        ApiPath("player").steamId("7656/../admin");
        FAIL() << "a Steam id with other characters than digits was accepted";
    } catch (const ValidationException &e) {
        EXPECT_EQ(e.message(), "Invalid Steam ID format");
        EXPECT_EQ(e.code(), std::optional<QString>("INVALID_STEAM_ID"));
    }
    // Several of these would pass a looser check: integer parsing takes "-1" and may skip the
    // blank in " 12", and QChar::isDigit accepts the Arabic-Indic digits of the last one. Only
    // ASCII digits may pass, and at least one is needed.
    for (const char *id : {"", "12a", " 12", "-1", "١٢"})
        EXPECT_THROW(ApiPath("match").matchId(QString::fromUtf8(id)), ValidationException) << id;
    // Percent-encoding leaves dots alone, so "." and ".." would reach URL resolution as steps
    // within the path, and an empty segment would vanish when slashes collapse. They have to be
    // refused instead of encoded.
    for (const char *segment : {"", ".", ".."})
        EXPECT_THROW(ApiPath("x").segment(QString::fromLatin1(segment)), ValidationException) << segment;
}

// Records what passes through it, in order, into a shared log.
class LoggingInterceptor final : public Interceptor {
public:
    // The log is held by reference, so it must outlive the interceptor; the tests declare it
    // before the client for that reason.
    LoggingInterceptor(QString name, QStringList &log) : m_name(std::move(name)), m_log(log) {}
    void onRequest(RequestOptions options, RequestInterceptorHandler handler) override
    {
        // A first attempt has no "attempt" entry and is logged as 0; a retry carries the 1 that
        // RetryOnceInterceptor puts in the map.
        m_log.append(m_name + " request " + options.extra.value("attempt", 0).toString());
        handler.next(std::move(options));
    }
    void onResponse(ApiResponse response, ResponseInterceptorHandler handler) override
    {
        m_log.append(m_name + " response " + QString::number(response.status()));
        handler.next(std::move(response));
    }
    void onError(TransportError error, ErrorInterceptorHandler handler) override
    {
        // An error without an HTTP status is logged as 0.
        m_log.append(m_name + " error " + QString::number(error.statusCode().value_or(0)));
        handler.next(std::move(error));
    }

private:
    QString m_name;
    QStringList &m_log;
};

// Re-dispatches a failed request once, counting attempts in the value map.
class RetryOnceInterceptor final : public Interceptor {
public:
    // The function comes from the client's redispatcher() and starts a new call that passes
    // through the full interceptor chain, this one included. That is why onError needs a stop
    // condition.
    explicit RetryOnceInterceptor(Redispatch redispatch) : m_redispatch(std::move(redispatch)) {}
    void onError(TransportError error, ErrorInterceptorHandler handler) override
    {
        // A copy, since the error may be moved on below while the options are still needed for the
        // retry.
        RequestOptions options = error.requestOptions;
        // A 500 on attempt 0 is retried with attempt 1. If that fails too, this hook runs again
        // inside the retry, finds 1 and passes the error on, which ends the recursion.
        if (options.extra.value("attempt", 0).toInt() >= 1) {
            handler.next(std::move(error));
            return;
        }
        // The count travels with the request and not in a member, so calls sharing this
        // interceptor do not use up each other's retry.
        options.extra.insert("attempt", 1);
        HttpCall *retry = m_redispatch(options, handler.call());
        // The handler is captured by value because the original call stays pending after this
        // method returns and is completed only when the retry finishes. With the original call as
        // the connection's context, the lambda is dropped if that call is destroyed first.
        QObject::connect(retry, &HttpCall::finished, handler.call(), [retry, handler] {
            if (retry->result().isOk())
                handler.resolve(retry->result().response());
            else
                handler.next(retry->result().error());
        });
    }

private:
    Redispatch m_redispatch;
};

// Shares one listening server, a manual clock and a live callback context among the client tests.
// GoogleTest builds a new fixture for each test, so routes and clock time do not leak from one to
// the next.
class HttpClientTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // server that is not listening.
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    HttpClient client(BaseOptions options = {})
    {
        // Fills in the fixture server only when the test gave no base URL of its own. The last
        // character, the trailing slash, is cut off to leave just scheme, host and port.
        if (options.baseUrl.isEmpty())
            options.baseUrl = server.url("/").toString().chopped(1);
        return HttpClient(std::move(options));
    }

    // The clock has to be declared before its override, which takes it by reference: members are
    // built in this order and destroyed in reverse.
    ManualClock clock;
    ScopedClockOverride clockOverride{clock};
    LoopbackHttpServer server;
    QObject context;
};

// Hooks run in the order they were added, for requests and for errors. The first 500 stops at the
// retrying interceptor, so "last" never logs an error, and the response that ends the original
// call through resolve() does not pass the response hooks a second time.
TEST_F(HttpClientTest, InterceptorsRunInOrderAndRedispatchKeepsTheValueMap)
{
    QStringList log;
    HttpClient http = client();
    http.addInterceptor(std::make_shared<LoggingInterceptor>("first", log));
    http.addInterceptor(std::make_shared<RetryOnceInterceptor>(http.redispatcher()));
    http.addInterceptor(std::make_shared<LoggingInterceptor>("last", log));
    // The queued 500 answers the first request and the standing route answers the retry, which
    // gives the two requests counted below.
    server.enqueue("GET", "/thing", HttpResponse::json(500, R"({"e":1})"));
    server.route("GET", "/thing", HttpResponse::json(200, R"({"ok":true})"));

    Outcome outcome;
    http.get("/thing", &context, outcome.callback());
    ASSERT_TRUE(settle(outcome));
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.response().data.toObject().value("ok"), true);
    EXPECT_EQ(outcome.response().requestOptions.extra.value("attempt"), 1);
    EXPECT_EQ(log,
              QStringList({"first request 0", "last request 0", "first error 500",    // the retry runs the
                           "first request 1", "last request 1", "first response 200", // whole chain again
                           "last response 200"}));
    EXPECT_EQ(server.requestCount("/thing"), 2);
    // A second delivery would come through the event loop, so pending events are run before the
    // count is checked.
    drainEvents();
    EXPECT_EQ(outcome.deliveries, 1);
}

TEST_F(HttpClientTest, DecodesBodiesByContentType)
{
    // Builds an answer with a free choice of content type, independent of what its body looks
    // like.
    const auto typed = [](const QByteArray &body, const QByteArray &type) {
        HttpResponse r;
        r.body = body;
        r.header("Content-Type", type);
        return r;
    };
    // "/problem" sends the text null under a "+json" type: decoded it is a JSON null, undecoded it
    // would be the string "null". "/text" is the opposite case, valid JSON that must stay a string
    // because of its type. An empty JSON body counts as null and not as a parse error.
    struct Case {
        const char *path;
        HttpResponse answer;
        QJsonValue data;
    } cases[] = {
        {"/object", HttpResponse::json(200, R"({"a":[1,2]})"), QJsonObject{{"a", QJsonArray{1, 2}}}},
        {"/array", HttpResponse::json(200, "[1]"), QJsonArray{1}},
        {"/scalar", HttpResponse::json(200, R"("done")"), QJsonValue("done")},
        {"/problem", typed("null", "application/problem+json; charset=utf-8"), QJsonValue()},
        {"/text", HttpResponse::text(200, R"({"not":"decoded"})"), QJsonValue(R"({"not":"decoded"})")},
        {"/empty", HttpResponse::json(200, ""), QJsonValue()},
    };
    const HttpClient http = client();
    for (const auto &c : cases) {
        server.route("GET", c.path, c.answer);
        Outcome outcome;
        http.get(QString::fromLatin1(c.path), &context, outcome.callback());
        ASSERT_TRUE(settle(outcome)) << c.path;
        ASSERT_TRUE(outcome.ok()) << c.path;
        EXPECT_EQ(outcome.response().data, c.data) << c.path;
    }

    // Large documents decode off the UI thread, with the same result.
    QJsonArray many;
    // Written compactly, the numbers 0 to 19999 take 88890 digits, 19999 commas and two brackets,
    // about 109 kB in all.
    for (int i = 0; i < 20000; ++i)
        many.append(i);
    server.route("GET", "/large",
                 HttpResponse::json(200, QJsonDocument(many).toJson(QJsonDocument::Compact)));
    Outcome large;
    http.get("/large", &context, large.callback());
    ASSERT_TRUE(settle(large));
    ASSERT_TRUE(large.ok());
    EXPECT_EQ(large.response().data.toArray().size(), 20000);
}

// Three answers that arrive but cannot be delivered as a success: an error status, a body that
// does not parse, and a header that is not valid text. The last two come with status 200, so the
// underlying kind is what tells them apart.
TEST_F(HttpClientTest, FailuresCarryTheirKind)
{
    HttpResponse notFound = HttpResponse::json(404, R"({"detail":"no such player"})");
    // Puts an id and a query into the reason phrase. The expected message has ":id" for the first
    // and nothing of the second.
    notFound.reason = "Not Found: https://fn.example/player/76561198000000001?key=abc";
    server.route("GET", "/missing", notFound);
    server.route("GET", "/broken-json", HttpResponse::json(200, "{nope"));
    // The byte 0xFC is "ü" in Latin-1 but never valid in UTF-8.
    server.route("GET", "/latin1-header", HttpResponse::json(200, "{}").header("X-Region", "M\xfcnchen"));
    const HttpClient http = client();

    Outcome missing;
    http.get("/missing", &context, missing.callback());
    ASSERT_TRUE(settle(missing));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, TransportErrorKind::BadResponse);
    // Must be fatal, because the next lines dereference the optional. The decoded error body stays
    // available to callers that want its detail.
    ASSERT_TRUE(missing.error().response.has_value());
    EXPECT_EQ(missing.error().response->status(), 404);
    EXPECT_EQ(missing.error().response->data.toObject().value("detail"), "no such player");
    // The server's reason phrase is redacted like any transport text.
    EXPECT_EQ(missing.error().message,
              "The server answered with status 404 Not Found: https://fn.example/player/:id");

    Outcome brokenJson;
    http.get("/broken-json", &context, brokenJson.callback());
    ASSERT_TRUE(settle(brokenJson));
    ASSERT_FALSE(brokenJson.ok());
    EXPECT_EQ(brokenJson.error().kind, TransportErrorKind::Unknown);
    EXPECT_EQ(brokenJson.error().underlying.kind, UnderlyingErrorKind::Format);

    Outcome latin1;
    http.get("/latin1-header", &context, latin1.callback());
    ASSERT_TRUE(settle(latin1));
    ASSERT_FALSE(latin1.ok());
    EXPECT_EQ(latin1.error().underlying.kind, UnderlyingErrorKind::HeaderFormat);
    EXPECT_TRUE(latin1.error().message.contains("X-Region"));
}

TEST_F(HttpClientTest, RefusedPortIsAConnectionError)
{
    // Listening without a port number makes the system pick a free one. Once the probe is closed
    // nothing listens there, and a connection attempt is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();

    BaseOptions options;
    options.baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
    const HttpClient http = client(options);
    Outcome outcome;
    http.get("/anything", &context, outcome.callback());
    ASSERT_TRUE(settle(outcome));
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().kind, TransportErrorKind::ConnectionError);
    EXPECT_EQ(outcome.error().underlying.kind, UnderlyingErrorKind::Socket);
}

TEST_F(HttpClientTest, SilentServerEndsInAReceiveTimeout)
{
    server.route("GET", "/silent", HttpResponse::stall());
    BaseOptions options;
    // The two limits differ so that the wait for a 2 s timer below finds the receive time-out and
    // not the connect time-out.
    options.connectTimeout = 5s;
    options.receiveTimeout = 2s;
    const HttpClient http = client(options);

    Outcome outcome;
    http.get("/silent", &context, outcome.callback());
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("/silent") == 1; }));
    ASSERT_TRUE(waitForTimer(clock, 2s)); // the request is out: the receive time-out runs
    // Checks both sides of the limit: after 1999 ms nothing may have arrived, and one more
    // millisecond reaches the full 2 s and ends the call.
    clock.advance(1999ms);
    drainEvents();
    EXPECT_FALSE(outcome.arrived());
    clock.advance(1ms);
    ASSERT_TRUE(settle(outcome));
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().kind, TransportErrorKind::ReceiveTimeout);
    EXPECT_TRUE(waitUntil([&] { return server.openConnections() == 0; })); // the transfer was aborted
}

TEST_F(HttpClientTest, ConnectionDroppedBeforeTheAnswerIsAProtocolError)
{
    // Every attempt is hung up on (the network layer itself tries again on a fresh connection).
    server.route("GET", "/drop", HttpResponse::stall());
    // The close is queued so that it happens after the server has finished emitting its signal,
    // not while it is still handling the request. Being connected to the signal, it also hits
    // repeated attempts.
    QObject::connect(&server, &LoopbackHttpServer::requestReceived, &context, [this] {
        QMetaObject::invokeMethod(
            &context, [this] { server.closeAllConnections(); }, Qt::QueuedConnection);
    });
    const HttpClient http = client();
    Outcome outcome;
    http.get("/drop", &context, outcome.callback());
    ASSERT_TRUE(settle(outcome));
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().kind, TransportErrorKind::Unknown);
    EXPECT_EQ(outcome.error().underlying.kind, UnderlyingErrorKind::HttpProtocol);
}

TEST_F(HttpClientTest, CancelEndsTheCallOnceAndAbortsTheTransfer)
{
    server.route("GET", "/silent", HttpResponse::stall());
    const HttpClient http = client();
    Outcome outcome;
    // The call deletes itself when it is done, so a plain pointer would dangle. The QPointer turns
    // null instead, and the test uses that to see the call is gone.
    QPointer<HttpCall> call = http.get("/silent", &context, outcome.callback());
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("/silent") == 1; }));
    ASSERT_TRUE(call);
    // The first cancel ends the call and the second must have no effect. The single delivery
    // checked at the end would become two if both reported.
    call->cancel();
    call->cancel();
    ASSERT_TRUE(settle(outcome));
    EXPECT_EQ(outcome.error().kind, TransportErrorKind::Cancelled);
    EXPECT_TRUE(waitUntil([&] { return server.openConnections() == 0 && !call; }));
    EXPECT_EQ(outcome.deliveries, 1);
}

TEST_F(HttpClientTest, NothingIsDeliveredToADestroyedContext)
{
    server.route("GET", "/ok", HttpResponse::json(200, "{}"));
    const HttpClient http = client();
    Outcome outcome;
    // On the heap so that it can be destroyed at a chosen moment, between starting the request and
    // its answer.
    auto gone = std::make_unique<QObject>();
    QPointer<HttpCall> call = http.get("/ok", gone.get(), outcome.callback());
    // No event loop has run since get(), so the callback cannot have been delivered yet.
    gone.reset();
    // The call must still finish and delete itself although nobody is left to receive its result.
    EXPECT_TRUE(waitUntil([&] { return !call; }));
    drainEvents();
    EXPECT_FALSE(outcome.arrived());
}

// The second server listens on another port, which makes it another origin even though the host is
// the same.
TEST_F(HttpClientTest, OriginBoundHeadersStayWithTheBaseOrigin)
{
    LoopbackHttpServer other;
    ASSERT_TRUE(other.listen());
    other.route("GET", "/x", HttpResponse::json(200, "{}"));
    server.route("GET", "/x", HttpResponse::json(200, "{}"));
    // Redirects elsewhere are not followed, so the key cannot travel with one.
    server.route("GET", "/moved",
                 HttpResponse::text(302, "").header("Location", other.url("/x").toEncoded()));

    BaseOptions options;
    options.headers.set("X-API-Key", "k-123456789");
    // Naming the header here limits it to requests for the base URL's origin; the value itself is
    // an ordinary client header.
    options.originBoundHeaders = {"X-API-Key"};
    const HttpClient http = client(options);

    Outcome own;
    Outcome foreign;
    Outcome moved;
    http.get("/x", &context, own.callback());
    http.get(other.url("/x").toString(), &context, foreign.callback());
    http.get("/moved", &context, moved.callback());
    ASSERT_TRUE(settle(own) && settle(foreign) && settle(moved));

    EXPECT_TRUE(own.ok());
    // The three calls run side by side, so the first logged request may be "/x" or "/moved". Both
    // go to the base origin and must carry the key.
    EXPECT_EQ(server.requests().first().header("X-API-Key"), "k-123456789");
    EXPECT_TRUE(foreign.ok());
    ASSERT_EQ(other.requestCount("/x"), 1);
    EXPECT_FALSE(other.requests().first().hasHeader("X-API-Key"));
    ASSERT_FALSE(moved.ok());
    // A redirect that is not followed reaches the caller as a bad response with its own status,
    // 302.
    EXPECT_EQ(moved.error().kind, TransportErrorKind::BadResponse);
    EXPECT_EQ(moved.error().statusCode(), 302);
    // Still the one direct request from above: the redirect to the same path added none.
    EXPECT_EQ(other.requestCount("/x"), 1);
}

TEST_F(HttpClientTest, RedirectsFollowTheRequestsPolicy)
{
    LoopbackHttpServer other;
    ASSERT_TRUE(other.listen());
    other.route("GET", "/x", HttpResponse::json(200, R"({"at":"other"})"));
    server.route("GET", "/x", HttpResponse::json(200, R"({"at":"home"})"));
    const auto redirectTo = [](const QUrl &to) {
        return HttpResponse::text(302, "").header("Location", to.toEncoded());
    };
    server.route("GET", "/same", redirectTo(server.url("/x")));
    server.route("GET", "/away", redirectTo(other.url("/x")));
    server.route("GET", "/hop1", redirectTo(server.url("/hop2")));
    server.route("GET", "/hop2", redirectTo(server.url("/x")));

    const auto anyHop = [](const QUrl &, const QUrl &) { return true; };
    const auto noHop = [](const QUrl &, const QUrl &) { return false; };
    // An empty allowHop leaves the default rule, which follows redirects within the origin only.
    // "/hop1" needs two hops, to "/hop2" and then to "/x", so a limit of 2 reaches the 200 and a
    // limit of 1 ends with the 302 of "/hop2".
    struct Case {
        const char *name;
        const char *path;
        std::function<bool(const QUrl &, const QUrl &)> allowHop;
        int maxHops;
        bool sendsKey; // an origin-bound header goes with the request
        int status;    // of the answer; 200 only when every hop was followed
        const char *at;
    } cases[] = {
        {"same origin by default", "/same", {}, 50, false, 200, "home"},
        {"another origin not by default", "/away", {}, 50, false, 302, nullptr},
        {"another origin when the rule allows", "/away", anyHop, 50, false, 200, "other"},
        {"a refusing rule holds at home", "/same", noHop, 50, false, 302, nullptr},
        {"as many hops as allowed", "/hop1", {}, 2, false, 200, "home"},
        {"one hop too many", "/hop1", {}, 1, false, 302, nullptr},
        {"a bound key stays home when the request moves on", "/away", anyHop, 50, true, 200, "other"},
        {"a bound key goes along within its origin", "/same", anyHop, 50, true, 200, "home"},
    };
    for (const Case &c : cases) {
        BaseOptions options;
        options.redirects.allowHop = c.allowHop;
        options.redirects.maxHops = c.maxHops;
        if (c.sendsKey) {
            options.headers.set("X-API-Key", "k-123456789");
            options.originBoundHeaders = {"X-API-Key"};
        }
        const HttpClient http = client(options);
        // Both logs start empty for each case, since the header checks below go through all logged
        // requests.
        server.clearLog();
        other.clearLog();
        Outcome outcome;
        http.get(QString::fromLatin1(c.path), &context, outcome.callback());
        ASSERT_TRUE(settle(outcome)) << c.name;
        // Covers the redirected requests as well as the first one: within the origin the key must
        // be on each hop, or on none if the case sends no key.
        for (const HttpRequest &request : server.requests())
            EXPECT_EQ(request.hasHeader("X-API-Key"), c.sendsKey) << c.name;
        for (const HttpRequest &request : other.requests())
            EXPECT_FALSE(request.hasHeader("X-API-Key")) << c.name;
        if (c.status == 200) {
            ASSERT_TRUE(outcome.ok()) << c.name << ": " << outcome.error().toString().toStdString();
            EXPECT_EQ(outcome.response().data.toObject().value("at"), QString::fromLatin1(c.at)) << c.name;
        } else {
            ASSERT_FALSE(outcome.ok()) << c.name;
            EXPECT_EQ(outcome.error().kind, TransportErrorKind::BadResponse) << c.name;
            EXPECT_EQ(outcome.error().statusCode(), c.status) << c.name;
            // In the refused cases the second server must not have been contacted at all, not
            // merely have had its answer dropped.
            EXPECT_EQ(other.requestCount(), 0) << c.name;
        }
    }

    // The rule sees each hop from where the transfer is to where it would go.
    QList<std::pair<QString, QString>> hops;
    BaseOptions options;
    options.redirects.allowHop = [&](const QUrl &from, const QUrl &to) {
        hops.append({from.path(), to.path()});
        return true;
    };
    Outcome outcome;
    // The client is a temporary and is gone once this statement ends, so the call has to carry on
    // without it.
    client(options).get("/hop1", &context, outcome.callback());
    ASSERT_TRUE(settle(outcome));
    EXPECT_TRUE(outcome.ok());
    EXPECT_EQ(hops, (QList<std::pair<QString, QString>>{{"/hop1", "/hop2"}, {"/hop2", "/x"}}));
}

TEST_F(HttpClientTest, ABodyOverTheCapEndsTheRequest)
{
    // At 1000 bytes the body fits a cap of 1000 exactly and exceeds 999 by one, which pins the cap
    // as inclusive.
    const QByteArray body(1000, 'b');
    HttpResponse chunked = HttpResponse::text(200, body);
    chunked.framing = HttpResponse::Framing::Chunked;
    // Ten writes of 100 bytes each: a cap of 999 still holds after 900 bytes and is broken only by
    // the last write.
    chunked.writeSize = 100;
    HttpResponse announced = HttpResponse::text(200, body.left(10)); // then silence
    // Announces 5000 bytes, sends 10 and goes silent. Counting received bytes would never reach
    // the cap of 1000, so only a check of the announced length can end this with the expected
    // error.
    announced.declaredLength = 5000;
    announced.stallAfterBytes = 10;
    HttpResponse untilClose = HttpResponse::endless(8 * 999);
    untilClose.framing = HttpResponse::Framing::UntilClose;
    server.route("GET", "/sized", HttpResponse::text(200, body));
    server.route("GET", "/chunked", chunked);
    server.route("GET", "/announced", announced);
    server.route("GET", "/endless", HttpResponse::endless(8 * 999));
    server.route("GET", "/until-close", untilClose);

    struct Case {
        const char *path;
        std::optional<qint64> requestCap; // else the client's cap
        qint64 clientCap;
        bool ok;
    } cases[] = {
        {"/sized", std::nullopt, kDefaultMaxResponseBytes, true},
        {"/sized", 1000, kDefaultMaxResponseBytes, true},
        {"/sized", 999, kDefaultMaxResponseBytes, false},
        {"/sized", std::nullopt, 999, false},
        {"/sized", 1000, 999, true}, // the request's own cap wins
        {"/chunked", 1000, kDefaultMaxResponseBytes, true},
        {"/chunked", 999, kDefaultMaxResponseBytes, false},    // no length announced: counted as it comes
        {"/announced", 1000, kDefaultMaxResponseBytes, false}, // refused on the announcement alone
        {"/endless", std::nullopt, 999, false},
        {"/until-close", 999, kDefaultMaxResponseBytes, false},
    };
    for (const Case &c : cases) {
        // Mirrors the precedence the client must follow, so the error message can be checked for
        // the cap that applied: with 1000 on the request and 999 on the client, it is 1000.
        const qint64 cap = c.requestCap.value_or(c.clientCap);
        SCOPED_TRACE(std::string(c.path) + " capped at " + std::to_string(cap));
        BaseOptions options;
        options.maxResponseBytes = c.clientCap;
        PerRequestOptions perRequest;
        perRequest.maxResponseBytes = c.requestCap;
        // Asks for the undecoded body, so that the successful cases can compare it byte for byte.
        perRequest.responseType = ResponseType::Bytes;
        Outcome outcome;
        client(options).get(QString::fromLatin1(c.path), &context, outcome.callback(), {}, perRequest);
        ASSERT_TRUE(settle(outcome));
        // Fatal on a mismatch, because the branches below read either the response or the error
        // according to the expected result.
        ASSERT_EQ(outcome.ok(), c.ok);
        if (c.ok) {
            EXPECT_EQ(outcome.response().rawBody, body);
            EXPECT_TRUE(outcome.response().data.isUndefined()) << "raw bytes are left undecoded";
        } else {
            EXPECT_EQ(outcome.error().kind, TransportErrorKind::Unknown);
            EXPECT_EQ(outcome.error().underlying.kind, UnderlyingErrorKind::ResponseTooLarge);
            EXPECT_EQ(outcome.error().message,
                      QStringLiteral("The response is larger than its size cap of %1 bytes").arg(cap));
        }
    }
    EXPECT_TRUE(waitUntil([&] { return server.openConnections() == 0; })) << "refused transfers were aborted";
}

TEST_F(HttpClientTest, ABodyQtCannotDecompressIsATransportFailure)
{
    const QByteArray json = R"({"ok":true})";
    const auto gzipped = [](const QByteArray &body) {
        return HttpResponse::json(200, body).header("Content-Encoding", "gzip");
    };
    // gzip itself accepts a member padded with zeros; Qt's decoder does not.
    const QByteArray padded = gzip(json) + QByteArray(16, '\0');
    // A gzip member ends in a four-byte CRC-32 followed by a four-byte length, so the eighth byte
    // from the end is the first of the checksum. Flipping one bit there leaves the data inflatable
    // but makes the check fail.
    QByteArray badChecksum = gzip(json);
    badChecksum[badChecksum.size() - 8] = char(badChecksum[badChecksum.size() - 8] ^ 0x01);
    // A few KiB that would inflate to 24 MiB: far past the ratio Qt accepts.
    const QByteArray bomb = gzip(QByteArray(24 * 1024 * 1024, ' '));
    // Deflate shrinks by at most about 1032 to 1, which brings 24 MiB down to roughly 24 KiB. The
    // check makes sure the compressed body is as small as the case needs.
    ASSERT_LT(bomb.size(), 64 * 1024);
    server.route("GET", "/gzip", gzipped(gzip(json)));
    server.route("GET", "/padded", gzipped(padded));
    server.route("GET", "/bad-checksum", gzipped(badChecksum));
    server.route("GET", "/bomb", gzipped(bomb));

    // The intact body goes first: it shows that gzip answers work in general, so the failures
    // below come from the altered bodies.
    const HttpClient http = client();
    Outcome good;
    http.get("/gzip", &context, good.callback());
    ASSERT_TRUE(settle(good));
    ASSERT_TRUE(good.ok()) << good.error().toString().toStdString();
    EXPECT_EQ(good.response().data.toObject().value("ok"), true);

    for (const char *path : {"/padded", "/bad-checksum", "/bomb"}) {
        SCOPED_TRACE(path);
        Outcome outcome;
        http.get(QString::fromLatin1(path), &context, outcome.callback());
        ASSERT_TRUE(settle(outcome));
        // A wrongly delivered body is reported with its status and size and the loop goes on,
        // since error() has nothing to read in that case.
        if (outcome.ok()) {
            ADD_FAILURE() << "delivered as status " << outcome.response().status() << " with "
                          << outcome.response().rawBody.size() << " bytes";
            continue;
        }
        EXPECT_EQ(outcome.error().kind, TransportErrorKind::Unknown);
        EXPECT_EQ(outcome.error().underlying.kind, UnderlyingErrorKind::Other);
        // The server did answer with status 200, but no response may be attached, or callers could
        // take the damaged body for a usable one.
        EXPECT_FALSE(outcome.error().response.has_value());
    }
}

TEST_F(HttpClientTest, TheDeadlineBoundsTheWholeCallRedirectsIncluded)
{
    // One byte every 15 s: never silent long enough for the 20 s receive time-out.
    HttpResponse trickle = HttpResponse::text(200, QByteArray(100, 't'));
    trickle.writeSize = 1;
    trickle.writeInterval = 15s;
    HttpResponse slowRedirect = HttpResponse::text(302, "").header("Location", "/trickle");
    slowRedirect.delay = 10s;
    server.route("GET", "/trickle", trickle);
    server.route("GET", "/moved", slowRedirect);

    BaseOptions options;
    options.connectTimeout = 20s;
    options.receiveTimeout = 20s;
    PerRequestOptions perRequest;
    // Counts from the start of the call and is not restarted by received bytes or by a redirect,
    // unlike the receive time-out.
    perRequest.deadline = 60s;
    const HttpClient http = client(options);
    struct Case {
        const char *path;
        std::chrono::milliseconds firstByte; // when the trickle starts
    } cases[] = {{"/trickle", 0s}, {"/moved", 10s}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        server.clearLog();
        // Taken before the call starts, so that it matches the moment the deadline begins to
        // count.
        const auto start = clock.now();
        Outcome outcome;
        http.get(QString::fromLatin1(c.path), &context, outcome.callback(), {}, perRequest);
        // The redirect is held back for 10 s of manual time. The request must have reached the
        // server before the clock moves, or its delay would start late.
        if (c.firstByte > 0s) {
            ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
            clock.advance(c.firstByte);
        }
        ASSERT_TRUE(waitUntil([&] { return server.requestCount("/trickle") == 1; }));
        // Each byte restarts the receive time-out; the deadline keeps counting from the start.
        while (clock.now() - start + 15s < 60s) {
            // Waits until the timer for the next byte is pending; advancing earlier would skip
            // past a byte not yet scheduled. The clock stops at 45 s for "/trickle" (0, 15, 30,
            // 45) and at 55 s for "/moved" (10, 25, 40, 55).
            ASSERT_TRUE(waitForTimer(clock, 15s));
            clock.advance(15s);
        }
        // What remains is 15 s for "/trickle" and 5 s for "/moved", both short of the 20 s receive
        // time-out, so only the deadline can end the call here.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(start + 60s - clock.now());
        ASSERT_TRUE(waitForTimer(clock, left));
        clock.advance(left - 1ms);
        drainEvents();
        EXPECT_FALSE(outcome.arrived());
        clock.advance(1ms);
        ASSERT_TRUE(settle(outcome));
        ASSERT_FALSE(outcome.ok());
        // A missed deadline shares its kind with the receive time-out; the message is what tells
        // the two apart.
        EXPECT_EQ(outcome.error().kind, TransportErrorKind::ReceiveTimeout);
        EXPECT_EQ(outcome.error().message, "The request did not finish within 60000 ms");
        EXPECT_TRUE(waitUntil([&] { return server.openConnections() == 0; })) << "the transfer was aborted";
        drainEvents();
        // A time-out timer left behind by the finished call would still be counted here, and could
        // disturb the next case.
        EXPECT_EQ(clock.pendingTimers(), 0);
    }
}

// Throws from one hook, before or after handing its subject on.
class ThrowingInterceptor final : public Interceptor {
public:
    enum class Hook { Request, Response, Error };
    // With afterNext false the subject is never handed on before the throw, so the client has to
    // finish the call itself; with true the chain has already moved on when the exception arrives.
    ThrowingInterceptor(Hook hook, bool afterNext) : m_hook(hook), m_afterNext(afterNext) {}
    void onRequest(RequestOptions options, RequestInterceptorHandler handler) override
    {
        // The lambda captures locals by reference, which works because run() calls it before
        // returning and at most once, so the subject is moved only once.
        run(Hook::Request, [&] { handler.next(std::move(options)); });
    }
    void onResponse(ApiResponse response, ResponseInterceptorHandler handler) override
    {
        run(Hook::Response, [&] { handler.next(std::move(response)); });
    }
    void onError(TransportError error, ErrorInterceptorHandler handler) override
    {
        run(Hook::Error, [&] { handler.next(std::move(error)); });
    }

private:
    void run(Hook hook, const std::function<void()> &next)
    {
        // Hooks other than the chosen one just pass their subject on, so one class covers all six
        // cases.
        if (hook != m_hook) {
            next();
            return;
        }
        if (m_afterNext)
            next();
        throw std::runtime_error("hook broke");
    }
    Hook m_hook;
    bool m_afterNext;
};

TEST_F(HttpClientTest, AThrowingInterceptorEndsTheCallButNeverHidesAnError)
{
    using Hook = ThrowingInterceptor::Hook;
    server.route("GET", "/ok", HttpResponse::json(200, "{}"));
    server.route("GET", "/fail", HttpResponse::json(500, "{}"));
    // A throw before handing on replaces the result with an "interceptor failed" error, except in
    // the error hook, where the original 500 must go on. A throw after handing on changes nothing,
    // as the result is already on its way. The request hook that throws early keeps the request
    // from being sent, hence its 0 requests.
    struct Case {
        const char *name;
        Hook hook;
        bool afterNext;
        const char *path;
        int requests;
        std::optional<int> status; // the answer that reached the caller, as a response or error
        bool ok;
    } cases[] = {
        {"request hook", Hook::Request, false, "/ok", 0, std::nullopt, false},
        {"response hook", Hook::Response, false, "/ok", 1, std::nullopt, false},
        {"error hook passes the error on", Hook::Error, false, "/fail", 1, 500, false},
        {"request hook after handing on", Hook::Request, true, "/ok", 1, 200, true},
        {"response hook after handing on", Hook::Response, true, "/ok", 1, 200, true},
        {"error hook after handing on", Hook::Error, true, "/fail", 1, 500, false},
    };
    for (const Case &c : cases) {
        QStringList log;
        HttpClient http = client();
        http.addInterceptor(std::make_shared<ThrowingInterceptor>(c.hook, c.afterNext));
        // Added after the throwing interceptor, so its log shows what that one let through.
        http.addInterceptor(std::make_shared<LoggingInterceptor>("after", log));
        server.clearLog();
        Outcome outcome;
        http.get(QString::fromLatin1(c.path), &context, outcome.callback());
        ASSERT_TRUE(settle(outcome)) << c.name;
        EXPECT_EQ(server.requests().size(), c.requests) << c.name;
        ASSERT_EQ(outcome.ok(), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(outcome.response().status(), *c.status) << c.name;
        } else if (c.status) {
            EXPECT_EQ(outcome.error().kind, TransportErrorKind::BadResponse) << c.name;
            EXPECT_EQ(outcome.error().statusCode(), c.status) << c.name;
            if (c.hook == Hook::Error) { // the next error handler still saw it
                EXPECT_TRUE(log.contains("after error 500")) << c.name;
            }
        } else {
            EXPECT_EQ(outcome.error().kind, TransportErrorKind::Unknown) << c.name;
            EXPECT_EQ(outcome.error().message, "An interceptor failed: hook broke") << c.name;
        }
        drainEvents();
        // Throwing after handing on is where a second delivery could slip in, once from the chain
        // and once from the exception.
        EXPECT_EQ(outcome.deliveries, 1) << c.name;
    }
}

TEST_F(HttpClientTest, ResultsReachAContextOnAnotherThreadAsACopy)
{
    server.route("GET", "/ok", HttpResponse::json(200, R"({"n":7})"));
    QThread worker;
    worker.start();
    QObject remote;
    remote.moveToThread(&worker);
    // The worker is held busy until the call has deleted itself here, so the callback can only
    // run after the call is gone.
    QSemaphore release;
    // Queued on the worker's event loop ahead of the result, so it blocks that thread until the
    // semaphore is released.
    QMetaObject::invokeMethod(&remote, [&] { release.acquire(); }, Qt::QueuedConnection);

    // Written on the worker and read on this thread, hence atomic.
    std::atomic<QThread *> ranOn = nullptr;
    std::atomic<int> value = 0;
    const HttpClient http = client();
    QPointer<HttpCall> call = http.get("/ok", &remote, [&](const HttpResult &result) {
        // Stored before ranOn because the test waits on ranOn: once that is set, the value is sure
        // to be there.
        value = result.isOk() ? result.response().data.toObject().value("n").toInt() : -1;
        ranOn = QThread::currentThread();
    });
    // Only when the call is gone is the worker let loose. A result handed over by reference into
    // the call would be dangling by then.
    EXPECT_TRUE(waitUntil([&] { return !call; }));
    release.release();
    EXPECT_TRUE(waitUntil([&] { return ranOn.load() != nullptr; }));
    EXPECT_EQ(ranOn.load(), &worker);
    EXPECT_EQ(value.load(), 7);
    // The thread must have stopped before the locals go out of scope: destroying a running QThread
    // is fatal, and the remote object belongs to that thread.
    worker.quit();
    worker.wait();
}

TEST_F(HttpClientTest, TimingMarksAcceptedErrorStatusesAsFailed)
{
    // A client that accepts 304 and 404 as answers, as the static-data client does.
    BaseOptions options;
    // With this rule 304 and 404 arrive as responses and only 500 as an error, so the recorder
    // sees both paths through the interceptor.
    options.validateStatus = [](int status) { return status == 200 || status == 304 || status == 404; };
    HttpClient http = client(options);
    RecordingPerfRecorder perf;
    http.addInterceptor(std::make_shared<PerfInterceptor>(perf));
    server.route("GET", "/index/304", HttpResponse::text(304, ""));
    server.route("GET", "/index/404", HttpResponse::text(404, "gone"));
    server.route("GET", "/index/500", HttpResponse::text(500, "boom"));

    for (const char *path : {"/index/304", "/index/404", "/index/500"}) {
        Outcome outcome;
        http.get(QString::fromLatin1(path), &context, outcome.callback());
        ASSERT_TRUE(settle(outcome)) << path;
    }
    QList<std::pair<QString, bool>> recorded;
    for (const auto &operation : perf.operations) {
        EXPECT_GE(operation.ms, 0.0);
        recorded.append({operation.name, operation.failed});
    }
    // The number in the path becomes ":id", which gives all three requests one name; their order
    // tells them apart. 304 counts as a success, while 404 counts as failed although the client
    // accepted it.
    EXPECT_EQ(recorded, (QList<std::pair<QString, bool>>{{"http GET /index/:id", false},
                                                         {"http GET /index/:id", true},
                                                         {"http GET /index/:id", true}}));
}

TEST(NetworkInfo, AnswersOnceAndOnlyToALiveContext)
{
    SystemReachabilityChecker checker;
    NetworkInfo info(checker);
    QObject context;
    int answers = 0;
    // The callback must come through the event loop even when the answer is known at once, so
    // callers can finish their own setup first.
    info.isConnected(&context, [&](bool) { ++answers; });
    EXPECT_EQ(answers, 0); // never inside the call
    EXPECT_TRUE(waitUntil([&] { return answers == 1; }));

    auto gone = std::make_unique<QObject>();
    info.isConnected(gone.get(), [&](bool) { ++answers; });
    // The context is destroyed while the answer is pending. The count has to stay at 1, the answer
    // from the first query.
    gone.reset();
    drainEvents();
    EXPECT_EQ(answers, 1);
}

TEST(TransportText, KeepsIdsAndQueriesOutOfMessages)
{
    // The Steam id becomes ":id" and the query disappears with its key, while host, route and the
    // server's reply stay readable for diagnosis.
    const QString text = redactTransportText(
        "Error transferring https://fn.example/stats-api-dev/player/76561198000000001/history?api_key=abc - "
        "server "
        "replied: Not Found");
    EXPECT_EQ(
        text,
        "Error transferring https://fn.example/stats-api-dev/player/:id/history - server replied: Not Found");
}


TEST(TransportText, SecretsInAUrlAreRedactedBeforeTheUrlIsShortened)
{
    // Shortening lower-cases the host and percent-encodes the path, which would hide these secrets
    // from a redactor that came after it.
    struct Case {
        QString secret;
        QString url;
    };
    // The first secret sits in the host, where lower-casing would turn it into "tenant7qxwz". The
    // second sits in the path, where "|" and "^" would become %7C and %5E. Neither result matches
    // the registered text any more.
    const Case cases[] = {
        {"Tenant7QxWz", "https://Tenant7QxWz.example/v1/items"},
        {"k3y|with^bars", "https://fn.example/v1/k3y|with^bars/items"},
    };
    for (const Case &c : cases) {
        // Registered secrets are shared static state, so each case starts with its own secret
        // alone.
        SecretRedactor::clearSecrets();
        SecretRedactor::registerSecret(c.secret);
        const QString text = redactTransportText("Error transferring " + c.url + " - server replied: Not Found");
        // Compared in lower case so that a leaked secret is found even if its capitals were
        // changed on the way.
        const QString lower = text.toLower();
        for (const QString &form : {c.secret, QString::fromLatin1(QUrl::toPercentEncoding(c.secret))})
            EXPECT_FALSE(lower.contains(form.toLower())) << text.toStdString();
        // Shows that the secret was really replaced, and that the text did not merely lose the
        // whole URL.
        EXPECT_TRUE(text.contains(SecretRedactor::kReplacement)) << text.toStdString();
    }
    // Keeps the last secret from affecting the text of tests that run later in the same process.
    SecretRedactor::clearSecrets();
}

} // namespace
