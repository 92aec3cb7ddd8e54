// The coach's exit handler, the requested stop and the outbox relay, against the fake coach.
#include "core/services/coach/exit/coach_exit_handler.h"
#include "core/services/coach/exit/coach_process_sweep.h"
#include "core/services/coach/exit/coach_stopper.h"
#include "core/services/coach/forensics/coach_outbox_sender.h"

#include "coach_service_fixture.h"
#include "loopback_http_server.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <signal.h>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

// Each exit of the coach and each lifecycle change, as the service announces them. Without the
// supervisor the lifecycle tells an exit that was asked for (stopped) from one that was not
// (degraded).
class CoachExitTest : public test::CoachServiceFixture {
protected:
    explicit CoachExitTest(Setup setup = {}) : CoachServiceFixture(std::move(setup))
    {
        QObject::connect(&service, &KestrevanBackendService::coachExited, &watch,
                         [this](int code, bool crashed) { exits.append(crashed ? -1 : code); });
        QObject::connect(&service, &KestrevanBackendService::lifecycleChanged, &watch,
                         [this](CoachLifecycle value) { lifecycles.append(coachLifecycleName(value)); });
    }

    // Like drive, but the clock stands still while the coach is ready: what happens then is the
    // coach's own doing, in real time, and must not eat the plugin-restart window.
    bool driveWhileStarting(const std::function<bool()> &done, std::chrono::milliseconds limit = 60s)
    {
        QElapsedTimer real;
        real.start();
        while (real.elapsed() < limit.count()) {
            if (test::waitUntil(done, 50ms))
                return true;
            if (service.lifecycle() != CoachLifecycle::ready)
                clock.advance(CoachLauncher::kReadyPollInterval);
        }
        return done();
    }

    QString outboxDir() const { return bundle.runtimeDirectory() + QStringLiteral("/outbox"); }

    void writeOutbox(const QString &name, const QJsonObject &entry) const
    {
        QDir().mkpath(outboxDir());
        QFile file(outboxDir() + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(entry).toJson());
    }

    QStringList outboxFiles() const { return QDir(outboxDir()).entryList(QDir::Files); }

    QList<int> exits; // -1: ended by a signal
    QStringList lifecycles;
    QObject watch; // goes before the fixture stops the coach
};

TEST_F(CoachExitTest, FourPluginUpdateExitsWithin300sGiveThreeRelaunchesThenAPluginLoopPause)
{
    const QString paused =
        "Plugin update restart suppressed — 4 restarts within 300s suggests a bad patch. Leaving backend stopped.";
    // Every coach exits 42 1.5 s (real time) after its readiness.
    ASSERT_TRUE(startAndWait("exit42:1500"));
    const Clock::TimePoint firstStart = clock.now();
    ASSERT_TRUE(driveWhileStarting([&] { return logLines.contains(paused); })) << qPrintable(lifecycles.join(' '));
    ASSERT_LT(clock.now() - firstStart, CoachExitHandler::kPluginRestartWindow); // all in one window

    EXPECT_EQ(runner.spawns, 4); // the first coach and three relaunches
    EXPECT_EQ(exits, (QList<int>{42, 42, 42, 42}));
    // Only the pause leaves the coach degraded: no relaunch failed.
    EXPECT_EQ(lifecycles.count("degraded"), 1);
    EXPECT_EQ(lifecycles.last(), "degraded");
    EXPECT_FALSE(logLines.join('\n').contains("Plugin update relaunch failed"));
    EXPECT_FALSE(service.hasProcess());
    EXPECT_EQ(service.lifecycle(), CoachLifecycle::degraded);
    EXPECT_EQ(service.pluginRestartCount(), 4);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(logLines.count(QStringLiteral("Plugin update applied (exit 42) — relaunching backend (%1/3)...").arg(n)), 1);
    // The relaunches were not left waiting long: nothing else moved the window on.
    test::drainEvents();
    EXPECT_EQ(runner.spawns, 4);

    // An exit 42 more than 300 s after the window opened starts a new one and relaunches again.
    clock.advance(CoachExitHandler::kPluginRestartWindow + 1s);
    ASSERT_TRUE(startAndWait("exit42:1500"));
    ASSERT_TRUE(driveWhileStarting([&] { return runner.spawns == 6; }));
    EXPECT_EQ(logLines.count("Plugin update applied (exit 42) — relaunching backend (1/3)..."), 2);
}

