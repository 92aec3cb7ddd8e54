#include "core/services/coach/game/game_monitor.h"
#include "core/services/coach/game/game_process_scan.h"

#include "manual_clock.h"
#include "temp_dir.h"
#include "wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

// A stand-in for the process check: answers from `running`, fails, or holds its answer.
struct FakeGame {
    bool running = false;
    bool fail = false;
    bool hold = false;
    QList<std::chrono::milliseconds> probedAt; // on the manual clock, from the test's start
    QList<GameMonitor::ProbeDone> held;
};

class GameMonitorTest : public ::testing::Test {
protected:
    GameMonitorTest()
    {
        QObject::connect(&m_monitor, &GameMonitor::onGameRunningChanged,
                         [this](bool running) { m_changes.append(running); });
    }

    // Moves the clock to `at` after the test's start.
    void advanceTo(std::chrono::milliseconds at)
    {
        m_clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(m_start + at - m_clock.now()));
    }

    test::ManualClock m_clock;
    test::ScopedClockOverride m_override{m_clock};
    test::ManualClock::TimePoint m_start = m_clock.now();
    FakeGame m_game;
    GameMonitor m_monitor{{[this](GameMonitor::ProbeDone done) {
        m_game.probedAt.append(std::chrono::duration_cast<std::chrono::milliseconds>(m_clock.now() - m_start));
        if (m_game.hold)
            m_game.held.append(std::move(done));
        else
            done(m_game.fail ? std::nullopt : std::optional(m_game.running));
    }}};
    QList<bool> m_changes;
};

QList<std::chrono::milliseconds> every(std::chrono::seconds step, std::chrono::seconds from, std::chrono::seconds to)
{
    QList<std::chrono::milliseconds> times;
    for (auto t = from; t <= to; t += step)
        times.append(t);
    return times;
}

TEST_F(GameMonitorTest, TheFirstPollIsNeverAnnouncedOnlyLaterChanges)
{
    for (const bool runningAtStart : {false, true}) {
        SCOPED_TRACE(runningAtStart);
        bool running = runningAtStart;
        GameMonitor monitor({[&running](GameMonitor::ProbeDone done) { done(running); }});
        QList<bool> changes;
        QObject::connect(&monitor, &GameMonitor::onGameRunningChanged, [&](bool r) { changes.append(r); });

        monitor.start();
        EXPECT_TRUE(monitor.firstPollDone());
        EXPECT_EQ(monitor.lastRunning(), runningAtStart);
        EXPECT_EQ(monitor.pollPeriod(), runningAtStart ? 30s : 15s);
        EXPECT_TRUE(changes.isEmpty());

        running = !running;
        m_clock.advance(*monitor.pollPeriod());
        EXPECT_EQ(changes, QList<bool>{!runningAtStart});
        m_clock.advance(60s); // no change, no news
        EXPECT_EQ(changes, QList<bool>{!runningAtStart});
    }
}

TEST_F(GameMonitorTest, TwoStartsMakeOnePollingTimer)
{
    m_monitor.start();
    m_monitor.start();
    advanceTo(45s);
    EXPECT_EQ(m_game.probedAt, every(15s, 0s, 45s));
}

TEST_F(GameMonitorTest, ABoostPollsEvery5sFor180sThenFallsBackTo15s)
{
    m_monitor.boost(); // without start: polling begins one period later
    EXPECT_TRUE(m_monitor.isBoosted());
    advanceTo(225s);
    // At 180 s the boost ends before the 5 s tick of that moment: the next look is 15 s later.
    EXPECT_EQ(m_game.probedAt, every(5s, 5s, 175s) + every(15s, 195s, 225s));
    EXPECT_FALSE(m_monitor.isBoosted());
    EXPECT_TRUE(m_changes.isEmpty());
}

TEST_F(GameMonitorTest, AGameStartedDuringABoostIsAnnouncedOnceAndPolledEvery30s)
{
    m_monitor.start();
    m_monitor.boost();
    advanceTo(7s);
    m_game.running = true;
    advanceTo(250s); // the boost ends meanwhile: the running game keeps its period
    EXPECT_EQ(m_game.probedAt, (QList<std::chrono::milliseconds>{0s, 5s} + every(30s, 10s, 250s)));
    EXPECT_EQ(m_changes, QList<bool>{true});
    EXPECT_EQ(m_monitor.pollPeriod(), 30s);

    // It exits: announced once, and the idle period returns.
    m_game.running = false;
    advanceTo(280s);
    EXPECT_EQ(m_changes, (QList<bool>{true, false}));
    EXPECT_EQ(m_monitor.pollPeriod(), 15s);
}

