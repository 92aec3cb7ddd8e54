/*
 * Exercises a loopback HTTP server through a real QNetworkAccessManager, so requests and responses
 * cross actual sockets. The fixture starts the server before the test body; a test then registers
 * routes, sends requests and pumps events until a reply finishes or a known part of it has
 * arrived. The server runs on a manual clock, which the client timeout test shares, so paced
 * writes and timeouts move when the test advances it. Waiting for the socket side and advancing
 * the clock are separate steps, and their order matters.
 */
#include "core/utils/timer.h"
#include "loopback_http_server.h"
#include "manual_clock.h"
#include "wait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using namespace kestrevan::test;
using kestrevan::Timer;

namespace {

class LoopbackHttpServerTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a server
    // that failed to listen.
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    QNetworkReply *get(const QString &path, const kestrevan::test::HttpHeaders &headers = {})
    {
        QNetworkRequest request(server.url(path));
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        return track(nam.get(request));
    }

    // Takes ownership of the reply and hands the raw pointer back. The pointer stays good until
    // the fixture is destroyed, even when the vector grows, because growth moves the owners and
    // not the replies.
    QNetworkReply *track(QNetworkReply *reply)
    {
        replies.emplace_back(reply);
        return reply;
    }

    // True once the reply has ended, with or without an error, so callers check the status or
    // error() themselves. False means waitUntil gave up first.
    static bool finish(QNetworkReply *reply) { return waitUntil([reply] { return reply->isFinished(); }); }

    // Declared before the server, which is constructed with it and so has to be destroyed first.
    ManualClock clock;
    LoopbackHttpServer server{QHostAddress::LocalHost, clock};
    QNetworkAccessManager nam;
    // Declared after nam so that the replies are deleted first. QNetworkAccessManager is the
    // parent of its replies; in the opposite order it would delete them and the unique_ptrs would
    // delete them again.
    std::vector<std::unique_ptr<QNetworkReply>> replies;
};

// Byte i is 'a' + i % 26, so the content shows its position: bytes 0-9 are "abcdefghij" and byte
// 90 is 'm' (90 - 78 = 12). A slice taken at the wrong offset therefore compares unequal.
const QByteArray kHundredBytes = [] {
    QByteArray body;
    for (int i = 0; i < 100; ++i)
        body.append(char('a' + i % 26));
    return body;
}();

} // namespace

TEST_F(LoopbackHttpServerTest, LogsRequestsWithHeadersAndBodies)
{
    server.route("POST", "/echo", [](const HttpRequest &r) { return HttpResponse::json(201, r.body); });
    QNetworkRequest request(server.url("/echo?x=1"));
    request.setRawHeader("X-Trace", "abc");
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *reply = track(nam.post(request, QByteArray(R"({"a":1})")));
    ASSERT_TRUE(finish(reply));

    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
    EXPECT_EQ(reply->readAll(), R"({"a":1})");
    // The count goes by path alone: the request was sent to "/echo?x=1".
    ASSERT_EQ(server.requestCount("/echo"), 1);
    const HttpRequest logged = server.requests().constFirst();
    EXPECT_EQ(logged.method, "POST");
    EXPECT_EQ(logged.query(), "x=1");
    // Sent as "X-Trace": HTTP header names ignore case, and so must the lookup.
    EXPECT_EQ(logged.header("x-trace"), "abc");
    EXPECT_EQ(logged.body, R"({"a":1})");
}

TEST_F(LoopbackHttpServerTest, QueuedResponsesAnswerInOrderThenTheRoute)
{
    server.route("GET", "/flaky", HttpResponse::text(200, "ok"));
    // Queued answers are used up before the route is consulted, although the route was registered
    // first. Three requests thus see 502, 503 and then 200.
    server.enqueue("GET", "/flaky", HttpResponse::text(502, "bad"));
    server.enqueue("GET", "/flaky", HttpResponse::text(503, "busy"));
    std::vector<int> statuses;
    for (int i = 0; i < 3; ++i) {
        QNetworkReply *reply = get("/flaky");
        ASSERT_TRUE(finish(reply));
        statuses.push_back(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
    }
    EXPECT_EQ(statuses, (std::vector<int>{502, 503, 200}));
    // A path with neither a queued answer nor a route gets 404.
    QNetworkReply *missing = get("/nowhere");
    ASSERT_TRUE(finish(missing));
    EXPECT_EQ(missing->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
}

TEST_F(LoopbackHttpServerTest, StalledResponseEndsInAClientTimeoutOnTheManualClock)
{
    server.route("GET", "/stall", HttpResponse::stall());
    QNetworkReply *reply = get("/stall");
    Timer timeout(clock, nullptr);
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &Timer::timeout, reply, &QNetworkReply::abort);
    timeout.start(5s);

    // The request has to reach the server before time moves, so that the timeout hits a response
    // that is really stalled.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("/stall") == 1; }));
    clock.advance(4999ms);
    // Gives an abort that came too early the chance to show. At 4999 ms the 5 s timer must not
    // have fired; the next millisecond makes it due.
    drainEvents();
    EXPECT_FALSE(reply->isFinished());

    clock.advance(1ms);
    ASSERT_TRUE(finish(reply));
    EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError);
}

