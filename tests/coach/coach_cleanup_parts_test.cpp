// The parts of the process clean-up on fake /proc trees and the manual clock: the socket tables,
// the port holder, the sweep's outcomes, the kill rules and the test-harness guards.
#include "core/services/coach/exit/coach_exit_guards.h"
#include "core/services/coach/exit/coach_port_reaper.h"
#include "core/services/coach/exit/coach_process_sweep.h"

#include "manual_clock.h"
#include "scoped_env.h"
#include "temp_dir.h"
#include "wait.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <limits>

#include <signal.h>
#include <unistd.h>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

// Two listeners on 39144 (IPv4 loopback, IPv6 any), a connection from it, and another port.
constexpr char kTcp[] =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:98E8 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 4242 1 0000 100 0 0 10 0\n"
    "   1: 0100007F:98E8 0100007F:D431 01 00000000:00000000 00:00000000 00000000  1000        0 5151 1 0000 20 4 30 10 -1\n"
    "   2: 0100007F:4AAF 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 6161 1 0000 100 0 0 10 0\n"
    "   3: garbage\n";
// Ports and states in these tables are hexadecimal: 98E8 is 39144, 4AAF is 19119, and state 0A
// marks a listening socket while 01 is an established connection. The inode, 7373 here, is what
// links a row to a process.
constexpr char kTcp6[] =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 00000000000000000000000000000000:98E8 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 7373 1 0000 100 0 0 10 0\n";