TEST_F(GameMonitorTest, ABoostWhileTheGameRunsLeavesThe30sPeriod)
{
    m_game.running = true;
    m_monitor.start();
    advanceTo(10s);
    m_monitor.boost();
    EXPECT_EQ(m_monitor.pollPeriod(), 30s);
    advanceTo(60s);
    EXPECT_EQ(m_game.probedAt, every(30s, 0s, 60s));

    // The game exits during the boost: the boost's 5 s period takes over.
    m_game.running = false;
    advanceTo(100s);
    EXPECT_EQ(m_game.probedAt, every(30s, 0s, 90s) + every(5s, 95s, 100s));
}

TEST_F(GameMonitorTest, AProbeThatCannotTellChangesNothing)
{
    m_monitor.start();
    m_game.running = true;
    m_game.fail = true;
    advanceTo(30s);
    EXPECT_FALSE(m_monitor.lastRunning());
    EXPECT_TRUE(m_changes.isEmpty());
    EXPECT_EQ(m_monitor.pollPeriod(), 15s);

    m_game.fail = false;
    advanceTo(45s);
    EXPECT_EQ(m_changes, QList<bool>{true});
}

TEST_F(GameMonitorTest, AProbeThatNeverAnswersIsGivenUpAtItsLimitAndItsLateAnswerIgnored)
{
    m_game.hold = true;
    m_monitor.start();
    advanceTo(GameMonitor::kProbeLimit);
    m_game.held[0](true); // too late
    EXPECT_FALSE(m_monitor.lastRunning());
    EXPECT_FALSE(m_monitor.firstPollDone());

    // Given up, so the next tick polls again instead of finding the monitor busy.
    advanceTo(15s);
    EXPECT_EQ(m_game.probedAt, (QList<std::chrono::milliseconds>{0s, 15s}));
    m_game.held[1](true);
    EXPECT_TRUE(m_monitor.lastRunning());
    EXPECT_TRUE(m_changes.isEmpty()); // the first poll that completed
}

TEST_F(GameMonitorTest, IsDotaRunningAnswersFalseWhenTheCheckCannotTell)
{
    struct Case {
        const char *name;
        bool running, fail, hold;
        bool expected;
    };
    for (const Case &c : {Case{"running", true, false, false, true}, Case{"not running", false, false, false, false},
                          Case{"failed", true, true, false, false}, Case{"no answer", true, false, true, false}}) {
        m_game.running = c.running;
        m_game.fail = c.fail;
        m_game.hold = c.hold;
        std::optional<bool> answer;
        m_monitor.isDotaRunning([&answer](bool running) { answer = running; });
        m_clock.advance(GameMonitor::kProbeLimit);
        EXPECT_EQ(answer, c.expected) << c.name;
    }
    EXPECT_FALSE(m_monitor.pollPeriod()); // a single look starts no polling
}

// One process folder of a fake /proc tree.
struct FakeProcess {
    const char *name;
    QByteArray comm;
    QString exe;   // the exe link's target; empty: no link
    bool own;      // this test's own pid
    bool expected; // is it the game
};

