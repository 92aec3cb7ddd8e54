/*
 * Checks the fake coach program from the outside, by its HTTP answers, its output, its exit code
 * and the JSON files it leaves in a temporary bundle. The fixture holds the bundle, the port and
 * the process: start() hands mode, port and tokens over in the environment, and call() sends one
 * request to the control API. A test starts the process and then polls with a time limit, since
 * nothing is served for a moment after launch. Tests that go through several modes reuse the same
 * QProcess, so each round has to end before the next start(). The tests without the fixture cover
 * the mode parser, the token comparison and the bundle's layout.
 */
#include "fake_coach/fake_coach_behaviour.h"
#include "fake_coach/fake_coach_files.h"
#include "fake_coach_bundle.h"
#include "loopback_http_server.h"
#include "wait.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <csignal>

using namespace std::chrono_literals;
using kestrevan::test::FakeCoachBundle;
using kestrevan::test::LoopbackHttpServer;
using kestrevan::test::waitUntil;

namespace {

constexpr QByteArrayView kToken = "control-token-0123456789";

// Port 0 lets the system choose a free port; the probe closes on return, which leaves the number
// for the coach to bind.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

struct Reply {
    int status = 0; // 0: no answer (refused or timed out)
    QJsonObject body;
    QByteArray retryAfter;
};

// A running fake coach in a temporary bundle, and a small client for its control API.
class FakeCoachTest : public ::testing::Test {
protected:
    FakeCoachTest() { network.setProxy(QNetworkProxy::NoProxy); }

    ~FakeCoachTest() override
    {
        // Runs before the members are destroyed, so the process is gone before the bundle it works
        // in. A test that failed half-way is cleaned up here as well.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // Uses the port as it is at this moment, so a test that wants another one sets it before the
    // call. The assertion at the end leaves only this function, not the test that called it.
    void start(const QString &mode, QByteArray token = kToken.toByteArray(), quint16 webhookPort = 0,
               const QByteArray &webhookToken = {})
    {
        process.setProgram(bundle.executable());
        process.setWorkingDirectory(bundle.workingDirectory());
        process.setProcessEnvironment(bundle.environment(mode, port, token, webhookPort, webhookToken));
        process.start();
        ASSERT_TRUE(process.waitForStarted(5000)) << qPrintable(process.errorString());
    }

    // GET ignores the body, and any other method name is sent as a POST with a JSON body. No token
    // means no token header at all.
    Reply call(const QByteArray &method, const QString &path, std::optional<QByteArray> token = kToken.toByteArray(),
               const QJsonObject &body = {}, std::chrono::milliseconds limit = 3s)
    {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)));
        request.setTransferTimeout(int(limit.count()));
        if (token)
            request.setRawHeader("X-Kestrevan-Coach-Token", *token);
        QNetworkReply *reply;
        if (method == "GET") {
            reply = network.get(request);
        } else {
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
            reply = network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
        }
        // The request's own timeout comes first: with the default 3 s it ends the transfer, and
        // the wait gives up only at 5 s. A timed-out reply therefore counts as finished here.
        waitUntil([reply] { return reply->isFinished(); }, limit + 2s);
        // Without an HTTP answer the status attribute is invalid and converts to 0. A body that is
        // not a JSON object becomes an empty one, and a missing Retry-After an empty value.
        Reply result{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                     QJsonDocument::fromJson(reply->isOpen() ? reply->readAll() : QByteArray()).object(),
                     reply->rawHeader("Retry-After")};
        reply->abort();
        reply->deleteLater();
        return result;
    }

    // Waits until the control API answers at all (the fake listens shortly after it starts).
    Reply firstReady()
    {
        Reply reply;
        // Any status ends the wait, a 401 included, so this also works for a coach that refuses
        // the token. Each try gets 1 s; if none is answered, the last reply is returned with
        // status 0.
        waitUntil([&] { return (reply = call("GET", "/ready", kToken.toByteArray(), {}, 1s)).status != 0; }, 10s);
        return reply;
    }

    // Sends the default control token and needs ready to be the JSON value true, so a coach
    // started with another token does not pass.
    bool becomesReady()
    {
        return waitUntil([&] { return call("GET", "/ready").body.value("ready") == QJsonValue(true); }, 10s);
    }

    // Looks only at the process state, so callers check exit status and code themselves.
    bool exits(std::chrono::milliseconds limit = 10s)
    {
        return waitUntil([&] { return process.state() == QProcess::NotRunning; }, limit);
    }

    FakeCoachBundle bundle;
    // Chosen once per test, when the fixture is built; the loops below pick a new one where a
    // round needs it.
    quint16 port = freePort();
    QProcess process;
    QNetworkAccessManager network;
};

