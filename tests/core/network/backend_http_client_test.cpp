/*
 * Exercises the backend HTTP client end to end: real requests travel to a loopback server, while
 * waits and time-outs run on a manual clock. A test scripts the server's answers, sends a request
 * and lets an Outcome collect the result. It then moves the clock from one expected timer to the
 * next. The order matters: a retry timer exists only once the reply has crossed the socket, so a
 * test waits for the timer before it advances the clock. Request counts, pending timers and
 * recorded timings then show what the client did besides delivering its result.
 */
#include "core/network/api_path.h"
#include "core/network/backend_endpoints.h"
#include "core/network/backend_hosts.h"
#include "core/network/backend_http_client.h"
#include "core/network/client_identity.h"
#include "loopback_http_server.h"
#include "fake_services.h"
#include "manual_clock.h"
#include "network_test_support.h"
#include "console_capture.h"

#include <QJsonObject>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// The path as the server sees it on the wire, and the key under which answers are scripted and
// requests counted. It must stay equal to what historyPath() builds, or the requests would miss
// the scripted answers.
const QByteArray kHistory = "/player/76561198000000001/history";

QString historyPath()
{
    return ApiPath("player").steamId("76561198000000001").add("history").toString();
}

// A backend client against a loopback server, on the manual clock, with its own performance
// monitor and no jitter.
class BackendHttpClientTest : public ::testing::Test {
protected:
    // The server must listen before client() is called, because the base URL is taken from it.
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        // Fixed here, so that no test computes the process-wide set from stand-in endpoints.
        setKestrevanBackendHostsForTesting(QSet<QString>());
    }

    // Both overrides are process-wide, so they are dropped here even when a failed assertion ends
    // a test early. Left in place, they would leak into later tests.
    void TearDown() override
    {
        setKestrevanBackendHostsForTesting(std::nullopt);
        BackendEndpoints::setForTesting(std::nullopt);
    }

    // A draw of 0.5 is the middle of the jitter range and leaves a wait unchanged, so tests can
    // expect exactly 1000, 3000 and 7000 ms. The trailing slash is chopped off the base because
    // request paths bring their own leading one.
    BackendHttpClient client()
    {
        BackendHttpClient::Settings settings;
        settings.random = [] { return 0.5; };
        return BackendHttpClient(server.url("/").toString().chopped(1), sinks(), settings);
    }

    // The hibernation callback reads the flag when it is called, not when the client is built, so
    // a test can flip it in the middle of a request. It captures the fixture, so a client must not
    // be used after the fixture is gone.
    NetworkSinks sinks() { return NetworkSinks{&perf, [this] { return hibernating; }}; }

    // How often an operation was timed, and how many of those failed.
    struct Timed {
        qsizetype count = 0;
        qsizetype failures = 0;
    };
    // Counts attempts rather than calls: a request that is retried three times adds four to the
    // count under one name.
    Timed timed(const QString &name) const
    {
        Timed result;
        for (const auto &operation : perf.named(name)) {
            ++result.count;
            result.failures += operation.failed ? 1 : 0;
        }
        return result;
    }

    // Declared before the override, which refers to it; members are destroyed in reverse order, so
    // the override ends while the clock still exists.
    ManualClock clock;
    ScopedClockOverride clockOverride{clock};
    RecordingPerfRecorder perf;
    bool hibernating = false;
    LoopbackHttpServer server;
    QObject context;
};

// The three queued 502 answers are used up first, then the standing route answers 200, which makes
// four requests for one call. The caller sees only the success, with the number of retries in the
// request options. The timings keep the three failures, filed under a name in which the Steam id
// is replaced by :id, so that different players share one operation.
TEST_F(BackendHttpClientTest, TransientFailuresAreRetriedAndEveryAttemptIsTimed)
{
    for (int i = 0; i < 3; ++i)
        server.enqueue("GET", kHistory, HttpResponse::json(502, R"({"error":"bad gateway"})"));
    server.route("GET", kHistory, HttpResponse::json(200, R"({"matches":[]})"));
    const BackendHttpClient http = client();

    Outcome outcome;
    http.get(historyPath(), &context, outcome.callback());
    for (const auto backoff : {1000ms, 3000ms, 7000ms}) {
        ASSERT_TRUE(waitForTimer(clock, backoff)) << backoff.count();
        clock.advance(backoff);
    }
    ASSERT_TRUE(settle(outcome));
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.response().data.toObject().value("matches").toArray().size(), 0);
    EXPECT_EQ(outcome.response().requestOptions.extra.value("transient_retry_count"), 3);
    EXPECT_EQ(server.requestCount(kHistory), 4);

    const Timed stats = timed("http GET /player/:id/history");
    EXPECT_EQ(stats.count, 4);
    EXPECT_EQ(stats.failures, 3);
}

