/*
 * Sends raw HTTP bytes to a WebhookServer and checks the answer, the events raised and which
 * connections survive. A request passes the WebhookRequestGuard, and if accepted reaches a
 * callback of the fixture, which records it and gives the answer that goes back to the client.
 * Network traffic runs in real time while the deadlines run on a manual clock, so a test lets
 * pending events drain before it moves the clock. A test that needs other credentials or a busy
 * port sets them up before calling listen().
 */
#include "core/services/coach/control/coach_local_auth.h"
#include "core/services/coach/launch/coach_ports.h"
#include "core/services/coach/webhook/webhook_request_guard.h"
#include "core/services/coach/webhook/webhook_server.h"
#include "core/utils/secret_redactor.h"

#include "manual_clock.h"
#include "slow_client_flood.h"
#include "temp_dir.h"
#include "wait.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <algorithm>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

// A status of 0 means that no status line could be read, as when the server closes without
// answering.
struct RawReply {
    int status = 0;
    QByteArray body;
    bool closed = false;
};

// A client that writes raw bytes and reads the one answer until the server closes.
class RawClient {
public:
    // Returns once the attempt has been settled either way. Whether the connection was kept is
    // left for the test to ask.
    explicit RawClient(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        test::waitUntil([&] {
            return m_socket.state() != QAbstractSocket::HostLookupState &&
                   m_socket.state() != QAbstractSocket::ConnectingState; // dropped at once counts too
        });
    }
    void send(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        // Pushes the bytes out now instead of leaving them until the event loop next runs.
        m_socket.flush();
    }
    // Waits (in real time) for the whole answer.
    RawReply reply()
    {
        // The end of the answer is the server closing the connection, not a length, so a server
        // that kept the connection open would let this wait run out and closed stay false.
        test::waitUntil([&] {
            m_received += m_socket.readAll();
            return m_socket.state() == QAbstractSocket::UnconnectedState;
        });
        // Picks up bytes that came in together with the close.
        m_received += m_socket.readAll();
        RawReply reply;
        reply.closed = m_socket.state() == QAbstractSocket::UnconnectedState;
        const qsizetype headEnd = m_received.indexOf("\r\n\r\n");
        const QList<QByteArray> statusLine = m_received.left(m_received.indexOf("\r\n")).split(' ');
        // "HTTP/1.1 200 OK" splits at the blanks into three parts, and the second is the code. An
        // empty answer gives a single part and so 0.
        reply.status = statusLine.size() > 1 ? statusLine[1].toInt() : 0;
        // The four skipped bytes are the two line breaks that end the head; without them there is
        // no body to return.
        reply.body = headEnd < 0 ? QByteArray() : m_received.mid(headEnd + 4);
        return reply;
    }
    bool hasAnswer()
    {
        // What is read here is kept in the buffer, so a later reply() still sees the whole answer.
        m_received += m_socket.readAll();
        return !m_received.isEmpty();
    }
    // The server closed the connection without a word.
    bool dropped()
    {
        // Closed is not enough: a client that was answered and then closed is not dropped, so
        // unread bytes are looked for as well.
        return m_socket.state() == QAbstractSocket::UnconnectedState && !hasAnswer();
    }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
};

// Builds a whole request from headers given without line ends. Pass withLength as false when the
// headers carry their own framing, or when the declared length is meant to differ from the body.
QByteArray request(const QByteArray &method, const QByteArray &path, const QList<QByteArray> &headers,
                   const QByteArray &body = {}, bool withLength = true)
{
    QByteArray text = method + " " + path + " HTTP/1.1\r\n";
    for (const QByteArray &header : headers)
        text += header + "\r\n";
    // A POST gets the header even for an empty body, as Content-Length: 0, while a GET without a
    // body gets none.
    if (withLength && (method == "POST" || !body.isEmpty()))
        text += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return text + "\r\n" + body;
}

// Works on a copy and replaces the text wherever it occurs in any header, so the text to replace
// has to be distinctive enough to hit just the one that is meant.
QList<QByteArray> replaced(QList<QByteArray> headers, const QByteArray &from, const QByteArray &to)
{
    for (QByteArray &header : headers)
        header.replace(from, to);
    return headers;
}