// --- behaviour strings ---------------------------------------------------------------------------

TEST(FakeCoachBehaviourTest, ParsesEveryBehaviourAndRefusesWhatItDoesNotKnow)
{
    using kestrevan::test::parseFakeCoachBehaviour;
    // Covers a space after a comma, a name without its optional number (long_line becomes 10000
    // characters) and one with two numbers (clear_player_429:2:1 is Retry-After 2, once).
    const auto all = parseFakeCoachBehaviour(
        "ready_after:250, ignore_sigterm,long_line,tokenless,clear_player_429:2:1,heartbeat_ms:5,exit42:70");
    ASSERT_TRUE(all.error.isEmpty()) << qPrintable(all.error);
    EXPECT_EQ(all.behaviour.readyAfterMs, 250);
    EXPECT_TRUE(all.behaviour.ignoreSigterm);
    EXPECT_EQ(all.behaviour.longLineChars, 10000);
    EXPECT_TRUE(all.behaviour.tokenless);
    EXPECT_EQ(all.behaviour.clearPlayer429RetryAfter, 2);
    EXPECT_EQ(all.behaviour.clearPlayer429Count, 1);
    EXPECT_EQ(all.behaviour.heartbeatMs, 10) << "a period below 10 ms would flood the disk";
    EXPECT_EQ(all.behaviour.exit42AfterMs, 70);

    // In order: an unknown name, a missing number, a negative one, one that is not a number, one
    // too many, and one where none is taken.
    for (const char *bad : {"sing", "exit", "exit:-1", "exit:x", "ready_after:1:2", "never_ready:3"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseFakeCoachBehaviour(QString::fromLatin1(bad)).error.isEmpty());
    }
}

TEST(FakeCoachTokensTest, OnlyTheExactNonEmptyTokenMatches)
{
    struct Case {
        QByteArray given;
        QByteArray expected;
        bool match;
    };
    // Two empty tokens do not match, so an unset token lets nobody in. The last case compares
    // three bytes with two: the embedded NUL counts and does not end the comparison early.
    const Case cases[] = {
        {"abc", "abc", true},  {"abd", "abc", false}, {"ab", "abc", false},     {"abcd", "abc", false},
        {"", "abc", false},    {"", "", false},       {"abc", "", false},       {QByteArray("ab\0", 3), "ab", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given.toStdString() + " vs " + c.expected.toStdString());
        EXPECT_EQ(kestrevan::test::tokensMatch(c.given, c.expected), c.match);
    }
}

// Runs the program without a bundle or a port: the mode is refused with exit code 2, which differs
// from the 3 for a taken port.
TEST(FakeCoachProgramTest, RefusesAModeItDoesNotKnow)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FAKE_COACH_MODE", "nonsense");
    process.setProcessEnvironment(env);
    process.start(FakeCoachBundle::program(), {});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(process.readAllStandardError().contains("unknown behaviour"));
}

// --- the bundle ----------------------------------------------------------------------------------

TEST(FakeCoachBundleTest, LaysOutAnExecutableBundleWithItsVersion)
{
    const FakeCoachBundle bundle("1.8.2+build7");
    const QFileInfo executable(bundle.executable());
    EXPECT_TRUE(executable.isFile());
    EXPECT_TRUE(executable.isExecutable());
    EXPECT_FALSE(executable.isSymLink()) << "a real file the runtime may chmod";
    EXPECT_TRUE(QFileInfo(bundle.workingDirectory() + "/_internal/espeakng_loader/espeak-ng-data").isDir());
    EXPECT_TRUE(bundle.executable().endsWith("/kestrevan_backend/kestrevan-coach-linux/Kestrevan Coach/Kestrevan Coach"));
    QFile version(bundle.workingDirectory() + "/_internal/VERSION");
    ASSERT_TRUE(version.open(QIODevice::ReadOnly));
    EXPECT_EQ(version.readAll(), "1.8.2+build7");
    version.close();

    // Passing no version removes the file. The QFile from above is closed by now, and exists()
    // looks at the disk again.
    bundle.setVersion(std::nullopt);
    EXPECT_FALSE(version.exists());
}

