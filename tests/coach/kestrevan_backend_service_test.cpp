/*
 * Starts a fake coach through KestrevanBackendService and checks the launch from environment,
 * ports and folder checks to readiness, log and stop. start() returns a result that is filled in
 * later, startAndWait() waits for it, and drive() or a hand-moved clock lets the polls and pauses
 * pass. The mode text given to a start tells the fake coach how to behave, for example to exit at
 * once or print its tokens. CoachPorts is static state shared by the service and the tests, so its
 * values are read after the start that may move them.
 */
#include "core/services/coach/kestrevan_backend_service.h"
#include "core/services/coach/launch/coach_launcher.h"
#include "core/services/coach/launch/coach_output_buffer.h"
#include "core/services/coach/launch/coach_ports.h"
#include "core/utils/secret_redactor.h"

#include "coach_service_fixture.h"
#include "loopback_http_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace std::chrono_literals;
using test::FakeCoachBundle;

namespace {

using BackendServiceTest = test::CoachServiceFixture;

TEST_F(BackendServiceTest, TheCoachSeesExactlyTheLaunchEnvironment)
{
    // The two rows differ in the game-state token, which may be given or never come, and in the
    // bot lobby switch, so both forms of each variable are seen.
    struct Row {
        const char *name;
        std::optional<QString> provisioned; // what the game-state service answers; none: it never answers
        bool botLobbies;
    };
    const Row rows[] = {
        {"token provisioned, bot lobbies on", QStringLiteral("gsi_token-0123456789abcdef"), true},
        {"provisioning never answers", std::nullopt, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The parent has its own value under the same name. The second row shows that it is
        // removed from the coach's environment rather than passed on when no token was
        // provisioned.
        env.set("KESTREVAN_GSI_AUTH_TOKEN", "parent-token-that-must-not-leak");
        env.set("KESTREVAN_TEST_PARENT_ONLY", "inherited");
        botLobbies = row.botLobbies;
        gsiAuth = [&](int port, std::function<void(std::optional<QString>)> answer) {
            EXPECT_EQ(port, CoachPorts::gsi());
            // Without an answer the callback is simply dropped, and the start must still complete.
            if (row.provisioned)
                answer(row.provisioned);
        };

        ASSERT_TRUE(startAndWait());
        const auto recorded = bundle.recordedEnvironment();
        ASSERT_TRUE(recorded);
        const QJsonObject seen = recorded->value("environment").toObject();
        const CoachLaunchAuth &auth = *service.launchAuth();

        // Built after the start because the ports and tokens belong to this launch. The
        // parent-only variable shows that the rest of the environment is inherited, not replaced.
        const std::pair<const char *, QString> expected[] = {
            {"PYTHONUNBUFFERED", "1"},
            {"LOGURU_LEVEL", "INFO"},
            {"KESTREVAN_WEBHOOK_PORT", QString::number(CoachPorts::webhook())},
            {"KESTREVAN_COACH_HTTP_PORT", QString::number(CoachPorts::coachHttp())},
            {"KESTREVAN_GSI_PORT", QString::number(CoachPorts::gsi())},
            {"KESTREVAN_RUNTIME_DIR", bundle.runtimeDirectory()},
            {"ESPEAK_DATA_PATH", bundle.workingDirectory() + "/_internal/espeakng_loader/espeak-ng-data"},
            {"KESTREVAN_COACH_ENABLE_BOT_LOBBY", row.botLobbies ? "1" : "0"},
            {"KESTREVAN_COACH_CONTROL_TOKEN", auth.controlToken()},
            {"KESTREVAN_APP_WEBHOOK_TOKEN", auth.webhookToken()},
            {"KESTREVAN_TEST_PARENT_ONLY", "inherited"},
        };
        for (const auto &[name, value] : expected)
            EXPECT_EQ(seen.value(name).toString(), value) << name;
        // Anchored at both ends, so a token that is longer, shorter or padded with an equals sign
        // does not match.
        const QRegularExpression tokenShape(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
        EXPECT_TRUE(tokenShape.match(auth.controlToken()).hasMatch());
        EXPECT_TRUE(tokenShape.match(auth.webhookToken()).hasMatch());
        EXPECT_NE(auth.controlToken(), auth.webhookToken());
        if (row.provisioned) {
            EXPECT_EQ(seen.value("KESTREVAN_GSI_AUTH_TOKEN").toString(), *row.provisioned);
            EXPECT_TRUE(logLines.contains("GSI auth for this launch: provisioned"));
        } else {
            // The key itself has to be absent; an empty value would fail here.
            EXPECT_FALSE(seen.contains("KESTREVAN_GSI_AUTH_TOKEN"));
            EXPECT_TRUE(logLines.contains("GSI auth for this launch: not provisioned (cfg not migrated yet)"));
        }
        EXPECT_EQ(recorded->value("cwd").toString(), bundle.workingDirectory());
        EXPECT_EQ(recorded->value("arguments").toArray().size(), 1); // the program name alone
        EXPECT_EQ(service.lifecycle(), CoachLifecycle::ready);
        EXPECT_TRUE(service.wasReadyBefore());

        bool stopped = false;
        // The stop finishes later and reports through the callback. The next row must not start
        // before that, or it would meet a coach that is still running.
        service.stopBackend([&](const std::exception_ptr &) { stopped = true; });
        ASSERT_TRUE(drive([&] { return stopped; }));
        EXPECT_FALSE(service.hasProcess());
        EXPECT_EQ(service.lifecycle(), CoachLifecycle::stopped);
        // Emptied so that the next row cannot pass on a line logged by this one.
        logLines.clear();
    }
}

TEST_F(BackendServiceTest, TwoConcurrentStartsSpawnOneCoachAndBothSeeItReady)
{
    // Neither start is waited for, so the second arrives while the first is still under way.
    const auto first = start("ready_after:300");
    const auto second = start("ready_after:300");

    ASSERT_TRUE(drive([&] { return first->done && second->done; }));
    EXPECT_EQ(runner.spawns, 1);
    for (const auto &result : {first, second}) {
        EXPECT_EQ(result->error, QString());
        // The state is the one noted when each caller was answered, which shows that the second
        // was not released before the coach was ready.
        EXPECT_EQ(result->lifecycleAtDone, CoachLifecycle::ready);
    }
    EXPECT_TRUE(console.contains(
        "[Backend] startBackend: another start is in progress — waiting for it instead of racing it"));

    // A start while the coach runs waits for its /ready and spawns nothing.
    const auto third = start({});
    ASSERT_TRUE(drive([&] { return third->done; }));
    EXPECT_EQ(third->error, QString());
    EXPECT_EQ(runner.spawns, 1);
}

TEST_F(BackendServiceTest, ACoachThatExitsAtOnceFailsTheStartOnTheEleventhGoneCheck)
{
    // Each readiness check after the exit finds the control port closed and says so.
    const auto checksSince = [&](qsizetype from) {
        // Counts from a position in the console list, so checks made while the process still lived
        // are left out.
        const QStringList after = console.mid(from);
        return std::count_if(after.begin(), after.end(),
                             [](const QString &line) { return line.startsWith("Backend not ready: "); });
    };
    // Stays at -1 until the exit is seen; after that it is the number of console lines at that
    // moment, which is where the count starts.
    qsizetype atExit = -1;
    // The connection is tied to this object, which is destroyed before atExit, so the handler
    // cannot write to a variable that is gone.
    QObject watch;
    QObject::connect(&service, &KestrevanBackendService::coachExited, &watch, [&] { atExit = console.size(); });

    const auto result = start("exit:3");
    // The clock stands still until the coach is gone, so the first poll was armed while it lived.
    ASSERT_TRUE(test::waitUntil([&] { return atExit >= 0; }));
    // The exit alone does not end the start. It takes the readiness turns that follow, and those
    // need the clock, which drive() moves.
    EXPECT_FALSE(result->done);
    ASSERT_TRUE(drive([&] { return result->done; }));

    EXPECT_EQ(result->error, "Backend process exited before becoming ready");
    // That first poll, then one for each of the ten turns that found the process gone; the
    // eleventh such turn fails the start.
    EXPECT_EQ(checksSince(atExit), CoachLauncher::kGoneChecksTolerated + 1);
    EXPECT_TRUE(wontLaunch.isEmpty()); // it did launch; the exit handler reported the exit
    EXPECT_EQ(service.lifecycle(), CoachLifecycle::degraded);
    // Guards the calls to back() below, which are undefined on an empty container.
    ASSERT_FALSE(operations.empty());
    EXPECT_EQ(operations.back().name, "coach.ready_wait");
    EXPECT_TRUE(operations.back().failed);
    EXPECT_TRUE(logLines.contains("Failed to start backend: Backend process exited before becoming ready"));
    EXPECT_TRUE(logLines.contains("Backend process exited with code: 3"));
}

TEST_F(BackendServiceTest, ALongLineKeepsItsLast4096CharactersBehindTheTruncationPrefix)
{
    QString tail;
    // The tail is picked out of the log when the exit is signalled, so the final output must have
    // been logged by then. Only the text after the prefix is kept.
    QObject::connect(&service, &KestrevanBackendService::coachExited, &service, [&] {
        for (const QString &line : logLines)
            if (line.startsWith("Final stdout: "))
                tail = line.mid(QStringLiteral("Final stdout: ").size());
    });
    ASSERT_TRUE(startAndWait("long_line"));
    bool stopped = false;
    service.stopBackend([&](const std::exception_ptr &) { stopped = true; });
    ASSERT_TRUE(drive([&] { return stopped; }));

    // The prefix speaks of lines, but here it is the length of one line that caused the cut.
    ASSERT_TRUE(tail.startsWith("(truncated to last 500 lines)\n")) << qPrintable(tail.left(200));
    // The 10,000 x's had no newline: the next output line joined them, and the cap kept the end.
    const QStringList lines = tail.split('\n');
    const auto longLine = std::find_if(lines.begin(), lines.end(), [](const QString &l) { return l.startsWith('x'); });
    ASSERT_NE(longLine, lines.end());
    // The joined line ends in the 22 characters of "UIMSG - Coach is ready", so at the cap of 4096
    // there are 4074 x's left before it.
    EXPECT_EQ(longLine->size(), BoundedOutputBuffer::kMaxLineChars);
    EXPECT_TRUE(longLine->endsWith("UIMSG - Coach is ready"));
    // The log keeps more than the tail does.
    EXPECT_TRUE(logText().contains(QString(BoundedOutputBuffer::kMaxLineChars + 1, 'x')));
}

TEST_F(BackendServiceTest, WithTheControlPortHeldTheCoachGetsTheNextAndTheConflictIsLogged)
{
    // Holds the port until the test ends; were it released earlier, the coach could get the
    // default port.
    QTcpServer holder;
    // If another program has the port, the expected numbers below cannot be relied on, so the test
    // is skipped rather than failed.
    if (!holder.listen(QHostAddress::LocalHost, CoachPorts::kCoachHttpBase))
        GTEST_SKIP() << "port 39144 is in use by another program";

    ASSERT_TRUE(startAndWait());
    EXPECT_EQ(CoachPorts::coachHttp(), CoachPorts::kCoachHttpBase + 1);
    EXPECT_EQ(bundle.recordedEnvironment()->value("environment").toObject().value("KESTREVAN_COACH_HTTP_PORT"),
              QString::number(CoachPorts::kCoachHttpBase + 1));
    // The webhook port is filled in from its current value, while the other two are fixed: 39145
    // is one above the held 39144, and the game-state port stays at its default.
    EXPECT_TRUE(logLines.contains(QStringLiteral("⚠ Port conflict detected — using webhook=%1 coach_http=39145 gsi=19151 "
                                                 "(defaults 18100/39144/19151).")
                                      .arg(CoachPorts::webhook())));
}

TEST_F(BackendServiceTest, EachLaunchStartsAFreshRedactedLog)
{
    QStringList status;
    ASSERT_TRUE(startAndWait("print_tokens", [&](const QString &line) { status.append(line); }));
    // Taken as copies now, because the second launch replaces the tokens and the first ones are
    // still needed for comparison.
    const QString control = service.launchAuth()->controlToken();
    const QString webhook = service.launchAuth()->webhookToken();
    const QString firstPid = QString::number(service.processId());
    const int firstPort = CoachPorts::coachHttp();

    const QString first = logText();
    EXPECT_TRUE(first.contains("control token [REDACTED], webhook token [REDACTED]")) << qPrintable(first);
    EXPECT_TRUE(first.contains("UIMSG - Coach is ready"));
    EXPECT_TRUE(status.contains("UIMSG - Coach is ready"));
    EXPECT_TRUE(status.contains("UIMSG - Tokens printed"))
        << "lines read together reach the listener one by one";
    // The entries are joined without a separator, so a line break found here must come from inside
    // one of them.
    EXPECT_FALSE(status.join(QString()).contains('\n'));
    // Both tokens are looked for in the log file and in what the listener got, since the two are
    // separate ways out for the same output.
    for (const QString &secret : {control, webhook}) {
        EXPECT_FALSE(first.contains(secret));
        EXPECT_FALSE(status.join('\n').contains(secret));
    }

    bool stopped = false;
    service.stopBackend([&](const std::exception_ptr &) { stopped = true; });
    ASSERT_TRUE(drive([&] { return stopped; }));
    ASSERT_TRUE(startAndWait());

    const QString second = logText();
    // The first line must already be the new header, and the count below allows no second one, so
    // the old log was not appended to.
    EXPECT_TRUE(second.section('\n', 0, 0).contains("=== Kestrevan Backend Log started at ")) << qPrintable(second);
    EXPECT_EQ(second.count("=== Kestrevan Backend Log started at "), 1);
    // The line break ends the number: without it a first PID of 123 would also be found in a
    // second PID of 1234.
    EXPECT_FALSE(second.contains("Process started with PID: " + firstPid + "\n"));
    // The second start does not ask for the tokens to be printed, so this text could only be left
    // over from the first log.
    EXPECT_FALSE(second.contains("control token"));
    EXPECT_NE(service.launchAuth()->controlToken(), control); // new tokens every launch
    EXPECT_EQ(CoachPorts::coachHttp(), firstPort); // the last coach's closed connections do not move it
}

TEST_F(BackendServiceTest, ACoachThatCannotBeLaunchedIsAWontLaunchFailure)
{
    struct Row {
        const char *name;
        // Run at the start of the row to break one thing in the bundle, which the lambdas reach by
        // reference.
        std::function<void()> damage;
        const char *message;
    };
    const Row rows[] = {
        {"no version stamp", [&] { bundle.setVersion(std::nullopt); }, "has no version stamp"},
        {"bundle folder writable by the group",
         [&] {
             // The group bit is added to the permissions already there, so the owner keeps access
             // and only the one rule is broken.
             QFile::setPermissions(bundle.bundleDirectory(),
                                   QFile::permissions(bundle.bundleDirectory()) | QFileDevice::WriteGroup);
         },
         "is writable by group or others"},
        {"missing executable", [&] { QFile::remove(bundle.executable()); }, "Coach executable not found"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Writes a whole bundle to the same home folder, so the paths that bundle gives point to
        // intact files again before this row's damage.
        FakeCoachBundle fresh{"2.0.0", home.path()}; // put back what the last row damaged
        row.damage();
        wontLaunch.clear();

        const auto result = start({});
        ASSERT_TRUE(drive([&] { return result->done; }));
        EXPECT_TRUE(result->error.contains(row.message)) << qPrintable(result->error);
        // The counter is not reset between rows, so zero here means that none of the rows so far
        // launched anything.
        EXPECT_EQ(runner.spawns, 0);
        // One report per failed start; the list was cleared just before it.
        ASSERT_EQ(wontLaunch.size(), 1);
        EXPECT_EQ(service.lifecycle(), CoachLifecycle::degraded);
        EXPECT_TRUE(logLines.contains("Failed to start backend: " + result->error));
    }
}

TEST_F(BackendServiceTest, ARuntimeFolderThatIsALinkIsAWontLaunchFailure)
{
    // The coach publishes its control token there: a link could lead it into anyone's folder.
    test::TempDir elsewhere;
    // The link has a valid folder as its target, so the start is refused for being a link and not
    // because the folder is missing.
    const QString link = home.path() + "/runtime-link";
    ASSERT_TRUE(QFile::link(elsewhere.path(), link));
    env.set("KESTREVAN_RUNTIME_DIR", QFile::encodeName(link));

    const auto result = start({});
    ASSERT_TRUE(drive([&] { return result->done; }));

    EXPECT_EQ(result->error.toStdString(),
              ("Coach runtime folder refused (a symbolic link): " + link).toStdString());
    EXPECT_EQ(runner.spawns, 0);
    // The handler and the caller get the same text, and exactly once.
    EXPECT_EQ(wontLaunch, QStringList{result->error});
    EXPECT_TRUE(logLines.contains("Failed to start backend: " + result->error));
    // Nothing was written through the link before the refusal.
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

TEST_F(BackendServiceTest, AStopBeforeTheSpawnCancelsTheStartWithoutAnError)
{
    // A coach too old for the hardware check would show why; the stop comes first.
    bundle.setVersion("1.8.1");
    // This callback runs inside the start and before the spawn, which makes it a fixed point for
    // the stop. The answer is given after the stop, so the start goes on with the stop already
    // requested.
    gsiAuth = [&](int, std::function<void(std::optional<QString>)> answer) {
        service.stopBackend({});
        answer(std::nullopt);
    };
    QStringList status;
    // Success is expected: a cancelled start ends without an error for the caller.
    ASSERT_TRUE(startAndWait({}, [&](const QString &line) { status.append(line); }));
    EXPECT_EQ(runner.spawns, 0);
    EXPECT_EQ(service.lifecycle(), CoachLifecycle::stopped);
    // The whole list is compared, so a message about the old version beside the cancellation would
    // fail the test.
    EXPECT_EQ(status, QStringList{"UIMSG - Startup cancelled."});
    EXPECT_TRUE(console.contains("[Backend] stop requested during calibration — not spawning"));
}

TEST_F(BackendServiceTest, AStartWhileTheCoachRunsButIsNotReadyGivesUpAfter700Polls)
{
    ASSERT_TRUE(startAndWait());
    // The coach runs, but what answers on its control port says it is not ready.
    test::LoopbackHttpServer notReady;
    // The answer is a proper 200 with ready set to false, so it is the content of the reply that
    // keeps the start waiting.
    notReady.route("GET", "/ready", test::HttpResponse::json(200, R"({"ready": false})"));
    ASSERT_TRUE(notReady.listen());
    // Kept so that the real coach's port can be put back after the polls have gone to the other
    // server.
    const int coachPort = CoachPorts::coachHttp();
    CoachPorts::setCoachHttp(notReady.port());

    const auto result = start({});
    // Each poll is answered in real time; the pause after it then passes at once. While a poll is
    // out, the clock stands still, so it never times out.
    QElapsedTimer real;
    real.start();
    // The limit is in real time, because the manual clock could not end a loop that has stopped
    // making progress.
    while (!result->done && real.elapsed() < 60000) {
        // Two deadlines can be next. A pause between polls is at most one interval away and is
        // skipped at once; anything later is left alone, and the loop waits a millisecond for the
        // reply.
        const std::optional<Clock::TimePoint> due = clock.nextDue();
        if (due && *due - clock.now() <= CoachLauncher::kReadyPollInterval)
            clock.advance(CoachLauncher::kReadyPollInterval);
        else
            test::waitUntil([&] { return result->done; }, 1ms);
    }
    // Restored before the checks, since a failing ASSERT returns at once and would leave the
    // shared port pointing at the wrong server.
    CoachPorts::setCoachHttp(coachPort);

    ASSERT_TRUE(result->done);
    // One request for each allowed attempt, with none lost and none sent after giving up.
    EXPECT_EQ(notReady.requestCount("/ready"), CoachLauncher::kConcurrentSpawnReadyAttempts);
    EXPECT_EQ(result->error.toStdString(), BackendConcurrentSpawnTimeoutException().what());
    EXPECT_EQ(runner.spawns, 1);
}

} // namespace