TEST_F(LoopbackHttpServerTest, StallMidBodyHoldsTheRestUntilReleased)
{
    HttpResponse response;
    response.body = kHundredBytes;
    response.stallAfterBytes = 40;
    server.route("GET", "/half", response);
    QNetworkReply *reply = get("/half");
    // 40 of the 100 bytes arrive; the other 60 stay on the server until releaseStalls().
    ASSERT_TRUE(waitUntil([&] { return reply->bytesAvailable() == 40; }));
    drainEvents();
    EXPECT_FALSE(reply->isFinished());

    server.releaseStalls();
    ASSERT_TRUE(finish(reply));
    EXPECT_EQ(reply->readAll(), kHundredBytes);
}

TEST_F(LoopbackHttpServerTest, PacedWritesFollowTheServerClock)
{
    HttpResponse response;
    response.body = kHundredBytes;
    response.writeSize = 25;
    response.writeInterval = 1s;
    server.route("GET", "/slow", response);
    QNetworkReply *reply = get("/slow");
    // The first 25 bytes come without any clock movement. The later writes follow 1 s apart, so
    // the body is complete at 3 s: one advance of 1 s brings 50 bytes, and the 2 s advance
    // releases the last two writes together.
    ASSERT_TRUE(waitUntil([&] { return reply->bytesAvailable() == 25; }));
    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return reply->bytesAvailable() == 50; }));
    clock.advance(2s);
    ASSERT_TRUE(finish(reply));
    EXPECT_EQ(reply->readAll(), kHundredBytes);
}

TEST_F(LoopbackHttpServerTest, ChunkedBodyArrivesWhole)
{
    HttpResponse response;
    response.body = kHundredBytes;
    response.framing = HttpResponse::Framing::Chunked;
    // 7 does not divide 100, so the body goes out as 14 pieces of 7 bytes and a last one of 2.
    // This covers the short final piece.
    response.writeSize = 7;
    server.route("GET", "/chunked", response);
    QNetworkReply *reply = get("/chunked");
    ASSERT_TRUE(finish(reply));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    EXPECT_EQ(reply->readAll(), kHundredBytes);
}

TEST_F(LoopbackHttpServerTest, TruncatedBodyIsAClientError)
{
    HttpResponse response;
    response.body = kHundredBytes.left(50);
    response.declaredLength = 100;
    // The close is what ends the reply: without it the client would go on waiting for the 50 bytes
    // that were declared but not sent.
    response.closeAfterBody = true;
    server.route("GET", "/short", response);
    QNetworkReply *reply = get("/short");
    ASSERT_TRUE(finish(reply));
    EXPECT_NE(reply->error(), QNetworkReply::NoError);
}

TEST_F(LoopbackHttpServerTest, RangeRequestsGetPartialContent)
{
    HttpResponse resource;
    resource.body = kHundredBytes;
    resource.servesRanges = true;
    resource.header("ETag", "\"v1\"");
    server.route("GET", "/file", resource);

    // An empty range or ifRange means the header is not sent. An empty contentRange expects no
    // such header, since rawHeader() returns an empty array for a missing one.
    struct Case {
        QByteArray range;
        QByteArray ifRange;
        int status;
        QByteArray contentRange;
        QByteArray body;
    };
    // With 100 bytes the last index is 99: "-10" means the final ten, 90-99, and "95-500" is cut
    // to 95-99. "100-" starts past the end and gives 416. A reversed range and a list of ranges
    // are ignored and give the whole body with 200. If-Range keeps the range when it matches the
    // ETag "v1"; with "v0" the whole body is sent.
    const Case cases[] = {
        {"bytes=0-9", {}, 206, "bytes 0-9/100", kHundredBytes.mid(0, 10)},
        {"bytes=90-", {}, 206, "bytes 90-99/100", kHundredBytes.mid(90)},
        {"bytes=-10", {}, 206, "bytes 90-99/100", kHundredBytes.mid(90)},
        {"bytes=95-500", {}, 206, "bytes 95-99/100", kHundredBytes.mid(95)},
        {"bytes=100-", {}, 416, "bytes */100", {}},
        {"bytes=9-2", {}, 200, {}, kHundredBytes},
        {"bytes=0-9,20-29", {}, 200, {}, kHundredBytes},
        {"bytes=10-19", "\"v1\"", 206, "bytes 10-19/100", kHundredBytes.mid(10, 10)},
        {"bytes=10-19", "\"v0\"", 200, {}, kHundredBytes},
        {{}, {}, 200, {}, kHundredBytes},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.range.toStdString() + " if-range " + c.ifRange.toStdString());
        kestrevan::test::HttpHeaders headers;
        if (!c.range.isEmpty())
            headers.append({"Range", c.range});
        if (!c.ifRange.isEmpty())
            headers.append({"If-Range", c.ifRange});
        QNetworkReply *reply = get("/file", headers);
        ASSERT_TRUE(finish(reply));
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), c.status);
        EXPECT_EQ(reply->rawHeader("Content-Range"), c.contentRange);
        EXPECT_EQ(reply->readAll(), c.body);
    }
}

TEST_F(LoopbackHttpServerTest, ServesConcurrentConnections)
{
    server.route("GET", "/hold", HttpResponse::stall());
    server.route("GET", "/quick", HttpResponse::text(200, "quick"));
    // The returned pointers can be dropped because the fixture owns the replies, which keeps the
    // four requests open.
    for (int i = 0; i < 4; ++i)
        get("/hold");
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("/hold") == 4; }));
    EXPECT_EQ(server.openConnections(), 4);

    QNetworkReply *quick = get("/quick"); // a fifth connection is answered while four hang
    ASSERT_TRUE(finish(quick));
    EXPECT_EQ(quick->readAll(), "quick");

    server.closeAllConnections();
    EXPECT_TRUE(waitUntil([&] { return server.openConnections() == 0; }));
}
