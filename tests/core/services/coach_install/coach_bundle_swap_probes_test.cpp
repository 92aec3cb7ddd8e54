/*
 * Checks the probes around a bundle swap against real processes and sockets: killing a coach by
 * its executable path, telling whether its control port is taken, and waiting until it reports
 * healthy. The kill tests start the test helper with a long sleep and look at which process
 * survives. CoachPorts keeps the port for the whole process, so tests that change it hold a
 * ProbePortGuard. The health tests move a manual clock by one second after an answer, which makes
 * request counts exact.
 */
#include "core/services/coach_install/coach_bundle_swap_probes.h"

#include "core/services/coach/control/coach_http_client.h"
#include "core/services/coach/control/coach_local_auth.h"
#include "core/services/coach/exit/coach_exit_guards.h"
#include "core/services/coach/launch/coach_ports.h"
#include "loopback_http_server.h"
#include "manual_clock.h"
#include "scoped_env.h"
#include "temp_dir.h"
#include "wait.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace kestrevan {
namespace {

using namespace std::chrono_literals;

// Puts the control port back for the tests that follow.
class ProbePortGuard {
public:
    ProbePortGuard() : m_port(CoachPorts::coachHttp()) {}
    ~ProbePortGuard() { CoachPorts::setCoachHttp(m_port); }

private:
    int m_port;
};

TEST(KillCoachByName, KillsWhatRunsFromThePathAndSparesWhatOnlyNamesIt)
{
    test::TempDir dir;
    const QString helper = QStringLiteral(KESTREVAN_TEST_HELPER);
    const QString coach = dir.filePath(QStringLiteral("Kestrevan Coach"));
    ASSERT_TRUE(QFile::copy(helper, coach));

    QProcess running;
    running.start(coach, {QStringLiteral("sleep"), QStringLiteral("60000")});
    QProcess mentions;
    // The same program from its original place, with the coach's path merely as an argument.
    // Matching on the command line would kill both; matching on the executable kills one.
    mentions.start(helper, {QStringLiteral("sleep"), QStringLiteral("60000"), coach});
    ASSERT_TRUE(running.waitForStarted());
    ASSERT_TRUE(mentions.waitForStarted());

    // Through a path with a detour: the canonical form is what runs.
    killCoachByName(dir.path() + QStringLiteral("/./Kestrevan Coach"));

    ASSERT_TRUE(running.waitForFinished(10000));
    // CrashExit means a signal ended the process, so it did not simply leave on its own.
    EXPECT_EQ(running.exitStatus(), QProcess::CrashExit);
    EXPECT_FALSE(mentions.waitForFinished(300));
    EXPECT_EQ(mentions.state(), QProcess::Running);
    mentions.kill();
    mentions.waitForFinished();
}

TEST(KillCoachByName, UnderTheTestHarnessNothingIsKilled)
{
    test::TempDir dir;
    const QString coach = dir.filePath(QStringLiteral("Kestrevan Coach"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KESTREVAN_TEST_HELPER), coach));
    QProcess running;
    running.start(coach, {QStringLiteral("sleep"), QStringLiteral("60000")});
    ASSERT_TRUE(running.waitForStarted());

    {
        // The variable is set for this block alone and put back at its end, so it cannot switch
        // off the killing in other tests.
        test::ScopedEnv env;
        env.set(coach_guards::kTestHarnessVariable, "1");
        killCoachByName(coach);
    }

    EXPECT_FALSE(running.waitForFinished(300));
    EXPECT_EQ(running.state(), QProcess::Running);
    running.kill();
    running.waitForFinished();
}