// Frames a body as HTTP chunks, with each size in hexadecimal. 65537 bytes in pieces of 4096
// become sixteen chunks headed 1000 and one headed 1, followed by the closing chunk of size 0.
// chunkSize must be above zero or the loop would not advance.
QByteArray chunked(const QByteArray &body, qsizetype chunkSize)
{
    QByteArray text;
    for (qsizetype at = 0; at < body.size(); at += chunkSize) {
        const QByteArray chunk = body.mid(at, chunkSize);
        text += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    }
    return text + "0\r\n\r\n";
}

// Sets up the guard, the server and callbacks that record what gets through. The server is not
// listening yet when a test begins, so the test can still change the token policy or occupy the
// port.
class WebhookServerTest : public ::testing::Test {
protected:
    WebhookServerTest()
    {
        // Needed before the token is read, since it belongs to the activated launch. With this
        // policy a post without a token is refused from the first one on.
        auth.activate(CoachLaunchAuth::generate(std::nullopt), WebhookTokenPolicy::requiredFromStart);
        token = auth.launchAuth()->webhookToken().toUtf8();
        WebhookServer::Events events;
        events.matchStarted = [this](const QString &id) { started << id; };
        events.matchEnd = [this](const QJsonObject &body, std::function<void(const GatedMatchEndResult &)> answer) {
            ended << body;
            // Keeping the callback leaves the request unanswered, so its connection stays at work
            // for as long as the test wants.
            if (holdMatchEnds)
                heldMatchEnds.push_back(std::move(answer));
            else
                answer(matchEndAnswer);
        };
        events.sessionEnd = [this](const QJsonObject &body, std::function<void(GatedSessionEnd)> answer) {
            sessionEnds << body;
            answer(sessionEndAnswer);
        };
        server = std::make_unique<WebhookServer>(guard, events, clock, [this](const QString &l) { log << l; },
                                                 [this](const QString &l) { console << l; });
    }
    // The secrets are static state and would otherwise carry over into the next test.
    ~WebhookServerTest() override { SecretRedactor::clearSecrets(); }

    void listen()
    {
        server->listen();
        // Read back after binding, because the server may have moved to another port than its
        // first choice.
        port = quint16(server->port());
    }

    // Opens a new connection for each request, as the server closes after one answer.
    RawReply exchange(const QByteArray &bytes)
    {
        RawClient client(port);
        client.send(bytes);
        return client.reply();
    }

    // Gives the headers an accepted post needs, followed by those of the caller. The port in Host
    // is fixed text and need not be the one the server is bound to.
    QList<QByteArray> authorised(QList<QByteArray> headers = {})
    {
        headers.prepend("X-Kestrevan-Webhook-Token: " + token);
        headers.prepend("Content-Type: application/json");
        headers.prepend("Host: 127.0.0.1:18100");
        return headers;
    }

    test::ManualClock clock;
    test::ScopedClockOverride clockScope{clock};
    test::TempDir runtime;
    CoachLocalAuth auth{[this] { return runtime.filePath("coach_control.json"); }};
    QStringList log;
    QStringList console;
    WebhookRequestGuard guard{auth, [this](const QString &l) { log << l; }};
    // Declared after the clock, the auth and the guard it works with, so it is destroyed before
    // them. Keep that order.
    std::unique_ptr<WebhookServer> server;
    quint16 port = 0;
    QByteArray token;

    QStringList started;
    QList<QJsonObject> ended;
    QList<QJsonObject> sessionEnds;
    GatedMatchEndResult matchEndAnswer{GatedMatchEnd::dispatched, MatchEndDisposition::recorded};
    GatedSessionEnd sessionEndAnswer = GatedSessionEnd::dispatched;
    bool holdMatchEnds = false; // the gate keeps match ends waiting until the test answers them
    std::vector<std::function<void(const GatedMatchEndResult &)>> heldMatchEnds;
};