// The route never recovers, so after waits of 1, 3 and 7 s the fourth 503 is handed to the caller
// as a BadResponse instead of starting another wait.
TEST_F(BackendHttpClientTest, TransientRetriesStopAfterThree)
{
    server.route("GET", kHistory, HttpResponse::json(503, "{}"));
    const BackendHttpClient http = client();
    Outcome outcome;
    http.get(historyPath(), &context, outcome.callback());
    for (const auto backoff : {1000ms, 3000ms, 7000ms}) {
        ASSERT_TRUE(waitForTimer(clock, backoff));
        clock.advance(backoff);
    }
    ASSERT_TRUE(settle(outcome));
    EXPECT_EQ(outcome.error().kind, TransportErrorKind::BadResponse);
    EXPECT_EQ(outcome.error().statusCode(), 503);
    EXPECT_EQ(server.requestCount(kHistory), 4);
}

// The draw scales a wait between 0.8 and 1.2 times its base: 0.0 turns 1000 ms into 800, 1.0 turns
// 3000 into 3600, and 7.5, clamped to 1, turns 7000 into 8400.
TEST_F(BackendHttpClientTest, TransientWaitsAreJitteredAndBoundedByTheBudget)
{
    server.route("GET", "/flaky", HttpResponse::json(502, "{}"));
    // Holds exactly one draw for each wait. takeFirst() needs a non-empty list, so a further draw
    // would break the test.
    QList<double> draws = {0.0, 1.0, 7.5}; // the last is out of range and clamps to 1
    BackendHttpClient::Settings settings;
    settings.random = [&draws] { return draws.takeFirst(); };
    const BackendHttpClient jittered(server.url("/").toString().chopped(1), sinks(), settings);

    Outcome outcome;
    jittered.get("/flaky", &context, outcome.callback());
    for (const auto wait : {800ms, 3600ms, 8400ms}) {
        ASSERT_TRUE(waitForTimer(clock, wait)) << wait.count();
        clock.advance(wait);
    }
    ASSERT_TRUE(settle(outcome));
    EXPECT_EQ(server.requestCount("/flaky"), 4);

    // Two waits of 20 s would end 40 s after the first dispatch: only the first is taken.
    server.clearLog();
    server.route("GET", "/slow-retry", HttpResponse::json(503, "{}").header("Retry-After", "20"));
    Outcome budget;
    // The client is a temporary that is destroyed at the end of this statement, while the request
    // and its retry go on. A call in flight must therefore not depend on the client object that
    // started it.
    client().get("/slow-retry", &context, budget.callback());
    ASSERT_TRUE(waitForTimer(clock, 20s));
    clock.advance(20s);
    ASSERT_TRUE(settle(budget));
    EXPECT_EQ(budget.error().statusCode(), 503);
    EXPECT_EQ(server.requestCount("/slow-retry"), 2);
}

