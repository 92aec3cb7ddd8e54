#include "perf_test_fixture.h"

#include "core/services/performance/child_process_probe.h"
#include "core/services/performance/child_process_stats.h"
#include "core/services/performance/process_cpu.h"
#include "core/utils/process_runner.h"
#include "wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

QByteArray statLine(qint64 pid, const QByteArray &comm, qint64 parent, quint64 user = 250,
                    quint64 system = 50, int threads = 7, quint64 start = 98765)
{
    return QByteArray::number(pid) + " (" + comm + ") S " + QByteArray::number(parent) +
           " 123 123 0 -1 4194560 100 0 0 0 " + QByteArray::number(user) + ' ' + QByteArray::number(system) +
           " 0 0 20 0 " + QByteArray::number(threads) + " 0 " + QByteArray::number(start) +
           " 1000 2000 18446744073709551615\n";
}

QSet<qint64> pidsOf(const QList<ProcessSample> &samples)
{
    QSet<qint64> pids;
    for (const ProcessSample &sample : samples)
        pids.insert(sample.pid);
    return pids;
}

ProcessInfoSample row(qint64 pid, const QString &name, std::optional<double> rss, std::optional<double> cpu,
                      qint64 parent = 1)
{
    ProcessInfoSample r;
    r.pid = pid;
    r.parentPid = parent;
    r.name = name;
    r.residentMb = rss;
    r.cpuPercent = cpu;
    return r;
}

} // namespace

TEST(ProcStat, ReadsTheFieldsAfterTheCommandName)
{
    const auto stat = parseProcStat(statLine(123, "Kestrevan Coach (x)", 1));
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->pid, 123);
    EXPECT_EQ(stat->parentPid, 1);
    EXPECT_EQ(stat->comm, QStringLiteral("Kestrevan Coach (x)"));
    EXPECT_EQ(stat->userTicks, 250u);
    EXPECT_EQ(stat->systemTicks, 50u);
    EXPECT_EQ(stat->threads, 7);
    EXPECT_EQ(stat->startTicks, 98765u);

    for (const QByteArray &bad : {QByteArray(), QByteArray("123 (short) S 1 2 3"), QByteArray("x (a) S 1 2"),
                                  QByteArray("123 (a) S one 1 1 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 5 1 1")})
        EXPECT_FALSE(parseProcStat(bad)) << bad.constData();
    EXPECT_EQ(executableBaseName("/opt/Kestrevan Coach/Kestrevan Coach (deleted)"),
              QStringLiteral("Kestrevan Coach"));
    EXPECT_EQ(executableBaseName("ktest_helper"), QStringLiteral("ktest_helper"));
}

TEST(ProcessTable, ReadsThisUsersProcessesAndDetailsTheDescendants)
{
    TempDir proc;
    proc.write("1000/stat", statLine(1000, "kestrevan", 1));
    proc.write("1001/stat", statLine(1001, "Kestrevan Coach", 1000, 300, 100, 4, 555));
    proc.write("1001/statm", "5000 2560 100 1 0 900 0\n");
    proc.write("1001/fd/0", "");
    proc.write("1001/fd/1", "");
    proc.write("1001/fd/2", "");
    ASSERT_TRUE(
        QFile::link("/home/u/.local/share/Kestrevan/kestrevan_backend/kestrevan-coach-linux/Kestrevan Coach/"
                    "Kestrevan Coach (deleted)",
                    proc.filePath("1001/exe")));
    proc.write("1002/stat", statLine(1002, "espeak worker", 1001));
    proc.write("1002/statm", "100 256 1 1 0 1 0\n");
    proc.write("1003/stat", statLine(1003, "unrelated", 1));
    proc.write("1004/stat", "garbage");
    QDir(proc.path()).mkpath("1005");
    proc.write("self/stat", statLine(1000, "kestrevan", 1));

    const auto table = readProcessTable(proc.path(), 1000, 777);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->capturedAtMs, 777);
    ASSERT_EQ(table->rows.size(), 4);

    const QList<ProcessInfoSample> below = descendantsOf(1000, table->rows);
    ASSERT_EQ(below.size(), 2);
    const ProcessInfoSample &coach = below[0];
    EXPECT_EQ(coach.pid, 1001);
    EXPECT_EQ(coach.name, QStringLiteral("Kestrevan Coach"));
    EXPECT_DOUBLE_EQ(*coach.residentMb, 2560.0 * double(sysconf(_SC_PAGESIZE)) / 1048576.0);
    EXPECT_EQ(coach.threads, 4);
    EXPECT_EQ(coach.handles, 3);
    ASSERT_TRUE(coach.cpuTime);
    EXPECT_EQ(coach.cpuTime->startTicks, 555u);
    EXPECT_DOUBLE_EQ(coach.cpuTime->cpuMs, 400.0 * 1000.0 / double(sysconf(_SC_CLK_TCK)));
    EXPECT_EQ(coach.cpuTime->atMs, 777);
    EXPECT_EQ(below[1].name, QStringLiteral("espeak worker")); // no executable link: the command name
    EXPECT_FALSE(below[1].handles);

    for (const ProcessInfoSample &r : table->rows) {
        if (r.pid == 1003) {
            EXPECT_FALSE(r.residentMb); // not a descendant: not detailed
        }
    }

    EXPECT_FALSE(readProcessTable(proc.filePath("missing"), 1, 0));
}