TEST_F(WebhookServerTest, TheGuardAndTheEventsAnswerAsTheTableSays)
{
    listen();
    // The id is a number here, while other rows send it as text; both forms are accepted.
    const QByteArray ok = R"({"match_id": 12345})";
    struct Row {
        const char *name;
        QByteArray bytes;
        int status;
        QByteArray body;
    };
    // Some rows show the order of the checks. "unknown path, bad body" gets 400 and not 404, so
    // the JSON is parsed before the path is looked up, while a valid body sent to /match_end/ does
    // get the 404. A row with an empty expected body has its status checked alone.
    const Row rows[] = {
        {"health", request("GET", "/anything?x=1", {"Host: 127.0.0.1"}), 200,
         R"({"message":"Kestrevan webhook server is running","port":)" + QByteArray::number(port) + R"(,"status":"ok"})"},
        {"health from a browser", request("GET", "/", {"Host: 127.0.0.1", "Origin: http://evil.example"}), 403,
         "Untrusted Origin"},
        {"Host localhost", request("GET", "/", {"Host: localhost:18100"}), 200, {}},
        {"Host [::1]", request("GET", "/", {"Host: [::1]:18100"}), 200, {}},
        {"Host on the LAN", request("GET", "/", {"Host: 192.168.1.5:18100"}), 403, "Untrusted Host"},
        {"Host ::1 without brackets", request("GET", "/", {"Host: ::1"}), 403, "Untrusted Host"},
        {"no Host at all", request("GET", "/", {}), 200, {}},
        {"another method", request("PUT", "/match_end", authorised()), 405,
         "Method not allowed. Use POST for webhooks, GET for health check."},
        {"JSON with a charset", request("POST", "/match_started", replaced(authorised(), "application/json", "application/json; charset=utf-8"), ok), 200,
         R"({"status":"ok"})"},
        {"Application/JSON", request("POST", "/match_started", replaced(authorised(), "application/json", "Application/JSON"), ok), 200,
         R"({"status":"ok"})"},
        {"text/plain", request("POST", "/match_started", replaced(authorised(), "application/json", "text/plain"), ok), 415,
         "Content-Type must be application/json"},
        {"no Content-Type", request("POST", "/match_started", {"Host: 127.0.0.1", "X-Kestrevan-Webhook-Token: " + token}, ok),
         415, "Content-Type must be application/json"},
        {"no token", request("POST", "/match_started", {"Host: 127.0.0.1", "Content-Type: application/json"}, ok), 401,
         "Missing webhook token"},
        {"wrong token", request("POST", "/match_started", replaced(authorised(), token, "x" + token), ok), 401,
         "Invalid webhook token"},
        {"empty token", request("POST", "/match_started", replaced(authorised(), token, ""), ok), 401,
         "Invalid webhook token"},
        {"declared too large", request("POST", "/match_end", authorised({"Content-Length: 65537"}), {}, false), 413,
         "Request body too large"},
        {"chunked too large",
         request("POST", "/match_end", authorised({"Transfer-Encoding: chunked"}), chunked(QByteArray(65537, ' '), 4096), false),
         413, "Request body too large"},
        {"chunked at the limit",
         request("POST", "/match_end", authorised({"Transfer-Encoding: chunked"}),
                 chunked(R"({"match_id": "9", "pad": ")" + QByteArray(65536 - 29, 'p') + R"("})", 1000), false),
         200, R"({"disposition":"recorded","status":"ok"})"},
        {"empty body", request("POST", "/match_end", authorised(), ""), 400, "Empty request body"},
        {"a blank", request("POST", "/match_end", authorised(), " "), 400, "Body is not valid JSON"},
        {"not UTF-8", request("POST", "/match_end", authorised(), "\"\xff\xfe\""), 500, "Internal error"},
        {"trailing slash", request("POST", "/match_end/", authorised(), ok), 404,
         "Not found. Valid paths: /match_started, /match_end, /session_end"},
        {"unknown path, bad body", request("POST", "/nowhere", authorised(), "{"), 400, "Body is not valid JSON"},
        {"blank match id", request("POST", "/match_started", authorised(), R"({"match_id": "  "})"), 200,
         R"({"reason":"missing match_id","status":"ignored"})"},
        {"match end, not an object", request("POST", "/match_end", authorised(), "[1]"), 200,
         R"({"disposition":"recorded","status":"ok"})"},
        {"session end", request("POST", "/session_end", authorised(), "{}"), 200, R"({"status":"ok"})"},
        {"both framings", request("POST", "/match_end", authorised({"Transfer-Encoding: chunked", "Content-Length: 4"}), "{}", false),
         400, {}},
        {"a folded header", request("GET", "/", {"Host: 127.0.0.1", " folded"}), 400, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const RawReply reply = exchange(row.bytes);
        EXPECT_EQ(reply.status, row.status);
        if (!row.body.isEmpty()) {
            EXPECT_EQ(reply.body, row.body);
        }
        // Refusals have to close the connection too, not just accepted requests.
        EXPECT_TRUE(reply.closed);
    }
    // The two are the rows with a charset and with Application/JSON. The blank id was answered
    // with 200 but raised no event.
    EXPECT_EQ(started, (QStringList{"12345", "12345"})); // numbers in decimal; two accepted posts
    // One from the chunked row that was accepted and one from the body that is a list.
    EXPECT_EQ(ended.size(), 2);
    EXPECT_EQ(ended.last(), QJsonObject()); // a body that is no object is handed on as an empty one
    // None of the refused or malformed requests has left a connection behind.
    EXPECT_EQ(server->openConnections(), 0);
    for (const char *line : {"[Webhook] rejected: non-loopback Host", "[Webhook] rejected: Origin header present (browser)",
                             "[Webhook] rejected: missing webhook token", "[Webhook] rejected: invalid webhook token"})
        EXPECT_TRUE(log.contains(line)) << line;
}

TEST_F(WebhookServerTest, ADeclaredTooLargeBodyIsRefusedBeforeAnyOfItIsSent)
{
    listen();
    RawClient client(port);
    // Only the head goes out, declaring 65537 bytes. An answer can therefore come from the
    // declared length alone; a server waiting for the body would give none.
    client.send(request("POST", "/match_end", authorised({"Content-Length: 65537"}), {}, false));
    const RawReply reply = client.reply();
    EXPECT_EQ(reply.status, 413);
}

TEST_F(WebhookServerTest, ABodyThatTricklesPastFiveSecondsTimesOut)
{
    listen();
    RawClient client(port);
    // Declares 20 bytes and sends 11, so the server is left waiting for the other 9.
    client.send(request("POST", "/match_end", authorised({"Content-Length: 20"}), {}, false) + R"({"match_id")");
    // The server must have the connection and have read its head before the clock moves, or the
    // body deadline would start from a later time.
    ASSERT_TRUE(test::waitUntil([&] { return server->openConnections() == 1; }));
    test::drainEvents();
    // One millisecond short of the limit nothing may be sent; the single millisecond below makes
    // it 5000 and brings the answer.
    clock.advance(4999ms);
    test::drainEvents();
    EXPECT_FALSE(client.hasAnswer());
    clock.advance(1ms);
    const RawReply reply = client.reply();
    EXPECT_EQ(reply.status, 408);
    EXPECT_EQ(reply.body, "Request body timeout");
    EXPECT_TRUE(log.contains("[Webhook] match_end: body not received in time"));
    // A part of a body never reaches the callback.
    EXPECT_TRUE(ended.isEmpty());
}

TEST_F(WebhookServerTest, AnOlderCoachMayPostWithoutATokenUntilItHasSentOne)
{
    // Replaces the launch activated by the fixture, so the token has to be read again; the old one
    // belongs to the earlier launch.
    auth.activate(CoachLaunchAuth::generate(std::nullopt), WebhookTokenPolicy::compatOlderCoach);
    token = auth.launchAuth()->webhookToken().toUtf8();
    listen();
    const QList<QByteArray> tokenless = {"Host: 127.0.0.1", "Content-Type: application/json"};
    // Posted twice because both must be accepted while the warning appears in the log just once.
    EXPECT_EQ(exchange(request("POST", "/session_end", tokenless, "{}")).status, 200);
    EXPECT_EQ(exchange(request("POST", "/session_end", tokenless, "{}")).status, 200);
    EXPECT_EQ(log.count(QStringLiteral("[Webhook] WARNING: accepted a webhook without X-Kestrevan-Webhook-Token; the "
                                       "running coach predates the token (tokenless_older_coach) and has not advertised "
                                       "\"webhook_token\". Tokenless webhooks are refused once it does.")),
              1);
    // This first post with a valid token ends the leniency: the same tokenless request that got
    // 200 above gets 401 below.
    EXPECT_EQ(exchange(request("POST", "/session_end", authorised(), "{}")).status, 200);
    const RawReply refused = exchange(request("POST", "/session_end", tokenless, "{}"));
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.body, "Missing webhook token");
}