// In each case one answer must end the call, for a different reason: the method, a wait beyond the
// budget, an opt-out by the caller, or a body that marks the 429 as a used-up limit. The last
// holds although the body also names a wait of one second, which an ordinary 429 would honour.
TEST_F(BackendHttpClientTest, RequestsThatMustNotBeRepeatedFailAtOnce)
{
    struct Case {
        const char *name;
        std::function<void(const BackendHttpClient &, Outcome &)> send;
        HttpResponse answer;
    };
    const Case cases[] = {
        {"POST",
         [this](const BackendHttpClient &http, Outcome &o) {
             http.post("/report", QJsonObject{{"a", 1}}, &context, o.callback());
         },
         HttpResponse::json(502, "{}")},
        {"503 asking for more than the budget",
         [this](const BackendHttpClient &http, Outcome &o) { http.get("/report", &context, o.callback()); },
         HttpResponse::json(503, "{}").header("Retry-After", "40")},
        {"no_transient_retry",
         [this](const BackendHttpClient &http, Outcome &o) {
             PerRequestOptions options;
             options.extra.insert("no_transient_retry", true);
             http.get("/report", &context, o.callback(), {}, options);
         },
         HttpResponse::json(504, "{}")},
        {"limit_reached",
         [this](const BackendHttpClient &http, Outcome &o) { http.get("/report", &context, o.callback()); },
         HttpResponse::json(429, R"({"status":"limit_reached","retry_after_seconds":1})")},
    };
    for (const auto &c : cases) {
        server.clearLog();
        // The empty method lets one route answer both the POST and the GET cases.
        server.route("", "/report", c.answer);
        const BackendHttpClient http = client();
        Outcome outcome;
        c.send(http, outcome);
        ASSERT_TRUE(settle(outcome)) << c.name;
        ASSERT_FALSE(outcome.ok()) << c.name;
        EXPECT_EQ(outcome.error().statusCode(), c.answer.status) << c.name;
        EXPECT_EQ(server.requestCount("/report"), 1) << c.name;
        // Events are drained first, so that work queued behind the delivery has run before the
        // timers are counted. A count of zero also means that the safety net's own timer has been
        // removed.
        drainEvents();
        EXPECT_EQ(clock.pendingTimers(), 0) << c.name; // no retry waiting either
    }
}

// The hibernation flag is consulted twice: when a failure arrives, before a wait is started, and
// again when the wait ends. In both cases the caller gets the 502 already in hand. The log is not
// cleared between the halves, so the second request brings the total to two, not one.
TEST_F(BackendHttpClientTest, NoTransientRetryWhileHibernating)
{
    server.route("GET", kHistory, HttpResponse::json(502, "{}"));
    const BackendHttpClient http = client();

    hibernating = true;
    Outcome atOnce;
    http.get(historyPath(), &context, atOnce.callback());
    ASSERT_TRUE(settle(atOnce));
    EXPECT_EQ(atOnce.error().statusCode(), 502);
    EXPECT_EQ(server.requestCount(kHistory), 1);

    // Hibernation that begins during the wait cancels the retry after the wait.
    hibernating = false;
    Outcome afterWait;
    http.get(historyPath(), &context, afterWait.callback());
    ASSERT_TRUE(waitForTimer(clock, 1s));
    hibernating = true;
    clock.advance(1s);
    ASSERT_TRUE(settle(afterWait));
    EXPECT_EQ(afterWait.error().statusCode(), 502);
    EXPECT_EQ(server.requestCount(kHistory), 2);
}

// The first answer asks for 120 s and is held to 60. In the second, the body's 7 s wins over the
// header's 0, and it is accepted although it is written as a string.
TEST_F(BackendHttpClientTest, RateLimitWaitsAsTheServerAsksUpToAMinute)
{
    server.enqueue("GET", "/busy", HttpResponse::json(429, "{}").header("Retry-After", "120"));
    server.enqueue("GET", "/busy",
                   HttpResponse::json(429, R"({"retry_after_seconds":"7"})").header("Retry-After", "0"));
    server.route("GET", "/busy", HttpResponse::json(200, R"({"ok":1})"));
    const BackendHttpClient http = client();

    Outcome outcome;
    http.get("/busy", &context, outcome.callback());
    ASSERT_TRUE(waitForTimer(clock, 60s));
    // One second short of the limit nothing may have been sent; the remaining second releases the
    // second request.
    clock.advance(59s);
    drainEvents();
    EXPECT_EQ(server.requestCount("/busy"), 1);
    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("/busy") == 2; }));
    ASSERT_TRUE(waitForTimer(clock, 7s));
    clock.advance(7s);
    ASSERT_TRUE(settle(outcome));
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.response().requestOptions.extra.value("rate_limit_retry_count"), 2);
}