TEST(ProcessTree, WalksBreadthFirstAndReportsEachDescendantOnce)
{
    struct Item {
        qint64 id;
        qint64 parent;
    };
    const QList<Item> items{{1, 0}, {2, 1}, {3, 2}, {4, 1}, {5, 5}, {3, 4}, {6, 5}, {7, 3}};
    const QList<Item> found = descendantsWhere(
        items, 1, [](const Item &i) { return i.id; }, [](const Item &i) { return i.parent; });
    QList<qint64> ids;
    for (const Item &i : found)
        ids.append(i.id);
    EXPECT_EQ(ids, (QList<qint64>{2, 4, 3, 7}));
    EXPECT_TRUE(descendantsWhere(
                    items, 5, [](const Item &i) { return i.id; }, [](const Item &i) { return i.parent; })
                    .size() == 1); // 6 only: a self-parented item starts no loop
}

TEST(ProcessCpuTracker, TurnsCpuTimeDeltasIntoAShareOfOneCore)
{
    ProcessCpuTracker tracker;
    EXPECT_FALSE(tracker.update(7, {5, 1000, 0}));
    EXPECT_DOUBLE_EQ(*tracker.update(7, {5, 1500, 1000}), 50);
    EXPECT_DOUBLE_EQ(*tracker.update(7, {5, 4500, 2000}), 300); // three busy threads
    EXPECT_FALSE(tracker.update(7, {6, 10, 3000}));             // a new process under the same pid
    EXPECT_FALSE(tracker.update(7, {6, 20, 3000}));             // no time between readings
    tracker.update(8, {1, 0, 0});
    tracker.prune({8});
    EXPECT_EQ(tracker.size(), 1);
    tracker.clear();
    EXPECT_EQ(tracker.size(), 0);
    ASSERT_TRUE(processCpuTime());
    EXPECT_GT(*processCpuTime(), 0);
}

TEST_F(PerfMonitorTest, ProcessSamplesAreSharesOfTheMachine)
{
    struct Case {
        int cores;
        double oneCore;
        double machine;
    };
    for (const Case &c : {Case{8, 400, 50}, Case{8, 1000, 100}, Case{0, 150, 100}, Case{0, 40, 40}}) {
        PerfMonitor::Options o = options();
        o.cores = c.cores;
        PerfMonitor m(o);
        m.recordProcessRows(100, {row(11, "worker", 10, c.oneCore)});
        EXPECT_DOUBLE_EQ(*processIn(m.snapshot(), "worker")->cpuPct, c.machine)
            << c.cores << " " << c.oneCore;
    }
}