TEST_F(WebhookServerTest, BeforeAnyLaunchEveryPostIsRefused)
{
    // Never activated, so there is no launch whose token could match.
    CoachLocalAuth fresh{[] { return QString(); }};
    WebhookRequestGuard freshGuard(fresh, [](const QString &) {});
    // The events are left empty, as a refused post must not get as far as a callback.
    WebhookServer freshServer(freshGuard, {}, clock, [](const QString &) {}, [](const QString &) {});
    freshServer.listen();
    // Points exchange() at this server; the one of the fixture is not listening in this test.
    port = quint16(freshServer.port());
    EXPECT_EQ(exchange(request("POST", "/match_end", {"Host: 127.0.0.1", "Content-Type: application/json"}, "{}")).status, 401);
    // This token is valid for the fixture's auth and still refused here, so a well-formed token
    // does not help before a launch.
    EXPECT_EQ(exchange(request("POST", "/match_end", authorised(), "{}")).status, 401);
}

TEST_F(WebhookServerTest, WithItsPortHeldTheServerMovesToTheNextAndSaysSo)
{
    // Takes the first port before listen() is called and keeps it until the end of the test.
    QTcpServer holder;
    if (!holder.listen(QHostAddress::LocalHost, WebhookServer::kFirstPort))
        GTEST_SKIP() << "port 18100 is in use by another program";
    listen();
    EXPECT_EQ(server->port(), WebhookServer::kFirstPort + 1);
    // The new port must be published as well, since that is where a coach launch reads it from.
    EXPECT_EQ(CoachPorts::webhook(), WebhookServer::kFirstPort + 1);
    EXPECT_TRUE(log.contains(QStringLiteral("⚠ Port 18100 was busy — webhook server bound to fallback port 18101 "
                                            "(another app is holding 18100).")));
    EXPECT_TRUE(console.contains("Webhook server listening on port 18101"));
    // The port is static state, so it is put back for the tests that follow.
    CoachPorts::setWebhook(CoachPorts::kWebhookBase);
}