// --- readiness and the token ---------------------------------------------------------------------

TEST_F(FakeCoachTest, ReadyOnlyAfterTheChosenDelayAndAdvertisesTheWebhookToken)
{
    // The 400 ms leave time to catch an answer that still says false; with no delay the first
    // answer could already be ready.
    start("ready_after:400");
    const Reply early = firstReady();
    ASSERT_EQ(early.status, 200);
    EXPECT_EQ(early.body.value("ready"), QJsonValue(false));

    ASSERT_TRUE(becomesReady());
    const Reply ready = call("GET", "/ready");
    EXPECT_EQ(ready.body.value("capabilities").toArray(), QJsonArray{"webhook_token"});
    EXPECT_TRUE(call("GET", "/watcher_status").body.value("capabilities").toArray().contains("webhook_token"));
}

TEST_F(FakeCoachTest, TokenlessCoachAdvertisesNoCapability)
{
    start("tokenless");
    ASSERT_TRUE(becomesReady());
    EXPECT_FALSE(call("GET", "/ready").body.contains("capabilities"));
}

TEST_F(FakeCoachTest, NeverReadyKeepsItsHeartbeatFresh)
{
    start("never_ready,heartbeat_ms:50");
    ASSERT_EQ(firstReady().status, 200);
    // If the file is not there yet, this reads as 0 and any real beat counts as later.
    const double firstBeat = bundle.readRuntimeJson("heartbeat.json").value_or(QJsonObject{}).value("ts").toDouble();
    EXPECT_TRUE(waitUntil([&] {
        return bundle.readRuntimeJson("heartbeat.json").value_or(QJsonObject{}).value("ts").toDouble() > firstBeat;
    }));
    // The coach answers requests and keeps beating, yet its state stays at starting.
    EXPECT_EQ(bundle.readRuntimeJson("heartbeat.json")->value("state"), "starting");
    EXPECT_EQ(call("GET", "/ready").body.value("ready"), QJsonValue(false));
}

TEST_F(FakeCoachTest, ControlTokenMustMatchExactly)
{
    start("");
    ASSERT_EQ(firstReady().status, 200);
    struct Case {
        const char *name;
        std::optional<QByteArray> token;
        int status;
    };
    // The wrong token has the right length and differs only in its last character; the prefix and
    // the longer one differ only in length. A comparison that looked at just the start or just the
    // length would let one of them through.
    const Case cases[] = {
        {"exact", kToken.toByteArray(), 200},
        {"missing", std::nullopt, 401},
        {"empty", QByteArray(), 401},
        {"wrong", "control-token-0123456780", 401},
        {"prefix", kToken.toByteArray().chopped(1), 401},
        {"longer", kToken.toByteArray() + "9", 401},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call("GET", "/volume_get", c.token).status, c.status);
    }
    // The refused ones are recorded too, with what they were answered.
    const auto requests = bundle.recordedRequests();
    // One request per case, plus those firstReady() made, whose number depends on how quickly the
    // coach came up. The last is the longer token, as the cases run in order.
    ASSERT_GE(requests.size(), 6);
    EXPECT_EQ(requests.last().status, 401);
    EXPECT_EQ(requests.last().headers.value("x-kestrevan-coach-token").toString(), kToken.toByteArray() + "9");
}

TEST_F(FakeCoachTest, WithoutAControlTokenEveryRequestIsRefused)
{
    // firstReady() sends the usual token and takes the 401 as an answer; becomesReady() would wait
    // in vain here. Without a token the control file is not written either.
    start("", QByteArray());
    EXPECT_EQ(firstReady().status, 401);
    EXPECT_EQ(call("GET", "/ready", QByteArray()).status, 401);
    EXPECT_FALSE(QFile::exists(bundle.runtimeDirectory() + "/coach_control.json"));
}

// --- what it records and writes ------------------------------------------------------------------