// With no hint from the server the waits double: 1, 2, then 4 s. Switching off transient retries
// leaves them in force, because the two kinds of retry have separate switches. The log numbers the
// three retries, while its last line counts all four attempts.
TEST_F(BackendHttpClientTest, RateLimitBacksOffWithoutTransientRetries)
{
    server.route("", "/lesson", HttpResponse::json(429, "{}"));
    const BackendHttpClient http = client();
    ConsoleCapture console;

    PerRequestOptions options;
    options.extra.insert("no_transient_retry", true);
    Outcome outcome;
    http.get("/lesson", &context, outcome.callback(), {}, options);
    for (const auto backoff : {1s, 2s, 4s}) {
        ASSERT_TRUE(waitForTimer(clock, backoff));
        clock.advance(backoff);
    }
    ASSERT_TRUE(settle(outcome));
    EXPECT_EQ(outcome.error().statusCode(), 429);
    EXPECT_EQ(server.requestCount("/lesson"), 4);
    EXPECT_EQ(timed("http GET /lesson").count, 4);
    EXPECT_EQ(console.lines().filter("[RateLimit]"),
              QStringList({"[RateLimit] 429 on /lesson (attempt 1/3) — backing off 1000ms",
                           "[RateLimit] 429 on /lesson (attempt 2/3) — backing off 2000ms",
                           "[RateLimit] 429 on /lesson (attempt 3/3) — backing off 4000ms",
                           "[RateLimit] giving up on /lesson after 4 attempts — letting 429 propagate"}));

    // Sent through the underlying client with "no_retry_on_429", a 429 comes back at once.
    server.clearLog();
    PerRequestOptions noRetry;
    noRetry.extra.insert("no_retry_on_429", true);
    Outcome direct;
    http.httpClient().post("/lesson", "{}", &context, direct.callback(), {}, noRetry);
    ASSERT_TRUE(settle(direct));
    EXPECT_EQ(direct.error().statusCode(), 429);
    ASSERT_TRUE(direct.error().response.has_value());
    EXPECT_EQ(server.requestCount("/lesson"), 1);
}

// Two failures that never yield a response but are treated differently: the receive time-out is
// final, whereas the refused connection goes through the full series of backoffs before it is
// delivered.
TEST_F(BackendHttpClientTest, TransportFailuresReachTheCallerWithTheirKind)
{
    // A silent server: the receive time-out ends the call, and a time-out is never retried.
    server.route("GET", "/silent", HttpResponse::stall());
    PerRequestOptions shortTimeouts;
    shortTimeouts.connectTimeout = 5s;
    shortTimeouts.receiveTimeout = 2s;
    Outcome silent;
    client().get("/silent", &context, silent.callback(), {}, shortTimeouts);
    // Waiting until the server has the request makes sure that the connection stands, so the 2 s
    // receive limit is the one running, not the 5 s connect limit.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("/silent") == 1; }));
    ASSERT_TRUE(waitForTimer(clock, 2s));
    clock.advance(2s);
    ASSERT_TRUE(settle(silent));
    EXPECT_EQ(silent.error().kind, TransportErrorKind::ReceiveTimeout);
    drainEvents();
    EXPECT_EQ(server.requestCount("/silent"), 1);
    EXPECT_EQ(clock.pendingTimers(), 0);

    // A refused port: a connection error, retried as transient trouble, then handed on.
    QTcpServer probe;
    // Listening for a moment and closing again yields a port number on which nothing answers.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    BackendHttpClient::Settings settings;
    settings.random = [] { return 0.5; };
    Outcome refused;
    BackendHttpClient(closed, sinks(), settings).get("/refused", &context, refused.callback());
    for (const auto backoff : {1000ms, 3000ms, 7000ms}) {
        ASSERT_TRUE(waitForTimer(clock, backoff)) << backoff.count();
        clock.advance(backoff);
    }
    ASSERT_TRUE(settle(refused));
    EXPECT_EQ(refused.error().kind, TransportErrorKind::ConnectionError);
    EXPECT_EQ(refused.error().requestOptions.extra.value("transient_retry_count"), 3);
    const Timed attempts = timed("http GET /refused");
    EXPECT_EQ(attempts.count, 4);
    EXPECT_EQ(attempts.failures, 4);
}