TEST_F(WebhookServerTest, GateOutcomesBecomeTheAnswer)
{
    listen();
    struct Row {
        GatedMatchEndResult gated;
        QByteArray body;
    };
    // A dispatched match end is answered by its disposition, and "recorded" is the one with status
    // ok here. Without a disposition the gate's own outcome is named instead, as for a duplicate.
    const Row rows[] = {
        {{GatedMatchEnd::dispatched, MatchEndDisposition::recorded}, R"({"disposition":"recorded","status":"ok"})"},
        {{GatedMatchEnd::dispatched, MatchEndDisposition::endedNotRecorded},
         R"({"disposition":"endedNotRecorded","status":"ignored"})"},
        {{GatedMatchEnd::deferredLiveMatch, std::nullopt}, R"({"disposition":"deferredLiveMatch","status":"ignored"})"},
        {{GatedMatchEnd::duplicate, std::nullopt}, R"({"disposition":"duplicate","status":"ignored"})"},
    };
    for (const Row &row : rows) {
        // The callback reads this value when the request arrives, so it has to be set before the
        // exchange.
        matchEndAnswer = row.gated;
        EXPECT_EQ(exchange(request("POST", "/match_end", authorised(), R"({"match_id": "1"})")).body, row.body);
    }
    sessionEndAnswer = GatedSessionEnd::duplicate;
    EXPECT_EQ(exchange(request("POST", "/session_end", authorised(), "{}")).body,
              R"({"disposition":"duplicate","status":"ignored"})");
}