TEST_F(FakeCoachTest, RecordsItsStartAndWritesTheStatusFiles)
{
    start("");
    ASSERT_TRUE(becomesReady());

    const auto recorded = bundle.recordedEnvironment();
    ASSERT_TRUE(recorded);
    // Shows that the coach runs as the started process itself, not as a child of some launcher.
    EXPECT_EQ(recorded->value("pid").toInteger(), process.processId());
    EXPECT_EQ(recorded->value("cwd").toString(), bundle.workingDirectory());
    EXPECT_EQ(recorded->value("arguments").toArray().size(), 1) << "the coach gets no arguments";
    const QJsonObject env = recorded->value("environment").toObject();
    EXPECT_EQ(env.value("KESTREVAN_COACH_HTTP_PORT").toString(), QString::number(port));
    EXPECT_EQ(env.value("KESTREVAN_RUNTIME_DIR").toString(), bundle.runtimeDirectory());

    const auto session = bundle.readRuntimeJson("session.json");
    ASSERT_TRUE(session);
    EXPECT_EQ(session->value("runtime_dir").toString(), bundle.runtimeDirectory());
    EXPECT_EQ(session->value("runtime_dir_injected"), QJsonValue(true));
    EXPECT_EQ(session->value("schema_version").toInt(), 1);
    EXPECT_FALSE(session->value("session_id").toString().isEmpty());

    // The heartbeat file is written on its own schedule, so it can still say starting after /ready
    // has said true.
    ASSERT_TRUE(waitUntil([&] { return bundle.readRuntimeJson("heartbeat.json").value_or(QJsonObject{}).value("state") == "ready"; }));
    const auto heartbeat = bundle.readRuntimeJson("heartbeat.json");
    EXPECT_EQ(heartbeat->value("pid").toInteger(), process.processId());
    // The bound rules out a time counted from the start of the process, which would be far
    // smaller.
    EXPECT_GT(heartbeat->value("ts").toDouble(), 1.7e9);
    EXPECT_EQ(bundle.readRuntimeJson("sentinel.json").value_or(QJsonObject{}).value("sentinel_pid").toInteger(),
              process.processId());

    const auto control = bundle.readRuntimeJson("coach_control.json");
    ASSERT_TRUE(control);
    EXPECT_EQ(control->value("token").toString(), kToken.toByteArray());
    EXPECT_EQ(control->value("port").toInt(), port);
    // The file holds the control token, so other users must not be able to read it.
    EXPECT_EQ(QFile(bundle.runtimeDirectory() + "/coach_control.json").permissions() & QFileDevice::ReadOther, 0);
}

TEST_F(FakeCoachTest, WithoutAnInjectedRuntimeDirItFallsBackToItsOwn)
{
    // The environment is put together here because start() would pass the runtime directory on,
    // and this test has to take it out before launch.
    QProcessEnvironment env = bundle.environment("", port, kToken.toByteArray());
    env.remove("KESTREVAN_RUNTIME_DIR");
    process.setProgram(bundle.executable());
    process.setWorkingDirectory(bundle.workingDirectory());
    process.setProcessEnvironment(env);
    process.start();
    ASSERT_TRUE(process.waitForStarted(5000));
    ASSERT_EQ(firstReady().status, 200);

    // The bundle's readers still look in the injected directory; they have to be pointed at the
    // fallback before any file is read.
    bundle.setRuntimeDirectory(bundle.workingDirectory() + "/runtime");
    const auto session = bundle.readRuntimeJson("session.json");
    ASSERT_TRUE(session);
    EXPECT_EQ(session->value("runtime_dir_injected"), QJsonValue(false));
    EXPECT_EQ(session->value("runtime_dir").toString(), bundle.runtimeDirectory());
    EXPECT_TRUE(bundle.recordedEnvironment());
}