TEST(KillCoachByName, AMissingPathKillsNothing)
{
    QProcess running;
    running.start(QStringLiteral(KESTREVAN_TEST_HELPER), {QStringLiteral("sleep"), QStringLiteral("60000")});
    ASSERT_TRUE(running.waitForStarted());
    // The process table lists it with no executable to read, as for a kernel thread: nothing
    // at the missing path may match that.
    test::TempDir proc;
    proc.write(QString::number(running.processId()) + QStringLiteral("/comm"), "helper\n");

    killCoachByName(QStringLiteral("/nonexistent/Kestrevan Coach"), proc.path());

    EXPECT_FALSE(running.waitForFinished(300));
    EXPECT_EQ(running.state(), QProcess::Running);
    running.kill();
    running.waitForFinished();
}

TEST(IsCoachPortInUse, TellsATakenControlPortFromAFreeOne)
{
    ProbePortGuard guard;
    QTcpServer holder;
    // No port is given, so the system picks a free one and the test cannot collide with a running
    // coach.
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost));
    CoachPorts::setCoachHttp(holder.serverPort());
    EXPECT_TRUE(isCoachPortInUse());
    holder.close();
    EXPECT_FALSE(isCoachPortInUse());
}

class ProbeHealthTest : public ::testing::Test {
protected:
    ProbeHealthTest()
    {
        EXPECT_TRUE(server.listen());
        CoachPorts::setCoachHttp(server.port());
    }

    // Answers each request, then lets the probe's pause pass; returns the probe's answer.
    std::optional<bool> run(std::chrono::milliseconds budget)
    {
        std::optional<bool> answer;
        int answered = 0;
        // The real client, watched so the clock moves only once each answer is in.
        const ControlApiGet real = controlApiGet(client);
        const ControlApiGet watched = [&](const QString &path, std::chrono::milliseconds limit, QObject *ctx,
                                          std::function<void(int)> done) {
            real(path, limit, ctx, [&answered, done = std::move(done)](int status) {
                ++answered;
                done(status);
            });
        };
        probeHealth(QStringLiteral("/health"), watched, &context, [&](bool ok) { answer = ok; }, clock);
        int seen = 0;
        while (!answer && clock.now() - start <= budget) {
            // Time moves only after a new answer or the final result is in. Advancing while a
            // request is still open could run into its time limit.
            if (!test::waitUntil([&] { return answered > seen || answer.has_value(); }))
                break;
            seen = answered;
            if (!answer)
                test::advanceSettling(clock, 1000ms);
        }
        // Empty when the probe did not settle within the budget, which equals neither true nor
        // false and so fails either expectation.
        return answer;
    }

    test::ManualClock clock;
    test::ScopedClockOverride clockOverride{clock};
    Clock::TimePoint start = clock.now();
    // Declared here so that it reads the old port before the constructor body puts the server's
    // port in its place.
    ProbePortGuard guard;
    test::LoopbackHttpServer server;
    CoachLocalAuth auth{[] { return QStringLiteral("/nonexistent/coach_control.json"); }};
    CoachHttpClient client{auth};
    QObject context;
};

TEST_F(ProbeHealthTest, ACoachThatAnswers503ForTenSecondsIsHealthyAfterThem)
{
    server.route("GET", "/health", [this](const test::HttpRequest &) {
        return test::HttpResponse::text(clock.now() - start < 10s ? 503 : 200, "x");
    });
    EXPECT_EQ(run(30s), std::optional(true));
    // Requests at 0 to 9 s get 503 and the one at 10 s gets 200, which makes eleven.
    EXPECT_EQ(server.requestCount("/health"), 11);
    EXPECT_EQ(clock.now() - start, std::chrono::duration_cast<Clock::Duration>(10s));
}

TEST_F(ProbeHealthTest, ACoachThatNeverAnswers200FailsAfterTheDeadline)
{
    server.route("GET", "/health", test::HttpResponse::text(503, "starting"));
    // The budget of 400 s is longer than the probe's own 360 s, so the false comes from the probe
    // giving up and not from this loop.
    EXPECT_EQ(run(400s), std::optional(false));
    EXPECT_EQ(server.requestCount("/health"), 361); // at 0 s, 1 s, ... 360 s
}

} // namespace
} // namespace kestrevan