// The safety net spans the whole call, waits included, and is not restarted by a retry. It fires
// 90 s after the start: 60 s go to the first wait, so 30 s remain when the second 60 s wait
// begins, and that wait would have ended only at 120 s.
TEST_F(BackendHttpClientTest, SafetyNetCancelsTheRequestAndItsRetries)
{
    server.route("GET", "/busy", HttpResponse::json(429, "{}").header("Retry-After", "120"));
    const BackendHttpClient http = client();
    PerRequestOptions shortTimeouts;
    shortTimeouts.connectTimeout = 5s;
    shortTimeouts.receiveTimeout = 5s;

    Outcome outcome;
    http.get("/busy", &context, outcome.callback(), {}, shortTimeouts);
    ASSERT_TRUE(waitForTimer(clock, 60s));
    clock.advance(60s);
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("/busy") == 2; }));
    ASSERT_TRUE(waitForTimer(clock, 30s)); // the safety net, before the second 60 s wait ends
    clock.advance(30s);
    ASSERT_TRUE(settle(outcome));
    EXPECT_EQ(outcome.error().kind, TransportErrorKind::ReceiveTimeout);
    EXPECT_EQ(outcome.error().message, "Request timed out (safety net)");
    EXPECT_EQ(outcome.error().requestOptions.path, "/busy");

    drainEvents();
    EXPECT_EQ(clock.pendingTimers(), 0); // the pending retry is gone
    // Goes far past the end of the cancelled wait: a retry that had survived would show as a third
    // request, and a second callback as a second delivery.
    clock.advance(10min);
    drainEvents();
    EXPECT_EQ(server.requestCount("/busy"), 2);
    EXPECT_EQ(outcome.deliveries, 1);
}

// Zero switches off the connect and receive limits, which leaves the 90 s net as the only timer.
// The server must also see the connection close, which shows that the transfer was aborted and not
// merely forgotten by the caller.
TEST_F(BackendHttpClientTest, SafetyNetAbortsAHangingTransfer)
{
    server.route("GET", "/hang", HttpResponse::stall());
    const BackendHttpClient http = client();
    PerRequestOptions noTimeouts; // only the safety net bounds it
    noTimeouts.connectTimeout = 0ms;
    noTimeouts.receiveTimeout = 0ms;

    Outcome outcome;
    http.get("/hang", &context, outcome.callback(), {}, noTimeouts);
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("/hang") == 1; }));
    ASSERT_TRUE(waitForTimer(clock, 90s));
    clock.advance(90s);
    ASSERT_TRUE(settle(outcome));
    EXPECT_EQ(outcome.error().message, "Request timed out (safety net)");
    EXPECT_TRUE(waitUntil([&] { return server.openConnections() == 0; }));
    drainEvents();
    EXPECT_EQ(outcome.deliveries, 1);
}

TEST_F(BackendHttpClientTest, AnEndlessBodyEndsAtItsCapAndIsNotRetried)
{
    server.route("GET", "/endless", HttpResponse::endless(8 * 4096));
    const BackendHttpClient http = client();
    // compose() shows the options a request would get without sending it, here the default cap
    // that applies when the caller sets none.
    EXPECT_EQ(http.httpClient().compose("GET", "/endless").maxResponseBytes, kDefaultMaxResponseBytes);

    PerRequestOptions capped; // a small cap, so the test needs no large body
    capped.maxResponseBytes = 4096;
    Outcome outcome;
    http.get("/endless", &context, outcome.callback(), {}, capped);
    ASSERT_TRUE(settle(outcome));
    ASSERT_FALSE(outcome.ok());
    // The general kind says only Unknown; callers that want to tell an oversized body from other
    // failures must look at the underlying error.
    EXPECT_EQ(outcome.error().kind, TransportErrorKind::Unknown);
    EXPECT_EQ(outcome.error().underlying.kind, UnderlyingErrorKind::ResponseTooLarge);
    drainEvents();
    EXPECT_EQ(clock.pendingTimers(), 0); // no retry waits
    EXPECT_EQ(server.requestCount("/endless"), 1);
}