TEST_F(CoachExitTest, AStopOfACoachThatIgnoresSigtermEndsWithinItsBoundAndTheProcessIsGone)
{
    ASSERT_TRUE(startAndWait("ignore_sigterm"));
    bundle.stallAnswer("POST /stop"); // and it never answers its stop request
    const qint64 pid = service.processId();
    lifecycles.clear();
    ASSERT_TRUE(ProcessProbe::pidAlive(pid));

    bool stopped = false;
    const Clock::TimePoint begin = clock.now();
    service.stopBackend([&](const std::exception_ptr &error) {
        EXPECT_FALSE(error);
        stopped = true;
    });
    QElapsedTimer real;
    real.start();
    while (!stopped && real.elapsed() < 30000) {
        test::waitUntil([&] { return stopped; }, 20ms);
        if (!stopped)
            clock.advance(100ms);
    }
    ASSERT_TRUE(stopped);
    const Clock::Duration took = clock.now() - begin;
    EXPECT_LE(took, CoachStopper::kStopRequestTimeout + CoachStopper::kStopTermGrace + CoachStopper::kStopKillWait);
    // It took the SIGKILL: the request and SIGTERM were both waited out.
    EXPECT_GE(took, CoachStopper::kStopRequestTimeout + CoachStopper::kStopTermGrace);
    EXPECT_TRUE(test::waitUntil([&] { return !ProcessProbe::pidAlive(pid); }));
    EXPECT_FALSE(service.hasProcess());
    EXPECT_TRUE(console.contains("🛑 Stopping backend..."));
    EXPECT_TRUE(logLines.contains("Backend ignored SIGTERM for 3000ms — sending SIGKILL"));
    EXPECT_TRUE(logLines.contains("✅ Backend stopped"));
    EXPECT_FALSE(coachLog.isOpen());
    EXPECT_EQ(service.lifecycle(), CoachLifecycle::stopped);
    EXPECT_EQ(exits, QList<int>{-1});              // killed by a signal,
    EXPECT_EQ(lifecycles, QStringList{"stopped"}); // and expected: stopped from the request on
}

TEST_F(CoachExitTest, ACoachThatHonoursItsStopRequestIsNeverKilled)
{
    ASSERT_TRUE(startAndWait());
    lifecycles.clear();
    bool stopped = false;
    service.stopBackend([&](const std::exception_ptr &) { stopped = true; });
    // The clock stands still: the coach answers and goes in real time, before any bound.
    ASSERT_TRUE(test::waitUntil([&] { return stopped; }, 15s));

    EXPECT_EQ(exits, QList<int>{0}); // /stop ended it with code 0,
    EXPECT_EQ(lifecycles, QStringList{"stopped"}); // as asked
    EXPECT_FALSE(logLines.join('\n').contains("SIGKILL"));
    EXPECT_TRUE(logLines.contains("✅ Backend stopped"));
    EXPECT_FALSE(coachLog.isOpen());
    EXPECT_FALSE(service.stopRequested()); // the exit handler cleared it
}

// The webhook server stands in as a loopback server on the webhook port; another one listens
// elsewhere and must never be called.
class OutboxRelayTest : public CoachExitTest, public ::testing::WithParamInterface<bool> {
protected:
    // The parameter: whether the coach failure reporter relays the outbox, or the service alone.
    OutboxRelayTest() : CoachExitTest({.reportsFailures = GetParam()})
    {
        for (const char *path : {"/match_end", "/session_end"})
            webhook.route("POST", path, test::HttpResponse::json(200, "{\"ok\":true}"));
        webhook.route("POST", "/match_started", test::HttpResponse::json(503, "{}"));
        EXPECT_TRUE(webhook.listen());
        EXPECT_TRUE(elsewhere.listen());
    }

    // The launch starts the service's own webhook server, which sets the port; the stand-in takes
    // its place afterwards.
    bool startWithStandIn()
    {
        if (!startAndWait())
            return false;
        CoachPorts::setWebhook(webhook.port());
        return true;
    }

    QString at(quint16 port, const char *path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path); }

    test::LoopbackHttpServer webhook;
    test::LoopbackHttpServer elsewhere;
};

