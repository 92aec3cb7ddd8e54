// The webhook server under load: malformed requests (a fuzz run that must crash nothing and accept
// nothing without the token), the latency of accepted requests at 1,000 per second, and the coach's
// match events while 200 slow clients keep every connection slot taken.
//   build/test/bench/webhook_bench --benchmark_filter=Fuzz
//   build/test/bench/webhook_bench --benchmark_filter=SlowClientFlood
#include "core/services/coach/control/coach_local_auth.h"
#include "core/services/coach/webhook/webhook_request_guard.h"
#include "core/services/coach/webhook/webhook_server.h"

#include "manual_clock.h"
#include "slow_client_flood.h"
#include "temp_dir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

using namespace kestrevan;

namespace {

struct Setup {
    test::ManualClock clock;
    test::TempDir runtime;
    CoachLocalAuth auth{[this] { return runtime.filePath("coach_control.json"); }};
    WebhookRequestGuard guard{auth, [](const QString &) {}};
    int accepted = 0;
    std::unique_ptr<WebhookServer> server;
    QByteArray token;

    // The server's deadlines run on `serverClock`, or on the manual clock when none is given.
    explicit Setup(Clock *serverClock = nullptr)
    {
        auth.activate(CoachLaunchAuth::generate(std::nullopt), WebhookTokenPolicy::requiredFromStart);
        token = auth.launchAuth()->webhookToken().toUtf8();
        WebhookServer::Events events;
        events.matchStarted = [this](const QString &) { ++accepted; };
        events.matchEnd = [this](const QJsonObject &, auto answer) {
            ++accepted;
            answer(GatedMatchEndResult(GatedMatchEnd::dispatched, MatchEndDisposition::recorded));
        };
        events.sessionEnd = [this](const QJsonObject &, auto answer) {
            ++accepted;
            answer(GatedSessionEnd::dispatched);
        };
        server = std::make_unique<WebhookServer>(guard, events, serverClock ? *serverClock : clock,
                                                 [](const QString &) {}, [](const QString &) {});
        server->listen();
    }
};

// Sends `bytes` and waits for the server to answer and drop the connection. A request that stays
// incomplete is ended by the server's own deadlines, which the manual clock then passes.
QByteArray send(Setup &setup, const QByteArray &bytes)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(setup.server->port()));
    if (!socket.waitForConnected(1000))
        return {};
    socket.write(bytes);
    socket.flush();
    QByteArray answer;
    for (int spin = 0; socket.state() != QAbstractSocket::UnconnectedState && spin < 2000; ++spin) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        answer += socket.readAll();
        if (spin == 50)
            setup.clock.advance(std::chrono::seconds{6});
    }
    answer += socket.readAll();
    socket.abort();
    QCoreApplication::processEvents();
    return answer;
}

QByteArray validRequest(const QByteArray &token, const QByteArray &path = "/match_started")
{
    const QByteArray body = R"({"match_id": 4242})";
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
           "X-Kestrevan-Webhook-Token: " + token + "\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\n\r\n" + body;
}

// One malformed request: a valid one without its token, then cut, flipped, stretched or spliced.
QByteArray malformed(QRandomGenerator &random, const QByteArray &tokenless)
{
    QByteArray bytes = tokenless;
    switch (random.bounded(8)) {
    case 0: // cut anywhere
        bytes.truncate(random.bounded(bytes.size()));
        break;
    case 1: // random bytes in place
        for (int i = 0, n = 1 + random.bounded(8); i < n; ++i)
            bytes[random.bounded(bytes.size())] = char(random.bounded(256));
        break;
    case 2: // pure noise
        bytes = QByteArray(random.bounded(2048), '\0');
        for (char &c : bytes)
            c = char(random.bounded(256));
        break;
    case 3: // a lying length
        bytes.replace("Content-Length: 18", "Content-Length: " + QByteArray::number(random.bounded(1 << 30)));
        break;
    case 4: // chunked with a broken size
        bytes.replace("Content-Length: 18", "Transfer-Encoding: chunked");
        bytes.replace("\r\n\r\n", "\r\n\r\n" + QByteArray::number(random.bounded(1 << 20), 16) + "zz\r\n");
        break;
    case 5: // many headers
        for (int i = 0, n = random.bounded(200); i < n; ++i)
            bytes.replace("Host:", "X-" + QByteArray::number(i) + ": y\r\nHost:");
        break;
    case 6: // a guessed token
        bytes.replace("Host: 127.0.0.1\r\n", "Host: 127.0.0.1\r\nX-Kestrevan-Webhook-Token: " +
                                                 QByteArray::number(random.generate64()) + "\r\n");
        break;
    default: // a bare LF head, an odd method, a strange target
        bytes.replace("\r\n", "\n");
        bytes.replace("POST /match_started", random.bounded(2) ? "P0ST //../match_started" : "POST http://[::1/x");
        break;
    }
    return bytes;
}

void BM_WebhookFuzz(benchmark::State &state)
{
    Setup setup;
    QByteArray tokenless = validRequest(setup.token);
    tokenless.replace("X-Kestrevan-Webhook-Token: " + setup.token + "\r\n", "");
    QRandomGenerator random(20261216);
    qint64 sent = 0;
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i) {
            send(setup, malformed(random, tokenless));
            ++sent;
        }
    }
    const int acceptedWithoutToken = setup.accepted;
    state.counters["requests"] = double(sent);
    state.counters["open_connections_after"] = setup.server->openConnections();
    state.counters["accepted_without_token"] = double(acceptedWithoutToken);
    // The server is still whole and answers a good request.
    const QByteArray answer = send(setup, validRequest(setup.token));
    state.counters["still_answers"] = answer.startsWith("HTTP/1.1 200") ? 1 : 0;
    if (acceptedWithoutToken != 0)
        state.SkipWithError("a request without the token was accepted");
}
BENCHMARK(BM_WebhookFuzz)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);