// A redirect to another scheme is not followed; the 302 itself is delivered as a bad response. The
// request count covers all paths, so it would also reveal a retry.
TEST_F(BackendHttpClientTest, ARedirectOutOfHttpIsFinal)
{
    const BackendHttpClient http = client();
    for (const char *location : {"file:///etc/passwd", "ftp://127.0.0.1/x", "qrc:/assets/x.json"}) {
        SCOPED_TRACE(location);
        server.clearLog();
        server.route("GET", "/moved", HttpResponse::text(302, "").header("Location", location));
        Outcome outcome;
        http.get("/moved", &context, outcome.callback());
        ASSERT_TRUE(settle(outcome));
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error().kind, TransportErrorKind::BadResponse)
            << outcome.error().toString().toStdString();
        EXPECT_EQ(outcome.error().statusCode(), 302);
        drainEvents();
        EXPECT_EQ(clock.pendingTimers(), 0); // no retry waits
        EXPECT_EQ(server.requestCount(), 1);
    }
}

// The byte E9 opens a three-byte sequence in UTF-8, but nothing follows it, so the header cannot
// be decoded. Although the kind is the same as for a refused port, no backoff takes place: the
// clock is never advanced here, and a waiting retry would keep the outcome from settling.
TEST_F(BackendHttpClientTest, NonUtf8HeaderBecomesAConnectionError)
{
    server.route("GET", "/odd", HttpResponse::json(200, "{}").header("X-Trace", "caf\xe9"));
    const BackendHttpClient http = client();
    Outcome outcome;
    http.get("/odd", &context, outcome.callback());
    ASSERT_TRUE(settle(outcome));
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().kind, TransportErrorKind::ConnectionError);
    EXPECT_TRUE(outcome.error().message.startsWith(
        "HTTP header parsing failed (non-UTF-8 bytes in GCP response headers): "));
    EXPECT_TRUE(outcome.error().underlying.isFormatError());
    EXPECT_EQ(outcome.error().requestOptions.path, "/odd");
}

// The base has no trailing slash, so a path that is merely appended could change the authority:
// one starting with "@" would turn host and port into user information, and "x" would run into the
// port number. Such paths are refused before anything is sent, which is why both servers must have
// seen no request.
TEST_F(BackendHttpClientTest, RefusesPathsThatLeaveTheBaseUrl)
{
    LoopbackHttpServer other;
    ASSERT_TRUE(other.listen());
    const BackendHttpClient http = client();
    for (const QString &path : {other.url("/steal").toString(), QStringLiteral("//evil.example/x"),
                                QStringLiteral("file:///etc/passwd"), QStringLiteral(":1/x"),
                                QStringLiteral("@evil.example/x"), QStringLiteral("x")}) {
        Outcome outcome;
        http.get(path, &context, outcome.callback());
        ASSERT_TRUE(settle(outcome)) << path.toStdString();
        EXPECT_EQ(outcome.error().kind, TransportErrorKind::Unknown) << path.toStdString();
    }
    EXPECT_EQ(other.requestCount(), 0);
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_TRUE(http.acceptsPath("/player/1/history?page=2"));
}

class IdentityHeadersTest : public BackendHttpClientTest {
protected:
    void SetUp() override
    {
        BackendHttpClientTest::SetUp();
        ClientIdentity::setCurrentForTesting(
            ClientIdentity(QString("1.4.2"), 3, "linux", QString("6.1.0"), QString("x64")));
        setKestrevanBackendHostsForTesting(QSet<QString>{"127.0.0.2", "127.0.0.1"});
    }
    void TearDown() override
    {
        ClientIdentity::setCurrentForTesting(std::nullopt);
        BackendHttpClientTest::TearDown();
    }
};