TEST_F(PerfMonitorTest, OneNameInOneSamplingIsOneAggregate)
{
    monitor().recordProcessRows(100, {row(11, "helper", 20, 10), row(12, "helper", 50, std::nullopt),
                                      row(13, "helper", std::nullopt, 6)});
    const std::optional<ProcessSnapshot> stats = processIn(monitor().snapshot(), "helper");
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->samples, 1);
    EXPECT_EQ(stats->pid, 12); // the largest process
    EXPECT_DOUBLE_EQ(*stats->rssMb, 70);
    EXPECT_DOUBLE_EQ(*stats->cpuPct, 2); // (10 + 6) % of one core on 8 cores
    EXPECT_EQ(pidsOf(monitor().mergedProcessSamples()), (QSet<qint64>{11, 12, 13})); // a history each

    // The aggregate stands for all three pids: any one of them later is no restart.
    monitor().recordProcessRows(200, {row(13, "helper", 5, 1)});
    EXPECT_EQ(processIn(monitor().snapshot(), "helper")->restarts, 0);
    monitor().recordProcessRows(300, {row(20, "helper", 5, 1)});
    EXPECT_EQ(processIn(monitor().snapshot(), "helper")->restarts, 1);
}

TEST_F(PerfMonitorTest, NamesPastSixteenPoolUnderOther)
{
    PerfMonitor &m = monitor();
    QList<ProcessInfoSample> rows;
    for (int i = 0; i < 16; ++i)
        rows.append(row(100 + i, QStringLiteral("p%1").arg(i), 1, 0));
    m.recordProcessRows(100, rows);
    for (int sampling = 0; sampling < 3; ++sampling)
        m.recordProcessRows(200 + sampling, {row(200, "late-a", 1, 0), row(201, "late-b", 1, 0)});
    const PerfSnapshot s = m.snapshot();
    const std::optional<ProcessSnapshot> other = processIn(s, "(other)");
    ASSERT_TRUE(other);
    EXPECT_EQ(s.processes.size(), 17);
    EXPECT_EQ(other->samples, 6);
    EXPECT_EQ(other->restarts, 5); // every addition but the first brings pids the last one lacked
    EXPECT_EQ(processIn(s, "p3")->restarts, 0);
}

TEST_F(PerfMonitorTest, HistoriesAreKeptForAtMostEightProcesses)
{
    PerfMonitor &m = monitor();
    QList<ProcessInfoSample> rows;
    for (int i = 0; i < 9; ++i)
        rows.append(row(300 + i, QStringLiteral("n%1").arg(i), 1, 0));
    m.recordProcessRows(100, rows);
    EXPECT_EQ(pidsOf(m.mergedProcessSamples()).size(), 8);
    EXPECT_EQ(processIn(m.snapshot(), "n8")->samples, 1); // no history, still counted

    // Once processes are gone, the one quiet for longest makes room.
    m.recordProcessRows(200, {row(301, "n1", 1, 0)});
    m.recordProcessRows(300, {row(400, "fresh", 1, 0)});
    const QSet<qint64> pids = pidsOf(m.mergedProcessSamples());
    EXPECT_EQ(pids.size(), 8);
    EXPECT_FALSE(pids.contains(300));
    EXPECT_TRUE(pids.contains(301));
    EXPECT_TRUE(pids.contains(400));
}