TEST_F(WebhookServerTest, AHeadMustArriveWithinTwoSecondsHoweverItTrickles)
{
    listen();
    RawClient client(port);
    // An unfinished request line: the connection counts as open, but there is no head to judge
    // yet.
    client.send("POST /match_");
    ASSERT_TRUE(test::waitUntil([&] { return server->openConnections() == 1; }));
    test::drainEvents();
    clock.advance(1500ms);
    // Sent 1500 ms in. If fresh bytes restarted the two seconds, the answer would come at 3500 ms;
    // it is expected at 1500 + 499 + 1 = 2000 ms.
    client.send("end HTTP/1.1\r\nHost: 127.0.0.1\r\n"); // fresh bytes buy no time
    test::drainEvents();
    clock.advance(499ms);
    test::drainEvents();
    EXPECT_FALSE(client.hasAnswer());
    clock.advance(1ms);
    const RawReply reply = client.reply();
    EXPECT_EQ(reply.status, 408);
    EXPECT_EQ(reply.body, "Request header timeout");
    // The timeout must also free the slot, not just send an answer.
    EXPECT_TRUE(test::waitUntil([&] { return server->openConnections() == 0; }));
}

// At the cap a new caller closes the connection that has waited longest for its head; one whose
// request is being read or handled keeps its place.
TEST_F(WebhookServerTest, AtTheCapTheLongestWaitingHeadMakesRoom)
{
    holdMatchEnds = true;
    listen();
    std::vector<std::unique_ptr<RawClient>> clients;
    // One connection at a time, so that the server takes them in this order.
    const auto open = [&](const QByteArray &bytes) {
        // Below the cap a new connection raises the count, so that can be waited for. At the cap
        // one leaves as another comes and the count stays the same, so there the events are just
        // drained.
        const int before = server->openConnections();
        clients.push_back(std::make_unique<RawClient>(port));
        clients.back()->send(bytes);
        if (before < WebhookServer::kMaxConnections)
            test::waitUntil([&] { return server->openConnections() > before; });
        test::drainEvents();
        // The vector owns the client. The pointer stays valid as the vector grows, because only
        // the owning pointers are moved.
        return clients.back().get();
    };
    // Complete and held in the gate, so it stands for a request being handled.
    RawClient *handled = open(test::coachPost("/match_end", R"({"match_id": "1"})", token));
    ASSERT_TRUE(test::waitUntil([&] { return heldMatchEnds.size() == 1; }));
    const QByteArray body = R"({"match_id": "22"})";
    // The body has 18 bytes and 17 are cut off, so the head and the first brace arrive and the
    // server is left reading the rest.
    RawClient *reading = open(request("POST", "/match_end", authorised(), body).chopped(body.size() - 1));
    std::vector<RawClient *> heads;
    // Each sends a single letter and waits with an unfinished head. Together with the two requests
    // above they fill the server, and their order in the list is the order of arrival.
    while (server->openConnections() < WebhookServer::kMaxConnections)
        heads.push_back(open("P"));
    ASSERT_EQ(heads.size(), size_t(WebhookServer::kMaxConnections - 2));

    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        RawClient *newcomer = open("G");
        // The newcomers have unfinished heads too but came later, so the oldest of the first group
        // goes: heads 0, 1 and 2 in turn.
        ASSERT_TRUE(test::waitUntil([&] { return heads[size_t(k)]->dropped(); }));
        test::drainEvents();
        for (size_t i = size_t(k) + 1; i < heads.size(); ++i)
            EXPECT_FALSE(heads[i]->dropped()) << i;
        EXPECT_FALSE(newcomer->dropped());
        EXPECT_FALSE(handled->dropped());
        EXPECT_FALSE(reading->dropped());
        // One out and one in: the server stays exactly full.
        EXPECT_EQ(server->openConnections(), WebhookServer::kMaxConnections);
    }
    // A whole head that has come but is not read yet when the next caller arrives is no slow one.
    heads[3]->send("UT / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    open("G");
    EXPECT_EQ(heads[3]->reply().status, 405);
    EXPECT_TRUE(test::waitUntil([&] { return heads[4]->dropped(); }));
    EXPECT_FALSE(heads[5]->dropped());

    heldMatchEnds.front()({GatedMatchEnd::dispatched, MatchEndDisposition::recorded});
    EXPECT_EQ(handled->reply().status, 200);
    // The first byte went out with the head, so these 17 complete the body and the request that
    // kept its place can finish.
    reading->send(body.mid(1));
    ASSERT_TRUE(test::waitUntil([&] { return heldMatchEnds.size() == 2; }));
    heldMatchEnds.back()({GatedMatchEnd::dispatched, MatchEndDisposition::recorded});
    EXPECT_EQ(reading->reply().status, 200);
}

