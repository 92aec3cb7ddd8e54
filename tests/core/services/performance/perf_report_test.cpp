#include "core/services/performance/perf_report.h"
#include "core/services/performance/perf_snapshot.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

// The report's lines between a section title and the next blank line.
std::vector<std::string> section(const QString &report, const QString &title)
{
    const QStringList lines = report.split('\n');
    const qsizetype start = lines.indexOf(title);
    if (start < 0)
        return {};
    std::vector<std::string> out;
    for (qsizetype i = start + 1; i < lines.size() && !lines[i].isEmpty(); ++i)
        out.push_back(lines[i].toStdString());
    return out;
}

using Lines = std::vector<std::string>;

PerfSnapshot baseSnapshot()
{
    PerfSnapshot s;
    s.takenAt = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 5), Qt::UTC);
    s.route = QStringLiteral("/");
    s.phases = {PhaseSnapshot{PerfPhase::Focused, 0, 0}, PhaseSnapshot{PerfPhase::UnfocusedVisible, 0, 0},
                PhaseSnapshot{PerfPhase::Hidden, 0, 0}};
    return s;
}

} // namespace

TEST(FmtDuration, WholeUnitsWithPaddedRemainders)
{
    const std::pair<qint64, const char *> cases[] = {
        {-5, "-5ms"},       {0, "0ms"},
        {999, "999ms"},     {1000, "1s"},
        {59999, "59s"},     {60000, "1m00s"},
        {61000, "1m01s"},   {3599999, "59m59s"},
        {3600000, "1h00m"}, {25 * 3600000 + 61000, "25h01m"},
    };
    for (const auto &[ms, expected] : cases)
        EXPECT_EQ(fmtDuration(ms).toStdString(), expected) << ms;
}

TEST(PerfReport, HeadingNamesHibernationAndTheTimeInUtc)
{
    PerfSnapshot s = baseSnapshot();
    s.uptimeMs = 59999;
    s.phase = PerfPhase::UnfocusedVisible;
    s.hibernating = true;
    s.route = QStringLiteral("/match/:id");
    EXPECT_TRUE(
        s.toText().startsWith("KESTREVAN PERFORMANCE REPORT\n"
                              "taken: 2026-03-05T14:07:09.005Z  uptime: 59s  phase: unfocused (hibernating)"
                              "  route: /match/:id\n\n"));
}

TEST(PerfReport, RouteOperationAndProcessRowsKeepTheirColumns)
{
    PerfSnapshot s = baseSnapshot();
    RouteSnapshot stalledOnly;
    stalledOnly.route = QStringLiteral("/settings");
    stalledOnly.stalls = 2;
    stalledOnly.worstStallMs = 812.25;
    stalledOnly.timeOnRouteMs = 61000;
    RouteSnapshot smooth;
    smooth.route = QStringLiteral("/a-route-name-that-is-longer-than-thirty-eight-chars");
    smooth.frames = 3;
    smooth.jank = 1;
    smooth.worstWorkMs = 17.05;
    smooth.worstFrameMs = 20;
    s.routes = {stalledOnly, smooth};

    OperationSnapshot quick{QStringLiteral("GET /a"), 3, 0, 2, 2, 3, 4, 2};
    OperationSnapshot slow{QStringLiteral("POST /an/operation/with/a/name/longer/than/forty-four"),
                           12,
                           2,
                           50,
                           40,
                           95.25,
                           130,
                           20};
    s.operations = {quick, slow};

    ProcessSnapshot coach;
    coach.name = QStringLiteral("Kestrevan Coach");
    coach.pid = 4242;
    coach.rssMb = 512.25;
    coach.rssMaxMb = 600;
    coach.cpuPct = 3.25;
    coach.cpuIdlePct = 2;
    coach.threads = 9;
    coach.restarts = 1;
    s.processes = {coach};
    s.coachVersion = QStringLiteral("1.4.0");

    const QString report = s.toText();
    EXPECT_EQ(
        section(report, "WHERE (routes, worst first)"),
        (Lines{"  /settings                                 1m01s  frames      0  over   0.0%  worst work "
               "    0.0 ms  span 0.0 ms  stalls 2 (worst 812.3 ms)",
               "  /a-route-name-that-is-longer-than-thirty-eight-chars      0ms  frames      3  over  "
               "33.3%  worst work    17.1 ms  span 20.0 ms  stalls 0"}));
    // Slowest first, whatever order the snapshot keeps; long names push the row right.
    EXPECT_EQ(section(report, "OPERATIONS (p95, slowest first)"),
              (Lines{"  POST /an/operation/with/a/name/longer/than/forty-four n=  12 fail=2  p50    40.0 ms"
                     "  p95    95.3 ms  max   130.0 ms",
                     "  GET /a                                       n=   3  p50     2.0 ms  p95     3.0 ms"
                     "  max     4.0 ms"}));
    EXPECT_EQ(s.operations.first().name, "GET /a");
    EXPECT_EQ(
        section(report, "SUBPROCESSES (children of this app)  coach 1.4.0"),
        (Lines{"  Kestrevan Coach              pid   4242  cpu 3.3% now / - live / 2.0% idle  rss 512.3 MB"
               " / max 600.0 MB  threads 9  restarts 1"}));
}

TEST(PerfReport, OptionalSectionsAppearOnlyWithContent)
{
    PerfSnapshot s = baseSnapshot();
    EXPECT_FALSE(s.toText().contains("STARTUP"));
    EXPECT_FALSE(s.toText().contains("ALERTS"));

    s.marks = {PerfMark{QStringLiteral("main_start"), 0}, PerfMark{QStringLiteral("first_frame"), 1834}};
    s.alerts = {QStringLiteral("main_thread_stall"), QStringLiteral("freeze_frame")};
    s.coachLive = true;
    const QString report = s.toText();
    EXPECT_EQ(section(report, "STARTUP (ms since main())"),
              (Lines{"  main_start                     0", "  first_frame                 1834"}));
    EXPECT_TRUE(
        report.contains("\nALERTS RAISED THIS SESSION: main_thread_stall, freeze_frame\n\nRECENT EVENTS"));
    EXPECT_TRUE(
        report.contains("\nSUBPROCESSES (children of this app)  [coach: live match]\n  (none observed)\n"));
}