TEST_F(PerfMonitorTest, CpuIsSplitByTheCoachStateAtTheSample)
{
    PerfMonitor &m = monitor();
    const QString coach = QStringLiteral("Kestrevan Coach");
    m.recordProcessRows(100, {row(9, coach, 100, 80)}); // not ready: startup
    m.setCoachReady(true, QStringLiteral("ready"));
    m.setCoachState(QStringLiteral("DOTA_GAMERULES_STATE_GAME_IN_PROGRESS"));
    m.recordProcessRows(200, {row(9, coach, 100, 40)}); // live
    m.setCoachState(QStringLiteral("DOTA_GAMERULES_STATE_POST_GAME"));
    m.recordProcessRows(300, {row(9, coach, 100, 8)});  // idle
    m.recordProcessRows(400, {row(9, coach, 100, 16)}); // idle

    const ProcessSnapshot snap = *processIn(m.snapshot(), coach);
    EXPECT_TRUE(snap.isCoach());
    EXPECT_DOUBLE_EQ(*snap.cpuStartupPct, 10);
    EXPECT_DOUBLE_EQ(*snap.cpuLivePct, 5);
    EXPECT_DOUBLE_EQ(*snap.cpuIdlePct, 1.5);
    EXPECT_DOUBLE_EQ(*snap.cpuAvgPct, (10 + 5 + 1 + 2) / 4.0);
    EXPECT_EQ(snap.samples, 4);
    EXPECT_EQ(snap.restarts, 0);

    const QList<ProcessSample> merged = m.mergedProcessSamples(ProcessSnapshot::isCoachName);
    ASSERT_EQ(merged.size(), 4);
    EXPECT_FALSE(merged[0].coachReady);
    EXPECT_TRUE(merged[1].coachLive);
    EXPECT_TRUE(m.mergedProcessSamples([](const QString &) { return false; }).isEmpty());
}

TEST_F(PerfMonitorTest, ASamplingWithoutDescendantsKeepsTheLastFigures)
{
    PerfMonitor &m = monitor();
    ProcessInfoSample coach = row(9, "Kestrevan Coach", 100, std::nullopt);
    coach.cpuTime = ProcessCpuReading{1, 0, 0};
    m.recordProcessRows(100, {coach});
    coach.cpuTime = ProcessCpuReading{1, 2000, 5000};
    m.recordProcessRows(200, {coach});
    EXPECT_DOUBLE_EQ(*processIn(m.snapshot(), "Kestrevan Coach")->cpuPct, 5); // 40 % of one core
    m.recordProcessRows(300, {});
    const ProcessSnapshot kept = *processIn(m.snapshot(), "Kestrevan Coach");
    EXPECT_DOUBLE_EQ(*kept.rssMb, 100);
    EXPECT_EQ(kept.samples, 2);

    // The readings of a process that went missing are forgotten: its next one is a first one.
    coach.cpuTime = ProcessCpuReading{1, 4000, 7000};
    m.recordProcessRows(400, {coach});
    EXPECT_FALSE(processIn(m.snapshot(), "Kestrevan Coach")->cpuPct);
}

TEST_F(PerfMonitorTest, SamplingIsThrottledWhileHiddenOrHibernating)
{
    PerfMonitor &m = monitor();
    m.sampleProcesses(1);
    m.setHibernating(true);
    m.sampleProcesses(2);
    m.setHibernating(false);
    m.didChangeAppLifecycleState(LifecycleState::Hidden);
    m.sampleProcesses(3);
    m.didChangeAppLifecycleState(LifecycleState::Inactive);
    m.sampleProcesses(4);
    EXPECT_EQ(throttledCalls, (QList<bool>{false, true, true, false}));
}

namespace {

class ProcessTableCacheTest : public ::testing::Test {
protected:
    ~ProcessTableCacheTest() override
    {
        release.release(16); // a reader still blocked must not hang the suite
        QThreadPool::globalInstance()->waitForDone();
        drainEvents();
    }

    ProcessTableCache &makeCache(ProcessTableCache::Reader reader)
    {
        m_cache = std::make_unique<ProcessTableCache>(clock, std::move(reader));
        return *m_cache;
    }

    static std::optional<ProcessTable> tableWith(qint64 pid)
    {
        ProcessTable table;
        table.rows.append(row(pid, "child", 1, 0, QCoreApplication::applicationPid()));
        table.rows.append(row(pid + 1, "stranger", 1, 0, 1));
        return table;
    }

    bool settled()
    {
        return waitUntil([&] { return !m_cache->runInFlight(); }, 10s);
    }

    ManualClock clock;
    ScopedClockOverride clockOverride{clock};
    // Shared with the reader on the worker: members, so they outlive any run still under way.
    std::atomic<int> runs{0};
    QSemaphore release;

private:
    std::unique_ptr<ProcessTableCache> m_cache;
};

} // namespace