// A /proc tree of this user's processes: each with an exe link and descriptor links.
class FakeProc {
public:
    FakeProc()
    {
        QDir().mkpath(root() + "/net");
        write("/net/tcp", kTcp);
        write("/net/tcp6", kTcp6);
    }
    QString root() const { return m_dir.path(); }
    void write(const QString &relative, const QByteArray &text) const
    {
        QFile file(root() + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // The links may dangle: a target such as socket:[7373] is only text to be read back, as in the
    // real /proc. Descriptors are numbered from 3. Adding a pid that is already in the tree fails
    // on its existing links, so remove it first.
    void addProcess(qint64 pid, const QString &exe, const QList<QByteArray> &fds = {}) const
    {
        const QString dir = root() + u'/' + QString::number(pid);
        QDir().mkpath(dir + "/fd");
        ASSERT_EQ(::symlink(QFile::encodeName(exe).constData(), QFile::encodeName(dir + "/exe").constData()), 0);
        int fd = 3;
        for (const QByteArray &target : fds)
            ASSERT_EQ(::symlink(target.constData(), QFile::encodeName(dir + "/fd/" + QString::number(fd++)).constData()), 0);
    }
    // Removes the links, not what they point to, and does nothing for a pid that is not there.
    void removeProcess(qint64 pid) const { QDir(root() + u'/' + QString::number(pid)).removeRecursively(); }

private:
    test::TempDir m_dir;
};

class ReaperOnFakeProc : public ::testing::Test {
protected:
    // With this variable set no kill is allowed, so it is cleared for the fixture's tests,
    // whatever the surrounding run has set.
    ReaperOnFakeProc() { env.unset(coach_guards::kTestHarnessVariable); }

    // Records each signal and sends none.
    bool record(qint64 pid, int signal)
    {
        sent.append({pid, signal});
        return true;
    }

    test::ScopedEnv env;
    FakeProc proc;
    QList<std::pair<qint64, int>> sent;
    // Given no coach executable, so it can look up holders but refuses to kill. It uses proc,
    // which therefore has to be declared before it.
    CoachPortReaper reaper{{proc.root(), [this](qint64 pid, int signal) { return record(pid, signal); }}};
};

// The malformed last row of the IPv4 table must be skipped without spoiling the others.
TEST(CoachPortReaperTest, OnlyListeningSocketsOnThePortCount)
{
    EXPECT_EQ(CoachPortReaper::listeningSocketInodes(kTcp, 39144), QList<quint64>{4242}); // not the connection
    EXPECT_EQ(CoachPortReaper::listeningSocketInodes(kTcp, 19119), QList<quint64>{6161});
    EXPECT_EQ(CoachPortReaper::listeningSocketInodes(kTcp6, 39144), QList<quint64>{7373});
    EXPECT_TRUE(CoachPortReaper::listeningSocketInodes(kTcp, 39145).isEmpty());
    EXPECT_TRUE(CoachPortReaper::listeningSocketInodes("", 39144).isEmpty());
}

TEST_F(ReaperOnFakeProc, TheHolderIsTheProcessWithTheListeningSocketOpen)
{
    proc.addProcess(100, "/usr/bin/other", {"pipe:[1]", "socket:[5151]"}); // only the connection
    proc.addProcess(200, "/opt/coach", {"/dev/null", "socket:[7373]"});     // the IPv6 listener
    proc.addProcess(300, "/opt/game", {"socket:[6161]"});

    // Port 39144 leads to inodes 4242 and 7373 from the two tables. No process has 4242 open and
    // pid 200 has 7373, so 200 is the holder; pid 100 has only the connection's inode 5151.
    EXPECT_EQ(reaper.holderPid(39144), 200);
    EXPECT_EQ(reaper.holderPid(19119), 300);
    EXPECT_EQ(reaper.holderPid(39145), std::nullopt);
}

// A kill needs three things: the pid the caller expects holds the port, that process runs a known
// coach executable, and the harness variable is unset. Each refused row fails on at least one of
// them.
TEST_F(ReaperOnFakeProc, OnlyTheExpectedHolderRunningACoachExecutableIsEverKilled)
{
    test::TempDir bin;
    const QString coach = bin.write("Kestrevan Coach", "");
    proc.addProcess(200, coach, {"socket:[4242]"});
    proc.addProcess(300, "/opt/game", {"socket:[6161]"});
    const CoachPortReaper coachReaper{
        {proc.root(), [this](qint64 pid, int signal) { return record(pid, signal); }}, {coach}};
    struct Row {
        const char *name;
        int port;
        std::optional<qint64> expected;
        bool harness;
        bool killed;
    };
    // Zero and negative pids matter because kill() with 0 signals the caller's own process group,
    // and with -200 the whole group 200.
    const Row rows[] = {
        {"no heartbeat pid", 39144, std::nullopt, false, false},
        {"pid 0", 39144, 0, false, false},
        {"negative pid", 39144, -200, false, false},
        {"another process", 39144, 201, false, false},
        {"under the test harness", 39144, 200, true, false},
        {"the heartbeat's own process, running another file", 19119, 300, false, false},
        {"the heartbeat's own process, running the coach", 39144, 200, false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        sent.clear();
        if (row.harness)
            env.set(coach_guards::kTestHarnessVariable, "1");
        else
            env.unset(coach_guards::kTestHarnessVariable);
        EXPECT_EQ(coachReaper.killByPort(row.port, row.expected), row.killed);
        EXPECT_EQ(sent.isEmpty(), !row.killed);
        if (row.killed && !sent.isEmpty()) {
            EXPECT_EQ(sent.first(), std::make_pair(qint64(200), SIGKILL));
        }
    }
    // The last row left the harness variable unset, so the missing executable list alone explains
    // this refusal.
    EXPECT_FALSE(reaper.killByPort(39144, 200)); // told of no coach executable at all
}

TEST(CoachPortReaperTest, ReleaseIsAwaitedFor5sIn250msSteps)
{
    struct Row {
        const char *name;
        std::optional<std::chrono::milliseconds> releasedAt;
        bool free;
        std::chrono::milliseconds answeredAt;
    };
    // Looks fall on multiples of 250 ms. A release at 1100 ms misses the look at 1000 ms and is
    // seen at 1250 ms; a port never released is given up at 5000 ms, the 20th step.
    const Row rows[] = {
        {"released after 1.1 s: seen at the next look", 1100ms, true, 1250ms},
        {"never released: held at the deadline", std::nullopt, false, 5000ms},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        test::ManualClock clock;
        QObject context;
        // A real listener, because the wait asks about the port itself and is given no fake table.
        QTcpServer holder;
        ASSERT_TRUE(holder.listen(QHostAddress::LocalHost));
        const int port = holder.serverPort();
        ASSERT_TRUE(CoachPortReaper::isPortHeld(port));

        std::optional<bool> answer;
        std::optional<Clock::TimePoint> at;
        const Clock::TimePoint begin = clock.now();
        CoachPortReaper::waitForRelease(port, clock, &context, [&](bool free) {
            answer = free;
            at = clock.now();
        });
        // Time moves in 50 ms steps, finer than the 250 ms between looks, so the release lands
        // between two of them. The 10 s bound ends the loop if no answer ever comes.
        while (!answer && clock.now() - begin < 10s) {
            if (row.releasedAt && clock.now() - begin >= *row.releasedAt)
                holder.close();
            clock.advance(50ms);
        }
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, row.free);
        EXPECT_EQ(*at - begin, row.answeredAt);
    }
}

TEST(ProcessProbeTest, OnlyPositiveIdsOfLiveProcessesAreAlive)
{
    EXPECT_FALSE(ProcessProbe::pidAlive(0));
    EXPECT_FALSE(ProcessProbe::pidAlive(-1));
    EXPECT_TRUE(ProcessProbe::pidAlive(qint64(::getpid())));
    // Linux caps pids far below the largest pid_t, so no process can have this one.
    EXPECT_FALSE(ProcessProbe::pidAlive(std::numeric_limits<pid_t>::max()));
}

// The sweep over a fake tree: the killer "ends" a process by removing it from the tree, unless
// that process is meant to survive the signal.
class SweepOnFakeProc : public ReaperOnFakeProc {
protected:
    SweepOnFakeProc()
    {
        QFile file(m_bin.path() + "/Kestrevan Coach");
        // EXPECT rather than ASSERT, which returns and so cannot be used in a constructor.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        executable = file.fileName();
    }

    // onSignal decides whether the signal ends the process. The killer reports success either way,
    // since a process that ignores a signal was still sent it; the sweep has to learn the result
    // from the tree. The callback captures the fixture, which must outlive the returned sweep.
    CoachProcessSweep sweep(std::function<bool(qint64, int)> onSignal)
    {
        return CoachProcessSweep({executable}, clock, {proc.root(), [this, onSignal](qint64 pid, int signal) {
                                                            sent.append({pid, signal});
                                                            if (onSignal(pid, signal))
                                                                proc.removeProcess(pid);
                                                            return true;
                                                        }});
    }

    test::ManualClock clock;
    QObject context;
    test::TempDir m_bin;
    QString executable;
};

TEST_F(SweepOnFakeProc, EachOutcomeComesFromWhatTheProcessTableShows)
{
    struct Row {
        const char *name;
        bool coach;            // a coach runs at all
        bool diesOnTerm;       // ... and ends on SIGTERM
        bool diesOnKill;       // ... and on SIGKILL
        bool tableReadable;
        std::optional<CoachSweepOutcome> outcome;
        std::chrono::milliseconds after; // clock time to the outcome
        QList<int> sentSignals;
    };
    // The first look is at 0 ms, so the 30th is at 2900 ms and the one after SIGKILL at 3000 ms.
    // Ten looks from there end at 3900 ms. Without a table the sweep reports failure after 1000 ms
    // and sends nothing.
    const Row rows[] = {
        {"nothing to sweep", false, false, false, true, CoachSweepOutcome::exited, 0ms, {}},
        {"ends on SIGTERM", true, true, true, true, CoachSweepOutcome::exited, 0ms, {SIGTERM}},
        // 30 looks 100 ms apart, SIGKILL at the 30th, gone at the next look
        {"needs SIGKILL", true, false, true, true, CoachSweepOutcome::exitedAfterKill, 3000ms, {SIGTERM, SIGKILL}},
        // ... then 10 more looks
        {"survives SIGKILL", true, false, false, true, CoachSweepOutcome::survived, 3900ms, {SIGTERM, SIGKILL}},
        {"no process table", false, false, false, false, CoachSweepOutcome::probeFailed, 1000ms, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        sent.clear();
        // A survivor of the previous row would still be in the tree, and addProcess fails on a pid
        // that exists.
        proc.removeProcess(500);
        proc.addProcess(600, "/usr/bin/Kestrevan Coach/elsewhere"); // passes through the name only
        if (row.coach)
            proc.addProcess(500, executable);
        bool dieOnTerm = row.diesOnTerm, dieOnKill = row.diesOnKill;
        const CoachProcessSweep s =
            row.tableReadable
                ? sweep([&](qint64, int signal) { return signal == SIGTERM ? dieOnTerm : dieOnKill; })
                : CoachProcessSweep({executable}, clock,
                                    {proc.root() + "/missing",
                                     [this](qint64 pid, int signal) { return record(pid, signal); }});

        // The outer optional says whether the callback ran, the inner one is what it delivered,
        // which may itself be empty.
        std::optional<std::optional<CoachSweepOutcome>> outcome;
        const Clock::TimePoint begin = clock.now();
        std::optional<Clock::TimePoint> at;
        s.sweep(&context, [&](std::optional<CoachSweepOutcome> o) {
            outcome = o;
            at = clock.now();
        });
        // Jumps from timer to timer, so 3.9 s of sweeping takes no real waiting. When no timer is
        // left the loop ends, and the assertion below catches a sweep that never answered.
        while (!outcome && clock.advanceToNextTimer()) {
        }
        ASSERT_TRUE(outcome);
        EXPECT_EQ(*outcome, row.outcome);
        EXPECT_EQ(*at - begin, row.after);
        QList<int> sentSignals;
        for (const auto &[pid, signal] : sent) {
            EXPECT_EQ(pid, 500); // never the process that only names the folder
            sentSignals.append(signal);
        }
        EXPECT_EQ(sentSignals, row.sentSignals);
        proc.removeProcess(600);
    }
}

TEST(CoachGuardsTest, TheHarnessVariableGatesKillsSideEffectsDetectionAndConfigWrites)
{
    test::ScopedEnv env;
    env.unset(coach_guards::kTestHarnessVariable);
    const QString outside = QStringLiteral("/home/someone/.steam/cfg/gamestate_integration_kestrevan.cfg");
    const QString inside = QDir::tempPath() + QStringLiteral("/steam/cfg/gamestate_integration_kestrevan.cfg");
    EXPECT_TRUE(coach_guards::processKillsAllowed());
    EXPECT_TRUE(coach_guards::externalSideEffectsAllowed());
    EXPECT_TRUE(coach_guards::realDotaDetectionAllowed());
    EXPECT_TRUE(coach_guards::cfgWriteAllowed(outside));

    // With the variable set, kills, side effects and detection are off, while config writes stay
    // possible inside the temporary directory.
    env.set(coach_guards::kTestHarnessVariable, "");
    EXPECT_FALSE(coach_guards::processKillsAllowed());
    EXPECT_FALSE(coach_guards::externalSideEffectsAllowed());
    EXPECT_FALSE(coach_guards::realDotaDetectionAllowed());
    EXPECT_FALSE(coach_guards::cfgWriteAllowed(outside));
    EXPECT_TRUE(coach_guards::cfgWriteAllowed(inside));
}

TEST(CoachGuardsTest, InsideTheTemporaryDirectoryIsDecidedOnTheNormalisedPath)
{
    const QString temp = QDir::tempPath();
    struct Row {
        QString path;
        bool inside;
    };
    // With a temporary directory of /tmp, /tmp/a/../../etc becomes /etc and is outside, while
    // /tmp/./a/../b.cfg becomes /tmp/b.cfg and is inside. /tmpx/a shows that a plain prefix test
    // is not enough. The relative path counts from the current directory, so its expected answer
    // depends on where the test runs.
    const Row rows[] = {
        {temp, true},
        {temp + "/", true},
        {temp + "/a/b.cfg", true},
        {temp + "/./a/../b.cfg", true},
        {temp + "//a", true},
        {temp + "/../etc/passwd", false},
        {temp + "/a/../../etc", false},
        {temp + "x/a", false}, // a sibling whose name only starts the same
        {"/etc/" + QFileInfo(temp).fileName(), false},
        {"relative/path", QDir::currentPath().startsWith(temp + "/") || QDir::currentPath() == temp},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        EXPECT_EQ(coach_guards::isInsideSystemTemp(row.path), row.inside);
    }
}

} // namespace