TEST_F(IdentityHeadersTest, SentToBackendHostsAndNeverToLoopback)
{
    LoopbackHttpServer backend(QHostAddress(QStringLiteral("127.0.0.2")));
    ASSERT_TRUE(backend.listen());
    backend.route("GET", "/echo", HttpResponse::json(200, "{}"));
    server.route("GET", "/echo", HttpResponse::json(200, "{}"));

    PerRequestOptions callerHeaders;
    callerHeaders.headers.set("User-Agent", "caller/1.0");
    Outcome toBackend;
    BackendHttpClient(backend.url("/").toString().chopped(1), sinks())
        .get("/echo", &context, toBackend.callback(), {}, callerHeaders);
    Outcome toLoopback;
    client().get("/echo", &context, toLoopback.callback());
    ASSERT_TRUE(settle(toBackend) && settle(toLoopback));

    const HttpRequest seen = backend.requests().first();
    const std::pair<QByteArray, QByteArray> expected[] = {
        {"User-Agent", "Kestrevan/1.4.2 (Linux 6.1.0; x64) patch/3"},
        {"X-Kestrevan-Client", "desktop"},
        {"X-Kestrevan-App-Version", "1.4.2"},
        {"X-Kestrevan-Patch", "3"},
        {"X-Kestrevan-Os", "linux"},
        {"X-Kestrevan-Os-Version", "6.1.0"},
        {"X-Kestrevan-Arch", "x64"},
    };
    for (const auto &[name, value] : expected)
        EXPECT_EQ(seen.header(name), value) << name.toStdString();

    const HttpRequest loopback = server.requests().first();
    for (const auto &[name, value] : expected) {
        if (name != "User-Agent") {
            EXPECT_FALSE(loopback.hasHeader(name)) << name.toStdString();
        }
    }
    EXPECT_FALSE(loopback.header("User-Agent").startsWith("Kestrevan"));
}

// The endpoints must be overridden before the cases are built, because the factories take their
// base URLs from them. The expected paths show what each factory puts between the base and "/x".
TEST_F(BackendHttpClientTest, FactoriesSendTheirKeyHeader)
{
    BackendEndpoints endpoints = BackendEndpoints::builtIn();
    const QString local = server.url("/").toString().chopped(1);
    endpoints.backendApi = local;
    endpoints.cloudFunctions = local;
    endpoints.publicBucket = local;
    BackendEndpoints::setForTesting(endpoints);
    server.setFallback([](const HttpRequest &) { return HttpResponse::json(200, "{}"); });

    struct Case {
        const char *name;
        BackendHttpClient client;
        QByteArray path;
        QByteArray keyHeader; // empty: no key at all
    };
    Case cases[] = {
        {"statsApi", BackendHttpClient::statsApi(sinks(), "key-stats-0001"), "/stats-api-dev/x", "X-API-Key"},
        {"benchmarkApiV2", BackendHttpClient::benchmarkApiV2(sinks(), "key-bench-0001"),
         "/stats-api-dev/v1/benchmark/x", "X-API-Key"},
        {"goalSettingsApi", BackendHttpClient::goalSettingsApi(sinks(), "key-meta-0001"), "/dota2-meta-dev/x",
         "X-API-Key"},
        {"publicCheckApi", BackendHttpClient::publicCheckApi(sinks(), "key-public-0001"), "/x", "X-API-Key"},
        {"updateMatchApi", BackendHttpClient::updateMatchApi(sinks(), "key-update-0001"), "/x", "X-API-KEY"},
        {"benchmarkApi", BackendHttpClient::benchmarkApi(sinks()), "/benchmarks/hero_specific/current_week/x", ""},
    };
    for (auto &c : cases) {
        server.clearLog();
        Outcome outcome;
        c.client.get("/x", &context, outcome.callback());
        ASSERT_TRUE(settle(outcome)) << c.name;
        ASSERT_EQ(server.requests().size(), 1) << c.name;
        const HttpRequest seen = server.requests().first();
        EXPECT_EQ(seen.path(), c.path) << c.name;
        EXPECT_EQ(seen.header("Content-Type"), "application/json") << c.name;
        EXPECT_EQ(seen.header("Accept"), "application/json") << c.name;
        // Collects the names as they came over the wire, since one service expects X-API-KEY and
        // the others X-API-Key, and a lookup that ignores case could not tell them apart.
        const auto names = [&] {
            QList<QByteArray> out;
            for (const auto &header : seen.headers)
                out.append(header.first);
            return out;
        }();
        if (c.keyHeader.isEmpty()) {
            EXPECT_FALSE(seen.hasHeader("X-API-Key")) << c.name;
        } else {
            EXPECT_TRUE(names.contains(c.keyHeader)) << c.name; // spelled exactly
            EXPECT_FALSE(seen.header(c.keyHeader).isEmpty()) << c.name;
        }
    }
}

} // namespace