TEST_F(ProcessTableCacheTest, HandsEachTableOutOnceAndRunsOncePerMinuteWhileThrottled)
{
    ProcessTableCache &cache = makeCache([this](qint64, qint64) {
        ++runs;
        return tableWith(500);
    });
    EXPECT_FALSE(cache.take(true)); // the first call starts a run and has nothing yet
    ASSERT_TRUE(settled());
    const auto rows = cache.take(true);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1); // only the descendants
    EXPECT_EQ(rows->first().pid, 500);
    EXPECT_FALSE(cache.take(true));
    clock.advance(59999ms);
    EXPECT_FALSE(cache.take(true));
    EXPECT_EQ(runs, 1);

    clock.advance(1ms);
    EXPECT_FALSE(cache.take(true));
    ASSERT_TRUE(settled());
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(cache.take(false)); // fresh table, and not throttled: the next run starts at once
    EXPECT_TRUE(cache.runInFlight());
}

TEST_F(ProcessTableCacheTest, ARunPastItsLimitIsAbandoned)
{
    // The run started first blocks until released; runs may reach the worker in any order.
    const qint64 firstLaunchMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(clock.now().time_since_epoch()).count();
    ProcessTableCache &cache = makeCache([this, firstLaunchMs](qint64, qint64 capturedAtMs) {
        ++runs;
        if (capturedAtMs == firstLaunchMs) {
            release.acquire();
            return tableWith(600);
        }
        return tableWith(700);
    });
    EXPECT_FALSE(cache.take(false));
    clock.advance(3999ms);
    EXPECT_TRUE(cache.runInFlight());
    clock.advance(1ms);
    EXPECT_FALSE(cache.runInFlight());

    EXPECT_FALSE(cache.take(false)); // starts the next run
    ASSERT_TRUE(settled());
    const auto rows = cache.take(true);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->first().pid, 700);

    release.release(); // the late table is ignored
    QThreadPool::globalInstance()->waitForDone();
    drainEvents();
    EXPECT_FALSE(cache.take(true));
}

// A real child process, found through /proc as a descendant of the test process.
TEST_F(PerfMonitorTest, SamplesARealChildProcess)
{
    PerfMonitor::Options o = options();
    o.processTable = nullptr; // the monitor's own cache over /proc
    PerfMonitor m(o);

    QObject context;
    ProcessSpec spec;
    spec.program = QStringLiteral(KESTREVAN_TEST_HELPER);
    spec.arguments = {QStringLiteral("sleep"), QStringLiteral("20000")};
    spec.timeout = std::chrono::hours{1};
    QProcessRunner runner;
    runner.run(spec, &context, [](const ProcessOutcome &) {});

    const QString name = QStringLiteral("ktest_helper");
    auto sampledTimes = [&](qint64 count) {
        return waitUntil(
            [&] {
                m.sampleProcesses(m.nowMs());
                const std::optional<ProcessSnapshot> stats = processIn(m.snapshot(false), name);
                return stats && stats->samples >= count && (count < 2 || stats->cpuPct);
            },
            20s);
    };
    ASSERT_TRUE(sampledTimes(1));
    clock.advance(5000ms); // the next table is read five seconds later
    ASSERT_TRUE(sampledTimes(2));

    const ProcessSnapshot helper = *processIn(m.snapshot(false), name);
    ASSERT_TRUE(helper.rssMb);
    EXPECT_GT(*helper.rssMb, 0);
    ASSERT_TRUE(helper.cpuPct);
    EXPECT_GE(*helper.cpuPct, 0);
    EXPECT_LT(*helper.cpuPct, 50); // it sleeps
    EXPECT_GE(helper.threads.value_or(0), 1);
    EXPECT_GE(helper.handles.value_or(0), 1);
    EXPECT_FALSE(m.mergedProcessSamples([&](const QString &n) { return n == name; }).isEmpty());

    QThreadPool::globalInstance()->waitForDone();
    drainEvents();
}