TEST_F(WebhookServerTest, RequestsAtWorkAreNeverClosedToMakeRoom)
{
    // With no match end answered, each request stays at work and no connection waits for its head.
    holdMatchEnds = true;
    listen();
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < WebhookServer::kMaxConnections; ++i) {
        clients.push_back(std::make_unique<RawClient>(port));
        clients.back()->send(test::coachPost("/match_end", "{}", token));
        // Waits until each request has reached the gate, so that all slots are held by requests at
        // work when the late caller comes.
        ASSERT_TRUE(test::waitUntil([&] { return heldMatchEnds.size() == size_t(i + 1); }));
    }
    RawClient late(port);
    late.send("G");
    EXPECT_TRUE(test::waitUntil([&] { return late.dropped(); }))
        << "with no slot to free, the new caller is turned away";
    // Releases them all, and each client must still get its 200, so turning the late caller away
    // cost none of them their connection.
    for (auto &answer : heldMatchEnds)
        answer({GatedMatchEnd::dispatched, MatchEndDisposition::recorded});
    for (auto &client : clients)
        EXPECT_EQ(client->reply().status, 200);
}

// 200 clients that trickle a head and reconnect whenever dropped, while the coach posts 100 match
// events; the manual clock moves half a second per event, so head deadlines and trickles fire.
TEST_F(WebhookServerTest, SlowClientsCannotCrowdOutTheCoach)
{
    listen();
    test::SlowClientFlood flood(port, 200, clock, 4s);
    // Starts the measurement once the server is full and more connections have been made than it
    // can hold, so the events have to compete for a slot from the first one on.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return flood.connects() > WebhookServer::kMaxConnections &&
                   server->openConnections() == WebhookServer::kMaxConnections;
        },
        60s));
    QList<QByteArray> events;
    // Each id gets a start and then an end: 0 and 1 give match 1000, 2 and 3 give 1001, up to 98
    // and 99 with 1049.
    for (int i = 0; i < 100; ++i)
        events << test::coachPost(i % 2 ? "/match_end" : "/match_started",
                                  R"({"match_id": ")" + QByteArray::number(1000 + i / 2) + R"("})", token);
    // The advance of 500 ms per event means that four events cover the two seconds a head is
    // allowed, and all hundred cover 50 seconds.
    const std::vector<test::PostOutcome> outcomes =
        test::postOneByOne(port, events, clock, 30s, [&](int) { clock.advance(500ms); });
    const auto answered =
        std::count_if(outcomes.begin(), outcomes.end(), [](auto &o) { return o.status == 200; });
    // One lost event in a hundred is tolerated.
    EXPECT_GE(answered, 99) << "of 100 match events";
    // More drops than there are clients, so at least one client was dropped and came back to be
    // dropped again.
    EXPECT_GT(flood.drops(), 200) << "the flood kept the server busy";

    // The guard answers as it always has, flood or not.
    const QByteArray ok = R"({"match_id": "7"})";
    // One request for each kind of refusal, in the order of the expected codes: no token, a method
    // that is not allowed, and a declared length over the limit.
    const QList<QByteArray> refused = {
        request("POST", "/match_end", {"Host: 127.0.0.1", "Content-Type: application/json"}, ok),
        request("PUT", "/match_end", authorised(), ok),
        request("POST", "/match_end", authorised({"Content-Length: 65537"}), {}, false),
    };
    std::vector<int> statuses;
    for (const test::PostOutcome &outcome : test::postOneByOne(port, refused, clock, 30s))
        statuses.push_back(outcome.status);
    EXPECT_EQ(statuses, (std::vector<int>{401, 405, 413}));
}

} // namespace