TEST_F(FakeCoachTest, RecordsEveryRequestInOrderAndRemembersSettings)
{
    start("");
    ASSERT_TRUE(becomesReady());
    // The polling in becomesReady() is recorded as well and its length varies. If it took 3
    // requests, mid(3) leaves exactly the five made below.
    const int before = bundle.recordedRequests().size();
    EXPECT_EQ(call("POST", "/volume_set", kToken.toByteArray(), {{"volume", 40}}).status, 200);
    // The value comes back from the POST before it, so the coach keeps settings between requests.
    EXPECT_EQ(call("GET", "/volume_get").body.value("volume").toInt(), 40);
    EXPECT_EQ(call("POST", "/set_player", kToken.toByteArray(), {{"steam_id", "7656"}}).status, 200);
    EXPECT_EQ(call("GET", "/player_info").body.value("player").toObject().value("steam_id"), "7656");
    EXPECT_EQ(call("GET", "/no_such_endpoint").status, 404);

    const auto requests = bundle.recordedRequests().mid(before);
    ASSERT_EQ(requests.size(), 5);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/volume_set");
    EXPECT_EQ(QJsonDocument::fromJson(requests[0].body.toUtf8()).object().value("volume").toInt(), 40);
    EXPECT_EQ(requests[0].headers.value("content-type").toString(), "application/json");
    EXPECT_EQ(requests[1].path, "/volume_get");
    EXPECT_EQ(requests[4].status, 404);
}

TEST_F(FakeCoachTest, ClearPlayerAnswersAsTheModeSays)
{
    struct Case {
        const char *mode;
        QList<int> statuses; // of consecutive calls
        QByteArray retryAfter; // on the first
    };
    // With 2:1 the first call gets 429 and Retry-After 2, and the second 200. Without a count, as
    // in 429:0, all three calls are refused.
    const Case cases[] = {
        {"", {200}, {}},
        {"clear_player_429:2:1", {429, 200}, "2"},
        {"clear_player_429:0", {429, 429, 429}, "0"},
        {"clear_player_404", {404, 404}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        port = freePort();
        start(c.mode);
        ASSERT_TRUE(becomesReady());
        for (int i = 0; i < c.statuses.size(); ++i) {
            const Reply reply = call("POST", "/clear_player");
            EXPECT_EQ(reply.status, c.statuses[i]) << "call " << i;
            if (i == 0) {
                EXPECT_EQ(reply.retryAfter, c.retryAfter);
            }
        }
        // The next round calls start() on the same QProcess, which has to be finished by then.
        process.kill();
        ASSERT_TRUE(process.waitForFinished(5000));
    }
}

// --- output --------------------------------------------------------------------------------------

TEST_F(FakeCoachTest, PrintsUserMessagesInfoLinesAndALongLine)
{
    start("long_line:9000");
    ASSERT_TRUE(becomesReady());
    QByteArray out;
    ASSERT_TRUE(waitUntil([&] {
        // Each read empties the process's buffer, so the pieces are added up; the checks below
        // need the output from its first byte.
        out += process.readAllStandardOutput();
        return out.contains("UIMSG - Coach is ready\n");
    }));
    EXPECT_TRUE(out.startsWith("UIMSG - Starting Kestrevan Coach...\n"));
    EXPECT_TRUE(out.contains(" | INFO     | kestrevan_coach - Control API listening on 127.0.0.1:" + QByteArray::number(port)));
    const qsizetype run = out.indexOf(QByteArray(9000, 'x'));
    ASSERT_GE(run, 0);
    // The 9001 characters are the run of 9000 and the one after it, so not even that one is a line
    // break. The next check takes the same character, at run + 9000, to show that the run stops
    // there.
    EXPECT_FALSE(out.mid(run, 9001).contains('\n')) << "the long line comes without a line break";
    EXPECT_NE(out.at(run + 9000), 'x') << "exactly the chosen length";
}

// --- exits ---------------------------------------------------------------------------------------

TEST_F(FakeCoachTest, ExitsWithTheChosenCode)
{
    struct Case {
        const char *mode;
        int code;
    };
    // exit:N ends with the code N, while in exit42:50 the number is a delay in milliseconds and
    // the code is fixed.
    for (const Case &c : {Case{"exit:0", 0}, Case{"exit:7", 7}, Case{"exit:42", 42}, Case{"exit42:50", 42}}) {
        SCOPED_TRACE(c.mode);
        start(c.mode);
        ASSERT_TRUE(exits());
        // Death by a signal would be reported as CrashExit, so the code is compared only for a
        // real exit.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.code);
    }
}

TEST_F(FakeCoachTest, ExitsWithThreeWhenItsPortIsTaken)
{
    // Stays open until the end of the test, so the coach finds the port taken whenever it tries to
    // bind.
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::LocalHost, 0));
    port = occupant.serverPort();
    start("");
    ASSERT_TRUE(exits());
    EXPECT_EQ(process.exitCode(), 3);
    EXPECT_TRUE(process.readAllStandardError().contains("cannot serve the control API"));
}