TEST(GameProcessScanTest, TheGameIsFoundByItsExactExecutableName)
{
    const std::vector<FakeProcess> cases = {
        {"the Linux build", "dota2", "/steam/dota 2 beta/game/bin/linuxsteamrt64/dota2", false, true},
        {"renamed main thread", "MainThrd", "/steam/game/bin/linuxsteamrt64/dota2", false, true},
        {"replaced while running", "dota2", "/steam/game/bin/linuxsteamrt64/dota2 (deleted)", false, true},
        {"compatibility layer", "dota2.exe", "/steam/proton/files/bin/wine64-preloader", false, true},
        {"no readable link", "dota2", "", false, true},
        {"a launcher", "dota2_launcher", "/usr/bin/dota2_launcher", false, false},
        {"another letter case", "Dota2", "/opt/Dota2", false, false},
        {"merely dota", "dota", "/opt/dota", false, false},
        {"a folder named dota2", "steam", "/opt/dota2/steam", false, false},
        {"a command line naming it", "bash", "/usr/bin/bash", false, false},
        {"this process", "dota2", "/opt/dota2", true, false},
    };
    const qint64 ownPid = QCoreApplication::applicationPid();
    for (const FakeProcess &c : cases) {
        test::TempDir proc;
        const QString pid = QString::number(c.own ? ownPid : 4242);
        proc.write(pid + "/comm", c.comm + '\n');
        proc.write(pid + "/cmdline", QByteArray("bash\0-c\0exec dota2 -novid\0", 26));
        if (!c.exe.isEmpty()) {
            ASSERT_TRUE(QFile::link(c.exe, proc.filePath(pid + "/exe")));
        }
        proc.write("self/comm", "dota2\n"); // not a process folder
        EXPECT_EQ(scanForGameProcess(proc.path(), ownPid), c.expected) << c.name;
    }

    test::TempDir empty;
    EXPECT_EQ(scanForGameProcess(empty.path(), ownPid), false);
    EXPECT_FALSE(scanForGameProcess(empty.filePath("missing"), ownPid));
}

// Real processes: a copy of the helper program named like the game, and one whose command line
// merely holds the word. The monitor scans a tree that links to their real /proc folders only,
// so no other process on the machine takes part.
class GameProcessChildrenTest : public ::testing::Test {
protected:
    ~GameProcessChildrenTest() override
    {
        for (QProcess *child : m_children) {
            child->kill();
            child->waitForFinished(5000);
            delete child;
        }
    }

    qint64 spawn(const QString &program, const QStringList &arguments)
    {
        auto *child = new QProcess;
        m_children.append(child);
        child->start(program, arguments);
        EXPECT_TRUE(child->waitForStarted(5000)) << program.toStdString();
        return child->processId();
    }
    void expose(qint64 pid) const
    {
        ASSERT_TRUE(QFile::link(QStringLiteral("/proc/%1").arg(pid), m_proc.filePath(QString::number(pid))));
    }
    std::optional<bool> monitorAnswer(GameMonitor &monitor) const
    {
        std::optional<bool> answer;
        monitor.isDotaRunning([&answer](bool running) { answer = running; });
        EXPECT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
        return answer;
    }

    test::ManualClock m_clock;
    test::ScopedClockOverride m_override{m_clock};
    test::TempDir m_proc;
    test::TempDir m_bin;
    QList<QProcess *> m_children;
};

TEST_F(GameProcessChildrenTest, OnlyAProcessWhoseExecutableIsNamedDota2IsTheGame)
{
    const QString helper = QStringLiteral(KESTREVAN_TEST_HELPER);
    const QString game = m_bin.filePath(QStringLiteral("dota2"));
    ASSERT_TRUE(QFile::copy(helper, game));
    ASSERT_TRUE(QFile::setPermissions(game, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    GameMonitor monitor({.probe = {}, .procRoot = m_proc.path()});
    const qint64 bystander = spawn(helper, {"sleep", "60000", "--dota", "dota2"});
    expose(bystander);
    EXPECT_FALSE(isGameProcess(QStringLiteral("/proc/%1").arg(bystander)));
    EXPECT_EQ(monitorAnswer(monitor), false);

    // Polling sees it start, and announces it.
    QList<bool> changes;
    QObject::connect(&monitor, &GameMonitor::onGameRunningChanged, [&](bool r) { changes.append(r); });
    monitor.start();
    ASSERT_TRUE(test::waitUntil([&] { return monitor.firstPollDone(); }));
    const qint64 gamePid = spawn(game, {"sleep", "60000"});
    expose(gamePid);
    EXPECT_TRUE(isGameProcess(QStringLiteral("/proc/%1").arg(gamePid)));
    EXPECT_EQ(monitorAnswer(monitor), true);
    m_clock.advance(GameMonitor::kIdlePeriod);
    ASSERT_TRUE(test::waitUntil([&] { return !changes.isEmpty(); }));
    EXPECT_EQ(changes, QList<bool>{true});

    // The real process table holds it too.
    EXPECT_EQ(scanForGameProcess(QStringLiteral("/proc"), QCoreApplication::applicationPid()), true);
}

} // namespace
