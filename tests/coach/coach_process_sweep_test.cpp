// The pre-launch kill against real processes: a coach left over from an earlier run is swept and
// its port freed; a port held by anything else is never signalled.
#include "core/services/coach/exit/coach_exit_guards.h"
#include "core/services/coach/exit/coach_port_reaper.h"
#include "core/services/coach/exit/coach_process_sweep.h"

#include "coach_service_fixture.h"
#include "console_capture.h"

#include <QJsonDocument>
#include <QProcess>

#include <signal.h>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

struct Signal {
    qint64 pid;
    int signal;
    bool operator==(const Signal &) const = default;
};

class CoachSweepTest : public test::CoachServiceFixture {
protected:
    CoachSweepTest()
    {
        processKiller = [this](qint64 pid, int signal) {
            sent.append({pid, signal});
            return defaultProcessKiller(pid, signal);
        };
        coach_guards::resetNoticesForTesting();
    }

    ~CoachSweepTest() override
    {
        for (QProcess *process : {&leftover, &unrelated}) {
            process->kill();
            process->waitForFinished(5000);
        }
    }

    // Starts `program` as the fake coach on `port`, outside the service, and waits until it
    // serves the port and has written its heartbeat into `runtimeDir`.
    void startFake(QProcess &process, const QString &program, const QString &mode, int port, const QString &runtimeDir)
    {
        QProcessEnvironment environment = bundle.environment(mode, quint16(port), "not-the-service-token");
        environment.insert(QStringLiteral("KESTREVAN_RUNTIME_DIR"), runtimeDir);
        environment.remove(QStringLiteral("FAKE_COACH_MODE"));
        environment.insert(QStringLiteral("FAKE_COACH_MODE"), mode);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(QFileInfo(program).absolutePath());
        process.start(program, {});
        ASSERT_TRUE(process.waitForStarted(5000));
        // Read from the socket tables: a probe that binds the port could take it from the fake.
        ASSERT_TRUE(test::waitUntil([&] { return CoachPortReaper().holderPid(port) == process.processId(); }, 30s))
            << "port " << port << " never taken (held by another test run?) "
            << process.readAllStandardError().toStdString();
        ASSERT_TRUE(test::waitUntil(
            [&] {
                const auto beat = QJsonDocument::fromJson([&] {
                    QFile file(runtimeDir + QStringLiteral("/heartbeat.json"));
                    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                }()).object();
                return beat.value("pid").toInteger() == process.processId();
            },
            30s));
    }

    bool killExisting()
    {
        bool done = false;
        service.killExistingBackendProcess([&](const std::exception_ptr &error) {
            EXPECT_FALSE(error);
            done = true;
        });
        return drive([&] { return done; });
    }

    bool signalled(qint64 pid) const
    {
        return std::any_of(sent.begin(), sent.end(), [pid](const Signal &s) { return s.pid == pid; });
    }

    QList<Signal> sent;
    QProcess leftover;
    QProcess unrelated;
    test::TempDir unrelatedRuntime;
};

TEST_F(CoachSweepTest, ALeftoverCoachHoldingTheControlPortIsSweptAndAnUnrelatedHolderIsLeftAlone)
{
    // A coach from an earlier run of the application: the installed executable, deaf to SIGTERM
    // and to its stop request. Another program of this user holds the game-state port.
    bundle.stallAnswer("POST /stop");
    startFake(leftover, bundle.executable(), "ignore_sigterm", CoachPorts::kCoachHttpBase, bundle.runtimeDirectory());
    const int otherPort = PortAllocator::findFree(29200);
    CoachPorts::setGsi(otherPort);
    startFake(unrelated, test::FakeCoachBundle::program(), "", otherPort, unrelatedRuntime.path());
    const qint64 leftoverPid = leftover.processId();
    const qint64 unrelatedPid = unrelated.processId();

    ASSERT_TRUE(killExisting());

    EXPECT_TRUE(test::waitUntil([&] { return leftover.state() == QProcess::NotRunning; }));
    EXPECT_FALSE(CoachPortReaper::isPortHeld(CoachPorts::kCoachHttpBase));
    const QList<Signal> toLeftover{{leftoverPid, SIGTERM}, {leftoverPid, SIGKILL}};
    EXPECT_EQ(sent, toLeftover);
    EXPECT_TRUE(console.contains("[Backend] Killing any existing Kestrevan Coach processes..."));
    EXPECT_TRUE(console.contains("[Backend] Coach sweep: exitedAfterKill"));

    EXPECT_FALSE(signalled(unrelatedPid));
    EXPECT_EQ(unrelated.state(), QProcess::Running);
    EXPECT_TRUE(console.contains(QStringLiteral("[Backend] Port %1 is still held; the launch picks another").arg(otherPort)));
    EXPECT_TRUE(service.stopRequested()); // the launch clears it once the kill is done
}