TEST_F(FakeCoachTest, ExitFortyTwoComesAfterReadyAndSaysWhy)
{
    start("exit42:300");
    // The 300 ms have to outlast a poll that sees ready as true; after that the process is gone
    // and cannot answer.
    ASSERT_TRUE(becomesReady());
    ASSERT_TRUE(exits());
    EXPECT_EQ(process.exitCode(), 42);
    EXPECT_TRUE(process.readAllStandardOutput().contains("UIMSG - Plugin update applied, restarting...\n"));
    // Leaving with 42 is a request to be restarted, not a clean end, so the marker must be
    // missing.
    EXPECT_FALSE(QFile::exists(bundle.runtimeDirectory() + "/clean_exit.marker"));
}

TEST_F(FakeCoachTest, StopAndSigtermEndItCleanly)
{
    for (const bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "POST /stop");
        // The first round leaves its marker behind; unless it is removed, the second would pass
        // without the coach writing one. In the first round there is nothing to remove, and the
        // result is ignored.
        QFile::remove(bundle.runtimeDirectory() + "/clean_exit.marker");
        port = freePort();
        start("");
        ASSERT_TRUE(becomesReady());
        if (bySignal)
            process.terminate();
        else
            EXPECT_EQ(call("POST", "/stop").status, 200);
        ASSERT_TRUE(exits());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_TRUE(QFile::exists(bundle.runtimeDirectory() + "/clean_exit.marker"));
    }
}

TEST_F(FakeCoachTest, IgnoresSigtermWhenToldAndDiesOnlyByKill)
{
    start("ignore_sigterm");
    ASSERT_TRUE(becomesReady());
    process.terminate();
    // Its signal check runs every 20 ms; it must still answer long after that.
    EXPECT_FALSE(process.waitForFinished(300));
    EXPECT_EQ(call("GET", "/ready").status, 200);
    process.kill();
    ASSERT_TRUE(exits());
    // SIGKILL cannot be caught, and QProcess reports a death by signal as CrashExit.
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
}

// --- stalls --------------------------------------------------------------------------------------

TEST_F(FakeCoachTest, HangsItsControlApiAfterTheFirstReadyAnswer)
{
    start("hang_http");
    // This uses up the one good answer; the next request is accepted at most and runs into its 500
    // ms limit, which gives status 0.
    ASSERT_TRUE(becomesReady());
    EXPECT_EQ(call("GET", "/ready", kToken.toByteArray(), {}, 500ms).status, 0);
    // Tells a hang from a crash, since a dead coach would give status 0 too.
    EXPECT_EQ(process.state(), QProcess::Running);
}

TEST_F(FakeCoachTest, StallsALiveHeartbeatWhileTheSentinelBeatsOn)
{
    start("stall_heartbeat:100,heartbeat_ms:20");
    ASSERT_TRUE(becomesReady());
    ASSERT_TRUE(waitUntil([&] {
        return bundle.readRuntimeJson("heartbeat.json").value_or(QJsonObject{}).value("state")
               == "DOTA_GAMERULES_STATE_GAME_IN_PROGRESS";
    }));
    // Once frozen, two sentinel beats pass without the heartbeat moving.
    ASSERT_TRUE(waitUntil([&] { return process.readAllStandardOutput().contains("heartbeat stalled"); }));
    // Read only after the message about the stall, so this is the last heartbeat written and can
    // be compared at the end.
    const auto frozen = bundle.readRuntimeJson("heartbeat.json");
    ASSERT_TRUE(frozen);
    EXPECT_EQ(frozen->value("match_id"), "8000000001");
    double sentinelTs = bundle.readRuntimeJson("sentinel.json").value_or(QJsonObject{}).value("ts").toDouble();
    for (int beat = 0; beat < 2; ++beat) {
        ASSERT_TRUE(waitUntil([&] {
            const double ts = bundle.readRuntimeJson("sentinel.json").value_or(QJsonObject{}).value("ts").toDouble();
            // A later time is stored as the new mark, so the second round needs a beat after the
            // first: from 5.0 to 5.1, then to 5.2. Seeing the same beat again does not count.
            return ts > sentinelTs ? (sentinelTs = ts, true) : false;
        }));
    }
    EXPECT_EQ(bundle.readRuntimeJson("heartbeat.json")->value("ts"), frozen->value("ts"));
    EXPECT_EQ(call("GET", "/ready").status, 200) << "only the heartbeat stalls";
}

