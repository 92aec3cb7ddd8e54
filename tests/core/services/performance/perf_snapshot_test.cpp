#include "perf_recording.h"

#include "core/utils/ordered_json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

std::string bytesText(const QByteArray &bytes)
{
    return bytes.toStdString();
}

std::optional<QString> exported(PerfMonitor &m)
{
    QFuture<std::optional<QString>> future = m.exportJson();
    future.waitForFinished();
    return future.result();
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(PerfMonitorTest, ARecordedSessionExportsExactlyTheExpectedReport)
{
    recordSession(monitor(), clock);

    const std::optional<QString> path = exported(monitor());
    ASSERT_TRUE(path);
    const QString stamp = clock.wallNow().toLocalTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    EXPECT_EQ(*path, dir.filePath(QStringLiteral("perf_report_%1.json").arg(stamp)));
    EXPECT_EQ(bytesText(readBytes(*path)), bytesText(expectedFile("recorded_session.json")));

    EXPECT_EQ(monitor().snapshot().toText().toStdString(), bytesText(expectedFile("recorded_session.txt")));
    // The flush's summary comes from the same snapshot, taken without series.
    EXPECT_EQ(bytesText(monitor().summaryJson().toPrettyJson()),
              bytesText(expectedFile("recorded_session_summary.json")));
}

TEST_F(PerfMonitorTest, ASnapshotIsACopyThatTakingItDoesNotChange)
{
    recordSession(monitor(), clock);
    const PerfSnapshot before = monitor().snapshot();
    EXPECT_EQ(monitor().snapshot().toJson().toJson(), before.toJson().toJson());

    monitor().recordOperation("GET /later", 5);
    monitor().mark("later");
    monitor().handleFrameTimings({frameAt(4000000)});
    EXPECT_EQ(before.operations.size(), 3);
    EXPECT_EQ(before.marks.size(), 2);
    EXPECT_EQ(before.totalFrames, 9);
    EXPECT_EQ(before.frameSamples.size(), 9);
    EXPECT_EQ(before.events.size(), 17);

    // The screen charts the coach's processes only.
    const PerfSnapshot coachOnly = monitor().snapshot(true, &ProcessSnapshot::isCoachName);
    ASSERT_EQ(coachOnly.processSamples.size(), 3);
    for (const ProcessSample &sample : coachOnly.processSamples)
        EXPECT_EQ(sample.pid, 4242);
    EXPECT_EQ(coachOnly.processes.size(), 2); // the statistics stay complete
}

TEST_F(PerfMonitorTest, WithoutSeriesTheListsAreEmptyAndTheCountersComplete)
{
    recordSession(monitor(), clock);
    const PerfSnapshot full = monitor().snapshot();
    const PerfSnapshot lean = monitor().snapshot(false);

    EXPECT_TRUE(lean.frameSamples.isEmpty());
    EXPECT_TRUE(lean.events.isEmpty());
    EXPECT_TRUE(lean.resourceSamples.isEmpty());
    EXPECT_TRUE(lean.processSamples.isEmpty());
    EXPECT_EQ(lean.recentFps, 0);
    EXPECT_EQ(lean.recentP95Ms, 0);
    EXPECT_EQ(lean.recentWorkP95Ms, 0);

    const QJsonObject leanJson = lean.toJson().toJsonObject();
    const QJsonObject fullJson = full.toJson().toJsonObject();
    for (const char *key : {"phases", "routes", "operations", "marks", "alerts", "processes", "stalls",
                            "memory", "uptime_ms", "coach_live", "coach_version"})
        EXPECT_EQ(leanJson.value(key), fullJson.value(key)) << key;
    const QJsonObject frames = leanJson.value("frames").toObject();
    EXPECT_EQ(frames.value("total").toInt(), 9);
    EXPECT_EQ(frames.value("freeze").toInt(), 2);
    EXPECT_EQ(frames.value("hibernating").toInt(), 1);
    EXPECT_TRUE(lean.toJson().toJson().contains(R"("recent_fps":0.0,"recent_p50_ms":0.0,)"));
    EXPECT_TRUE(lean.toText().endsWith("RECENT EVENTS (newest first)\n  (none)\n"));
}

TEST_F(PerfMonitorTest, AnEmptyMonitorGivesEmptyListsAndZeroFigures)
{
    PerfMonitor &m = monitor();
    clock.advance(1500ms);
    const PerfSnapshot s = m.snapshot();
    EXPECT_EQ(s.jankRatio(), 0.0);
    EXPECT_EQ(
        bytesText(s.toJson().toJson()),
        R"({"taken_at":"2026-01-01T12:00:01.500Z","uptime_ms":1500,"phase":"focused","hibernating":false,)"
        R"("route":"/","cores":8,"frames":{"total":0,"jank":0,"severe":0,"freeze":0,"over_budget_ratio":0.0,)"
        R"("unfocused":0,"hidden":0,"hibernating":0,"recent_fps":0.0,"recent_p50_ms":0.0,"recent_p95_ms":0.0,)"
        R"("recent_build_p95_ms":0.0,"recent_raster_p95_ms":0.0,"recent_work_p95_ms":0.0},)"
        R"("stalls":{"count":0,"worst_ms":0.0},"memory":{"rss_mb":0.0,"rss_max_mb":0.0},)"
        R"("phases":[{"phase":"focused","wall_ms":1500,"frames":0,"fps":0.0},)"
        R"({"phase":"unfocused","wall_ms":0,"frames":0,"fps":0.0},)"
        R"({"phase":"hidden","wall_ms":0,"frames":0,"fps":0.0}],)"
        R"("routes":[],"operations":[],"marks":[],"alerts":[],"events":[],"resource_samples":[],)"
        R"("coach_live":false,"processes":[],"process_samples":[]})");
    EXPECT_EQ(bytesText(s.toSummaryJson().toJson()),
              R"({"uptime_ms":1500,"phase":"focused","route":"/","frames":0,"over_budget":0,"freeze":0,)"
              R"("unfocused_frames":0,"hidden_frames":0,"stalls":0,"worst_stall_ms":0.0,"rss_mb":0.0,)"
              R"("rss_max_mb":0.0,"phase_cpu_pct":{},"worst_routes":[],"slowest_ops":[],"alerts":[],)"
              R"("coach_live":false,"cores":8,"procs":[]})");
    EXPECT_EQ(s.toText().toStdString(),
              "KESTREVAN PERFORMANCE REPORT\n"
              "taken: 2026-01-01T12:00:01.500Z  uptime: 1s  phase: focused  route: /\n"
              "\n"
              "FRAMES\n"
              "  total 0  over-budget 0 (0.0%)  severe 0  freeze 0\n"
              "  recent: 0.0 fps  p50 0.0 ms  p95 0.0 ms  (build p95 0.0 ms, raster p95 "
              "0.0 ms)\n"
              "  rendered while unfocused: 0  while hidden: 0  while hibernating: 0  "
              "(budget: 0)\n"
              "\n"
              "MAIN THREAD\n"
              "  stalls 0  worst 0.0 ms\n"
              "\n"
              "RESOURCES\n"
              "  rss 0 MB  max 0 MB\n"
              "  focused           1s     0.0 fps\n"
              "  unfocused        0ms     0.0 fps\n"
              "  hidden           0ms     0.0 fps\n"
              "\n"
              "SUBPROCESSES (children of this app)\n"
              "  (none observed)\n"
              "\n"
              "WHERE (routes, worst first)\n"
              "  (no frames recorded)\n"
              "\n"
              "OPERATIONS (p95, slowest first)\n"
              "  (none recorded)\n"
              "\n"
              "RECENT EVENTS (newest first)\n"
              "  (none)\n");
}

TEST_F(PerfMonitorTest, OverflowingRingsKeepTheirNewestItemsOldestFirst)
{
    PerfMonitor &m = monitor();
    for (int i = 0; i < 250; ++i) {
        clock.advance(10ms);
        m.mark(QStringLiteral("m%1").arg(i));
    }
    for (int i = 1; i <= 700; ++i)
        m.handleFrameTimings({frameAt(i * 16000)});
    for (int i = 0; i < 400; ++i)
        m.handleTick(4500, 5000, 100 + i); // every call takes a resource sample
    for (int i = 0; i < 730; ++i)
        m.recordProcessRows(i, {ProcessInfoSample{77, 1, "worker", 10.0, 1.0, std::nullopt, 1, 1}});

    const PerfSnapshot s = m.snapshot();
    EXPECT_EQ(s.marks.size(), PerfMonitor::kMaxMarks);
    ASSERT_EQ(s.events.size(), 200);
    EXPECT_EQ(s.events.first().message, "m50");
    EXPECT_EQ(s.events.last().message, "m249");
    ASSERT_EQ(s.frameSamples.size(), 600);
    EXPECT_EQ(s.frameSamples.first().vsyncUs, 101 * 16000);
    EXPECT_EQ(s.totalFrames, 700);
    ASSERT_EQ(s.resourceSamples.size(), 360);
    EXPECT_EQ(s.resourceSamples.first().residentMb, 140);
    ASSERT_EQ(s.processSamples.size(), PerfMonitor::kProcessRingCapacity);
    EXPECT_EQ(s.processSamples.first().timeMs, 10);
    EXPECT_EQ(s.processes.first().samples, 730);

    const QJsonObject json = s.toJson().toJsonObject();
    EXPECT_EQ(json.value("events").toArray().size(), 200);
    EXPECT_EQ(json.value("resource_samples").toArray().size(), 360);
    EXPECT_EQ(json.value("process_samples").toArray().size(), 720);

    // The text lists the 40 newest events, newest first.
    const QString report = s.toText();
    const QStringList eventLines =
        report.mid(report.indexOf("RECENT EVENTS (newest first)\n")).split('\n', Qt::SkipEmptyParts).mid(1);
    ASSERT_EQ(eventLines.size(), 40);
    EXPECT_TRUE(eventLines.first().endsWith(" m249"));
    EXPECT_TRUE(eventLines.last().endsWith(" m210"));
}

TEST_F(PerfMonitorTest, AProcessWithoutFiguresAndACoachBeforeReadiness)
{
    PerfMonitor &m = monitor();
    m.recordProcessRows(1000, {ProcessInfoSample{5, 1, "bare", std::nullopt, std::nullopt, std::nullopt,
                                                 std::nullopt, std::nullopt}});
    m.setCoachReady(true, QStringLiteral("running"));
    m.recordProcessRows(2000, {ProcessInfoSample{5, 1, "bare", std::nullopt, std::nullopt, std::nullopt,
                                                 std::nullopt, std::nullopt}});
    const PerfSnapshot s = m.snapshot();

    EXPECT_EQ(bytesText(toJson(s.processes.first()).toJson()),
              R"({"name":"bare","pid":5,"restarts":0,"samples":2,"rss_max_mb":0.0})");
    EXPECT_TRUE(s.toSummaryJson().toJson().contains(
        R"("procs":[{"name":"bare","pid":5,"rss_max_mb":0.0,"threads":null,"restarts":0}])"));
    ASSERT_EQ(s.processSamples.size(), 2);
    EXPECT_EQ(
        bytesText(toJson(s.processSamples[0]).toJson()),
        R"({"t_ms":1000,"pid":5,"name":"bare","phase":"focused","coach_live":false,"coach_startup":true})");
    EXPECT_EQ(bytesText(toJson(s.processSamples[1]).toJson()),
              R"({"t_ms":2000,"pid":5,"name":"bare","phase":"focused","coach_live":false})");
    EXPECT_FALSE(s.toJson().contains("coach_version"));
    EXPECT_FALSE(s.toSummaryJson().contains("coach_version"));
}

TEST_F(PerfMonitorTest, SummaryListsAreShortWithFewRoutesOrOperations)
{
    PerfMonitor &m = monitor();
    m.handleFrameTimings({frameAt(1000, 20, 1)});
    m.recordOperation("fast", 1);
    m.recordOperation("slow", 9);
    const QJsonObject summary = m.summaryJson().toJsonObject();
    EXPECT_EQ(summary.value("worst_routes").toArray().size(), 1);
    const QJsonArray ops = summary.value("slowest_ops").toArray();
    ASSERT_EQ(ops.size(), 2);
    EXPECT_EQ(ops[0].toObject().value("name").toString(), "slow");
    EXPECT_EQ(ops[1].toObject().value("name").toString(), "fast");
}

TEST_F(PerfMonitorTest, TheCurrentRouteGainsItsOpenTime)
{
    PerfMonitor &m = monitor();
    clock.advance(1000ms);
    m.setRoute("/goals"); // "/" closes at 1000
    m.handleFrameTimings({frameAt(1000)});
    clock.advance(2500ms);
    const PerfSnapshot s = m.snapshot();
    ASSERT_EQ(s.routes.size(), 2);
    EXPECT_EQ(s.routes[0].route, "/goals");
    EXPECT_EQ(s.routes[0].timeOnRouteMs, 2500);
    EXPECT_EQ(s.routes[1].timeOnRouteMs, 1000);
    EXPECT_EQ(m.snapshot().routes[0].timeOnRouteMs, 2500); // taking one added nothing to the monitor
}

TEST_F(PerfMonitorTest, ExportsWithinOneSecondShareTheFileAndTheLaterWins)
{
    PerfMonitor &m = monitor();
    m.recordOperation("first", 1);
    QFuture<std::optional<QString>> first = m.exportJson();
    m.recordOperation("second", 2);
    QFuture<std::optional<QString>> second = m.exportJson();
    second.waitForFinished();
    first.waitForFinished();
    ASSERT_TRUE(first.result());
    ASSERT_TRUE(second.result());
    EXPECT_EQ(*first.result(), *second.result());
    const QJsonObject written = QJsonDocument::fromJson(readBytes(*second.result())).object();
    EXPECT_EQ(written.value("operations").toArray().size(), 2);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(*first.result()).fileName()});
}

TEST_F(PerfMonitorTest, AnExportCreatesItsFolderAndGivesNothingWhenItCannotWrite)
{
    PerfMonitor::Options nested = options();
    nested.supportDirectory = [this] { return dir.filePath("a/b"); };
    PerfMonitor created(nested);
    const auto path = exported(created);
    ASSERT_TRUE(path);
    EXPECT_TRUE(QFileInfo(*path).isFile());
    EXPECT_TRUE(path->startsWith(dir.filePath("a/b/perf_report_")));

    const QString blocker = dir.write("blocker", "a file where the folder should be");
    PerfMonitor::Options blocked = options();
    blocked.supportDirectory = [blocker] { return blocker + QStringLiteral("/support"); };
    PerfMonitor failing(blocked);
    EXPECT_FALSE(exported(failing));

    PerfMonitor::Options none = options();
    none.supportDirectory = [] { return QString(); };
    PerfMonitor homeless(none);
    EXPECT_FALSE(exported(homeless));
}