TEST_F(CoachSweepTest, AHolderThatAStaleHeartbeatNamesIsLeftAloneWhenItRunsNoCoachExecutable)
{
    // Not a coach executable, so the sweep passes it by; the heartbeat it left names it, and a
    // heartbeat is only a file in the runtime folder. (A port of its own below the ephemeral
    // range, away from other runs of the coach tests.)
    const int port = PortAllocator::findFree(29400);
    CoachPorts::setCoachHttp(port);
    bundle.stallAnswer("POST /stop");
    startFake(leftover, test::FakeCoachBundle::program(), "ignore_sigterm", port, bundle.runtimeDirectory());
    const qint64 pid = leftover.processId();

    ASSERT_TRUE(killExisting());

    EXPECT_FALSE(signalled(pid));
    EXPECT_EQ(leftover.state(), QProcess::Running);
    EXPECT_EQ(CoachPortReaper().holderPid(port), pid);
    EXPECT_TRUE(console.contains(
        QStringLiteral("[Backend] Port %1 is still held; the launch picks another").arg(port)));
}

TEST_F(CoachSweepTest, TheReaperKillsTheHolderItIsToldOfOnlyWhenItRunsACoachExecutable)
{
    struct Row {
        const char *name;
        QString program;
        bool reaped;
    };
    const Row rows[] = {
        {"the installed coach", bundle.executable(), true},
        {"another program of this user", test::FakeCoachBundle::program(), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QProcess holder;
        const int port = PortAllocator::findFree(29400);
        startFake(holder, row.program, "", port, unrelatedRuntime.path());
        const qint64 pid = holder.processId();
        sent.clear();

        const CoachPortReaper reaper({QStringLiteral("/proc"), processKiller}, {bundle.executable()});
        EXPECT_EQ(reaper.killByPort(port, pid), row.reaped);

        if (row.reaped) {
            EXPECT_TRUE(holder.waitForFinished(5000));
            EXPECT_EQ(sent, (QList<Signal>{{pid, SIGKILL}}));
        } else {
            EXPECT_TRUE(sent.isEmpty());
            EXPECT_EQ(holder.state(), QProcess::Running);
        }
        holder.kill();
        holder.waitForFinished(5000);
    }
}

TEST_F(CoachSweepTest, UnderTheTestHarnessNothingIsSignalled)
{
    test::ConsoleCapture capture;
    env.set(coach_guards::kTestHarnessVariable, "1");
    const int port = PortAllocator::findFree(29500);
    CoachPorts::setCoachHttp(port);
    bundle.stallAnswer("POST /stop");
    startFake(leftover, bundle.executable(), "ignore_sigterm", port, bundle.runtimeDirectory());

    ASSERT_TRUE(killExisting());
    ASSERT_TRUE(killExisting());

    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(leftover.state(), QProcess::Running);
    EXPECT_FALSE(console.contains("[Backend] Killing any existing Kestrevan Coach processes..."));
    EXPECT_EQ(capture.lines().filter("Coach process kills and sweeps skipped under the test harness").size(), 1); // once
}

} // namespace