TEST_F(FakeCoachTest, StuckStartingServesNothingAndFallsSilent)
{
    start("stuck_starting");
    // The heartbeat file is the only sign of life to wait for, as the control API does not answer
    // in this mode.
    ASSERT_TRUE(waitUntil([&] { return bundle.readRuntimeJson("heartbeat.json").has_value(); }));
    EXPECT_EQ(bundle.readRuntimeJson("heartbeat.json")->value("state"), "starting");
    EXPECT_EQ(call("GET", "/ready", kToken.toByteArray(), {}, 500ms).status, 0);
    EXPECT_EQ(process.state(), QProcess::Running);
}

// --- webhooks ------------------------------------------------------------------------------------

TEST_F(FakeCoachTest, PostsTheWebhookATestAsksFor)
{
    struct Case {
        const char *mode;
        QString token;         // what the command asks for
        QByteArray sentHeader; // what the application must see; empty: no header
    };
    // The token word selects the header: launch sends the token given at start, none leaves the
    // header out, and forged arrives as that very text. A tokenless coach sends no header even for
    // launch.
    const Case cases[] = {
        {"", "launch", "webhook-token-xyz"},
        {"", "none", {}},
        {"", "forged", "forged"},
        {"tokenless", "launch", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + "/" + c.token.toStdString());
        LoopbackHttpServer app;
        // The application has to listen before the coach starts, because its port is handed over
        // in the environment. A new server per case also keeps the request count at one.
        ASSERT_TRUE(app.listen());
        app.route("POST", "/match_started", kestrevan::test::HttpResponse::json(200, R"({"status":"ok"})"));
        port = freePort();
        start(c.mode, kToken.toByteArray(), app.port(), "webhook-token-xyz");
        ASSERT_TRUE(becomesReady());

        const QString command = bundle.postWebhook("/match_started", {{"match_id", "123"}}, c.token);
        std::optional<QJsonObject> result;
        // postWebhook() returns an id for the command, and the result is polled under that id
        // until the coach has written it.
        ASSERT_TRUE(waitUntil([&] { return (result = bundle.webhookResult(command)).has_value(); }));
        EXPECT_EQ(result->value("status").toInt(), 200);
        EXPECT_EQ(QJsonDocument::fromJson(result->value("body").toString().toUtf8()).object().value("status"), "ok");

        ASSERT_EQ(app.requests().size(), 1);
        const auto request = app.requests().first();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_FALSE(request.hasHeader("Origin"));
        EXPECT_EQ(request.hasHeader("X-Kestrevan-Webhook-Token"), !c.sentHeader.isEmpty());
        EXPECT_EQ(request.header("X-Kestrevan-Webhook-Token"), c.sentHeader);
        EXPECT_EQ(QJsonDocument::fromJson(request.body).object().value("match_id"), "123");

        process.kill();
        ASSERT_TRUE(process.waitForFinished(5000));
    }
}

TEST_F(FakeCoachTest, ReportsAWebhookItCouldNotDeliver)
{
    // The port was free a moment ago and has no listener, so the connection fails. The coach must
    // still write a result, with status 0 and an error text, or the wait below would run out.
    start("", kToken.toByteArray(), freePort(), "webhook-token-xyz"); // nothing listens there
    ASSERT_TRUE(becomesReady());
    const QString command = bundle.postWebhook("/session_end", {});
    std::optional<QJsonObject> result;
    ASSERT_TRUE(waitUntil([&] { return (result = bundle.webhookResult(command)).has_value(); }));
    EXPECT_EQ(result->value("status").toInt(), 0);
    EXPECT_FALSE(result->value("error").toString().isEmpty());
}

} // namespace