// Accepted requests paced at 1,000 per second; the latency of each, from the first byte sent to
// the last byte of the answer. The client runs on a thread of its own with blocking sockets, so
// the figure is the server's, not the client loop's.
void BM_WebhookLatencyAt1000PerSecond(benchmark::State &state)
{
    Setup setup;
    const quint16 port = quint16(setup.server->port());
    const QByteArray request = validRequest(setup.token);
    const int count = int(state.range(0));
    std::vector<double> latenciesUs;
    int failures = 0;
    for (auto _ : state) {
        std::unique_ptr<QThread> client(QThread::create([&] {
            QElapsedTimer pace;
            pace.start();
            for (int i = 0; i < count; ++i) {
                while (pace.nsecsElapsed() < qint64(i) * 1'000'000)
                    QThread::yieldCurrentThread();
                QElapsedTimer one;
                one.start();
                QTcpSocket socket;
                socket.connectToHost(QHostAddress::LocalHost, port);
                socket.waitForConnected(1000);
                socket.write(request);
                QByteArray answer;
                while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(1000))
                    answer += socket.readAll();
                answer += socket.readAll();
                latenciesUs.push_back(double(one.nsecsElapsed()) / 1000.0);
                if (!answer.startsWith("HTTP/1.1 200"))
                    ++failures;
            }
        }));
        QEventLoop serving; // the server's thread sleeps until a socket has something for it
        QObject::connect(client.get(), &QThread::finished, &serving, &QEventLoop::quit);
        client->start();
        serving.exec();
        client->wait();
    }
    std::sort(latenciesUs.begin(), latenciesUs.end());
    const auto at = [&](double q) { return latenciesUs[size_t(q * double(latenciesUs.size() - 1))]; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["accepted"] = double(setup.accepted);
    if (failures)
        state.SkipWithError("an accepted request was not answered 200");
}
BENCHMARK(BM_WebhookLatencyAt1000PerSecond)->Arg(5000)->Iterations(1)->Unit(benchmark::kSecond);

// 200 clients trickle a head a byte every 4 s and reconnect whenever dropped, while the coach
// posts 100 match events one after another; all on the system clock, so the server's own
// deadlines run as they do in the app. The flood and the coach each have a thread of their own:
// the figures are the server's. Prints the share answered 200, the share answered within 100 ms
// and the worst latency.
void BM_WebhookUnderSlowClientFlood(benchmark::State &state)
{
    Clock &system = Clock::instance();
    Setup setup(&system);
    const quint16 port = quint16(setup.server->port());
    QList<QByteArray> events;
    for (int i = 0; i < 100; ++i)
        events << test::coachPost(i % 2 ? "/match_end" : "/match_started",
                                  R"({"match_id": ")" + QByteArray::number(1000 + i / 2) + R"("})",
                                  setup.token);
    std::vector<test::PostOutcome> outcomes;
    int floodConnects = 0;
    int floodDrops = 0;
    for (auto _ : state) {
        std::atomic<bool> coachDone = false;
        std::unique_ptr<QThread> flood(QThread::create([&] {
            test::SlowClientFlood clients(port, 200, system, std::chrono::seconds{4});
            QEventLoop loop;
            while (!coachDone)
                loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
            floodConnects = clients.connects();
            floodDrops = clients.drops();
        }));
        std::unique_ptr<QThread> coach(QThread::create([&] {
            outcomes = test::postOneByOne(port, events, system, std::chrono::seconds{30});
            coachDone = true;
        }));
        flood->start();
        // The coach starts once the flood holds every slot.
        QDeadlineTimer warmUp(std::chrono::seconds{3});
        QDeadlineTimer warmUpLimit(std::chrono::seconds{60});
        while (!warmUp.hasExpired() || (setup.server->openConnections() < WebhookServer::kMaxConnections &&
                                        !warmUpLimit.hasExpired()))
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        QEventLoop serving;
        QObject::connect(coach.get(), &QThread::finished, &serving, &QEventLoop::quit);
        coach->start();
        serving.exec();
        coach->wait();
        flood->wait();
    }
    const auto count = [&](auto &&pred) {
        return double(std::count_if(outcomes.begin(), outcomes.end(), pred));
    };
    const double answered = count([](const test::PostOutcome &o) { return o.status == 200; });
    const double quick = count([](const test::PostOutcome &o) {
        return o.status == 200 && o.latency <= std::chrono::milliseconds{100};
    });
    std::chrono::microseconds worst{0};
    for (const test::PostOutcome &outcome : outcomes)
        worst = std::max(worst, outcome.latency);
    state.counters["answered_200_pct"] = 100.0 * answered / double(outcomes.size());
    state.counters["within_100ms_pct"] = 100.0 * quick / double(outcomes.size());
    state.counters["worst_ms"] = double(worst.count()) / 1000.0;
    state.counters["flood_connects"] = floodConnects;
    state.counters["flood_drops"] = floodDrops;
    std::printf("webhook under a slow-client flood: %.0f%% answered 200, %.0f%% within 100 ms, worst %.1f ms "
                "(flood: %d connections, %d dropped)\n",
                state.counters["answered_200_pct"].value, state.counters["within_100ms_pct"].value,
                state.counters["worst_ms"].value, floodConnects, floodDrops);
}
BENCHMARK(BM_WebhookUnderSlowClientFlood)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