TEST_P(OutboxRelayTest, AfterAnUnexpectedExitOnlyTheWebhookEntriesAreSentAndOnlyWithTheToken)
{
    ASSERT_TRUE(startWithStandIn());
    const QByteArray token = service.launchAuth()->webhookToken().toUtf8();
    const QJsonObject payload{{"match_id", "8123456789"}, {"won", true}};
    writeOutbox("01_match_end.json", {{"endpoint", at(webhook.port(), "/match_end")}, {"payload", payload}});
    writeOutbox("02_localhost.json", {{"endpoint", QStringLiteral("http://localhost:%1/session_end").arg(webhook.port())},
                                      {"payload", QJsonArray({QJsonValue(1), QJsonValue(2)})}});
    writeOutbox("03_refused_later.json", {{"endpoint", at(webhook.port(), "/match_started")}, {"payload", payload}});
    // Refused for good, each for one reason:
    writeOutbox("10_other_port.json", {{"endpoint", at(elsewhere.port(), "/match_end")}, {"payload", payload}});
    writeOutbox("11_other_host.json", {{"endpoint", QStringLiteral("http://192.0.2.7:%1/match_end").arg(webhook.port())},
                                       {"payload", payload}});
    writeOutbox("12_other_path.json", {{"endpoint", at(webhook.port(), "/admin")}, {"payload", payload}});
    writeOutbox("13_https.json", {{"endpoint", QStringLiteral("https://127.0.0.1:%1/match_end").arg(webhook.port())},
                                  {"payload", payload}});
    writeOutbox("14_query.json", {{"endpoint", at(webhook.port(), "/match_end?to=elsewhere")}, {"payload", payload}});
    writeOutbox("15_no_payload.json", {{"endpoint", at(webhook.port(), "/match_end")}});
    writeOutbox("16_no_endpoint.json", {{"payload", payload}});

    // The coach ends by itself (SIGTERM from outside): nobody asked for this exit.
    ASSERT_EQ(::kill(pid_t(service.processId()), SIGTERM), 0);
    ASSERT_TRUE(drive([&] { return outboxFiles() == QStringList{"03_refused_later.json"}; }))
        << qPrintable(outboxFiles().join(' ') + "\n" + logLines.mid(logLines.size() - 30).join('\n'));

    EXPECT_EQ(exits, QList<int>{0});
    EXPECT_EQ(service.lifecycle(), CoachLifecycle::degraded); // nobody asked for it
    EXPECT_TRUE(elsewhere.requests().isEmpty());
    ASSERT_EQ(webhook.requests().size(), 3);
    for (const test::HttpRequest &request : webhook.requests()) {
        SCOPED_TRACE(request.target.constData());
        EXPECT_EQ(request.header("X-Kestrevan-Webhook-Token"), token);
        EXPECT_EQ(request.header("Content-Type"), "application/json");
    }
    EXPECT_EQ(webhook.requests()[0].path(), "/match_end");
    EXPECT_EQ(QJsonDocument::fromJson(webhook.requests()[0].body).object(), payload);
    EXPECT_EQ(webhook.requests()[1].body, "[1,2]");
    EXPECT_EQ(logLines.filter("Outbox entry refused and deleted").size(), 7);
    EXPECT_FALSE(logLines.join('\n').contains(QString::fromUtf8(token)));
}

TEST_P(OutboxRelayTest, AnExitAfterARequestedStopRelaysNothing)
{
    ASSERT_TRUE(startWithStandIn());
    writeOutbox("01_match_end.json", {{"endpoint", at(webhook.port(), "/match_end")}, {"payload", QJsonObject{}}});
    lifecycles.clear();
    bool stopped = false;
    service.stopBackend([&](const std::exception_ptr &) { stopped = true; });
    ASSERT_TRUE(test::waitUntil([&] { return stopped; }, 15s));
    test::drainEvents();

    EXPECT_EQ(exits, QList<int>{0});
    EXPECT_EQ(lifecycles, QStringList{"stopped"});
    EXPECT_EQ(outboxFiles(), QStringList{"01_match_end.json"});
    EXPECT_TRUE(webhook.requests().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(ThroughTheReporterOrNot, OutboxRelayTest, ::testing::Bool());

TEST(CoachOutboxSenderTest, OnlyTheApplicationsOwnWebhooksAreAccepted)
{
    struct Row {
        const char *endpoint;
        std::optional<QString> path;
    };
    const Row rows[] = {
        {"http://127.0.0.1:18105/match_started", "/match_started"},
        {"http://localhost:18105/match_end", "/match_end"},
        {"http://[::1]:18105/session_end", "/session_end"},
        {"http://127.0.0.1:18106/match_end", std::nullopt}, // another port
        {"http://127.0.0.1/match_end", std::nullopt},       // no port
        {"http://10.0.0.2:18105/match_end", std::nullopt},
        {"http://127.0.0.1.example.com:18105/match_end", std::nullopt},
        {"https://127.0.0.1:18105/match_end", std::nullopt},
        {"http://user:pw@127.0.0.1:18105/match_end", std::nullopt},
        {"http://127.0.0.1:18105/match_end/", std::nullopt},
        {"http://127.0.0.1:18105/../match_end", std::nullopt},
        {"http://127.0.0.1:18105/match_end#x", std::nullopt},
        {"http://127.0.0.1:18105/Match_End", std::nullopt},
        {"/match_end", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.endpoint);
        EXPECT_EQ(CoachOutboxSender::webhookPathFor(QString::fromUtf8(row.endpoint), 18105), row.path);
    }
}

} // namespace
