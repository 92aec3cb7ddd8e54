/*
 * Builds small snapshots and samples by hand, passes them to the functions that prepare the
 * performance monitor's tiles, table rows, cells and coach trend, and compares the resulting text,
 * tone, icon and order. No widget is created: the tests read plain values by tile index or by row
 * and cell position, so moving a column or tile means updating the indexes here. The small
 * builders at the top leave unnamed fields at their defaults, which lets a test state just the
 * inputs that matter to it. The threshold test is table-driven and probes values on both sides of
 * a limit; the later tests check wording, rounding, sorting and cut-offs.
 */
#include "presentation/screens/performance_monitor/kit/perf_formats.h"
#include "presentation/screens/performance_monitor/sections/coach_trend.h"
#include "presentation/screens/performance_monitor/sections/perf_monitor_rows.h"

#include <gtest/gtest.h>

#include <functional>

namespace kestrevan::perf_monitor {

namespace {

// Positions in the list that statTiles returns, used directly as indexes. The order must match the
// order of the tiles, with kCoach as the eighth and last; a tile inserted there without a name
// here shifts the later checks onto the wrong tile.
enum PerfRowsTile { kFps, kWork, kOverBudget, kUnfocused, kStalls, kRss, kAppCpu, kCoach };

// Applies one change to a default snapshot, so the tone that comes back can depend on nothing but
// the fields the case set. The coach sample is left out because the tones under test come from the
// snapshot.
PerfTone perfRowsTileTone(const std::function<void(PerfSnapshot &)> &change, int tile)
{
    PerfSnapshot snapshot;
    change(snapshot);
    return statTiles(snapshot, std::nullopt).at(tile).tone;
}

// Sets just the name and the peak, the two values the ordering test works with. Tests that need
// current memory, CPU or restarts add them to the returned copy.
ProcessSnapshot perfRowsProcess(const QString &name, double peakMb)
{
    ProcessSnapshot process;
    process.name = name;
    process.rssMaxMb = peakMb;
    return process;
}

// CPU and memory are optional so that a sample can carry one without the other, which the trend
// has to cope with.
ProcessSample perfRowsSample(qint64 t, const QString &name, std::optional<double> cpu, std::optional<double> rss,
                             bool live = false)
{
    ProcessSample sample;
    sample.timeMs = t;
    sample.name = name;
    sample.cpuPct = cpu;
    sample.residentMb = rss;
    sample.coachLive = live;
    return sample;
}

// The spelling used for the coach itself. Other tests mix in names with different case and a
// suffix to show that those count as coach processes too.
const QString kPerfRowsCoach = QStringLiteral("Kestrevan Coach");

} // namespace

TEST(PerfMonitorRowsTest, ThresholdsColourTheirFiguresAtTheirBoundaries)
{
    // The tone is stored as a function, so it is computed inside the loop, next to the name that
    // identifies a failure.
    struct Case {
        const char *name;
        std::function<PerfTone()> tone;
        PerfTone expected;
    };
    // The inner lambda copies both parameters because it runs long after this call has returned;
    // capturing them by reference would leave it reading dead objects.
    const auto tile = [](std::function<void(PerfSnapshot &)> change, int index) {
        return [change, index] { return perfRowsTileTone(change, index); };
    };
    // Cell 4 reacts to the idle CPU and cell 5 to memory. The core count is fixed at 8, which is
    // why the case names mention it.
    const auto processCell = [](std::optional<double> idle, std::optional<double> rss, double peak, int cell) {
        return [=] {
            ProcessSnapshot p = perfRowsProcess(QStringLiteral("proc"), peak);
            p.cpuIdlePct = idle;
            p.rssMb = rss;
            return processRow(p, 8).at(cell).tone;
        };
    };
    // 10 slow frames out of 100 put the over-budget share at exactly 10 %, so cell 3 sits on its
    // limit whatever worst work is passed; cell 4 follows the worst work.
    const auto routeCell = [](double worstWork, int cell) {
        return [=] {
            PerfSnapshot snapshot;
            RouteSnapshot route;
            route.route = QStringLiteral("/profile");
            route.frames = 100;
            route.jank = 10;
            route.worstWorkMs = worstWork;
            snapshot.routes = {route};
            return routeRows(snapshot).at(0).at(cell).tone;
        };
    };
    // Neighbouring values pin which side a limit belongs to: work of 16.7 ms is still untinted
    // while 16.8 is amber, but 300 unfocused frames, a 2000 ms stall and 1500 MB already count as
    // reached. Stalls go by the worst duration, not the number: three with a worst of 1999 ms stay
    // amber, one of 2000 ms is red. The over-budget ratio adds the three kinds of slow frame, (6 +
    // 3 + 1) / 100 = 0.1, which is amber, against 9 / 100 = 0.09, which is not.
    const Case cases[] = {
        {"work p95 16.7", tile([](PerfSnapshot &s) { s.recentWorkP95Ms = 16.7; }, kWork), PerfTone::None},
        {"work p95 16.8", tile([](PerfSnapshot &s) { s.recentWorkP95Ms = 16.8; }, kWork), PerfTone::Amber},
        {"work p95 33.4", tile([](PerfSnapshot &s) { s.recentWorkP95Ms = 33.4; }, kWork), PerfTone::Red},
        {"299 unfocused in the last minute",
         tile([](PerfSnapshot &s) { s.unfocusedFrames = 5000, s.unfocusedFramesLastMinute = 299; }, kUnfocused),
         PerfTone::Amber},
        {"300 unfocused in the last minute",
         tile([](PerfSnapshot &s) { s.unfocusedFrames = 5000, s.unfocusedFramesLastMinute = 300; }, kUnfocused),
         PerfTone::Red},
        {"no unfocused frames", tile([](PerfSnapshot &) {}, kUnfocused), PerfTone::None},
        {"one stall of 2000 ms", tile([](PerfSnapshot &s) { s.stalls = 1, s.worstStallMs = 2000; }, kStalls),
         PerfTone::Red},
        {"three stalls, worst 1999 ms", tile([](PerfSnapshot &s) { s.stalls = 3, s.worstStallMs = 1999; }, kStalls),
         PerfTone::Amber},
        {"no stalls", tile([](PerfSnapshot &) {}, kStalls), PerfTone::None},
        {"app RSS 1500 MB", tile([](PerfSnapshot &s) { s.rssMb = 1500; }, kRss), PerfTone::Amber},
        {"app RSS 1499 MB", tile([](PerfSnapshot &s) { s.rssMb = 1499; }, kRss), PerfTone::None},
        {"jank ratio 0.1", tile([](PerfSnapshot &s) { s.totalFrames = 100, s.jank = 6, s.severe = 3, s.freeze = 1; },
                                kOverBudget),
         PerfTone::Amber},
        {"jank ratio 0.09", tile([](PerfSnapshot &s) { s.totalFrames = 100, s.jank = 9; }, kOverBudget),
         PerfTone::None},
        {"idle 7 % on 8 cores", processCell(7, std::nullopt, 10, 4), PerfTone::Amber},
        {"idle 6 % on 8 cores", processCell(6, std::nullopt, 10, 4), PerfTone::None},
        {"process RSS 3000 MB now", processCell(std::nullopt, 3000, 100, 5), PerfTone::Red},
        {"process peak 3000 MB", processCell(std::nullopt, std::nullopt, 3000, 5), PerfTone::Red},
        {"process RSS 2999 MB", processCell(std::nullopt, 2999, 2999, 5), PerfTone::None},
        {"route worst work 33.4", routeCell(33.4, 4), PerfTone::Amber},
        {"route worst work 100", routeCell(100, 4), PerfTone::Red},
        {"route worst work 33.3", routeCell(33.3, 4), PerfTone::None},
        {"route over-budget 10 %", routeCell(1, 3), PerfTone::Amber},
        {"unfocused phase at 1 fps", [] { return phaseFpsTone(PerfPhase::UnfocusedVisible, 1.0); }, PerfTone::Amber},
        {"focused phase at 60 fps", [] { return phaseFpsTone(PerfPhase::Focused, 60.0); }, PerfTone::None},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.tone(), c.expected) << c.name;
}

TEST(PerfMonitorRowsTest, TilesReadTheSnapshot)
{
    // The figures are chosen to show rounding and sums: 12.26 becomes 12.3, 530.6 becomes 531, and
    // 100 + 20 + 3 slow frames make 123, or 12.3% of 1000.
    PerfSnapshot s;
    s.recentFps = 59.94;
    s.recentWorkP95Ms = 12.26;
    s.recentBuildP95Ms = 8;
    s.recentRasterP95Ms = 12.26;
    s.recentP95Ms = 16;
    s.totalFrames = 1000;
    s.jank = 100;
    s.severe = 20;
    s.freeze = 3;
    s.unfocusedFrames = 40;
    s.unfocusedFramesLastMinute = 12;
    s.rssMb = 412.4;
    s.rssMaxMb = 530.6;
    s.cores = 8;
    const QList<PerfTileContent> tiles = statTiles(s, std::nullopt);
    // Stops the test here if the count is off, since the indexes below would otherwise read past
    // the end of the list.
    ASSERT_EQ(tiles.size(), 8);
    EXPECT_EQ(tiles[kFps].value, "59.9");
    EXPECT_EQ(tiles[kWork].detail, "build 8.0 · raster 12.3 · span 16.0 ms");
    EXPECT_EQ(tiles[kOverBudget].value, "123");
    EXPECT_EQ(tiles[kOverBudget].detail, "12.3% of 1000 · build or raster > 16.7 ms");
    // The detail quotes the 12 frames of the last minute, not the total of 40.
    EXPECT_EQ(tiles[kUnfocused].detail, "12 in the last minute · budget 0");
    EXPECT_EQ(tiles[kStalls].detail, "none");
    EXPECT_EQ(tiles[kRss].value, "412");
    EXPECT_EQ(tiles[kRss].detail, "max 531 MB");
    // The app's CPU was never set, so the value is a dash, while the core count is still known and
    // shown.
    EXPECT_EQ(tiles[kAppCpu].value, "—");
    EXPECT_EQ(tiles[kAppCpu].detail, "of 8 cores");
    EXPECT_EQ(tiles[kCoach].label, "Coach self-report");
    // No flight recorder sample was passed, so the tile falls back to a placeholder and keeps the
    // ordinary width; with a sample it gets a longer label and its own width.
    EXPECT_EQ(tiles[kCoach].detail, "coach not reporting");
    EXPECT_EQ(tiles[kCoach].width, PerfTileContent::kWidth);
}

TEST(PerfMonitorRowsTest, CoachTileSaysWhatTheFlightRecorderReported)
{
    struct Case {
        const char *name;
        FlightRecorderSample sample;
        QString value;
        QString detail;
    };
    // The first three samples grow from this one, so a difference in their text comes from the
    // added fields alone. Its 812.4 MB and 7.25 % are shown as whole numbers.
    FlightRecorderSample bare;
    bare.ts = 1;
    bare.rssMb = 812.4;
    bare.cpuPct = 7.25;
    FlightRecorderSample cuda = bare;
    cuda.providerInUse = 3;
    FlightRecorderSample full = bare;
    full.gpuUtil = 44.6;
    full.gpuMemUsedMb = 512;
    full.gpuMemTotalMb = 8192;
    full.gpuTempC = 71.2;
    full.providerInUse = 4;
    // Starts from an empty sample instead of a copy, so memory and CPU are absent and must appear
    // as dashes.
    FlightRecorderSample noTotal;
    noTotal.ts = 1;
    noTotal.gpuMemUsedMb = 512;
    noTotal.providerInUse = 9;
    // The detail joins the parts that are present. Codes 3 and 4 have names, while 9 has none and
    // adds nothing; used VRAM without a total is shown alone instead of as a fraction; and a
    // provider by itself is enough to replace the "no GPU data" text.
    const Case cases[] = {
        {"no GPU fields", bare, "812 MB · 7%", "no GPU data"},
        {"provider code 3 alone", cuda, "812 MB · 7%", "cuda"},
        {"every field", full, "812 MB · 7%", "GPU 45% · VRAM 512/8192 MB · 71°C · tensorrt"},
        {"VRAM without total, unknown provider", noTotal, "— MB · —", "VRAM 512 MB"},
    };
    for (const Case &c : cases) {
        const PerfTileContent tile = coachTile(c.sample);
        EXPECT_EQ(tile.label, "Coach self-report (RSS · CPU)") << c.name;
        EXPECT_EQ(tile.value, c.value) << c.name;
        EXPECT_EQ(tile.detail, c.detail) << c.name;
        EXPECT_EQ(tile.width, PerfTileContent::kCoachWidth) << c.name;
    }
}

TEST(PerfMonitorRowsTest, CoachTrendSumsOneSamplingAndKeepsTheLastHour)
{
    // Deliberately out of time order. The newest time is 3,601,000 ms, so the hour reaches back to
    // 1,000 ms, and that sample is still inside. The two coach processes at the newest time belong
    // to one sampling and are added: 10 + 2.5 = 12.5 % and 300 + 100 = 400 MB. The game's 50 % and
    // 4000 MB must not leak in.
    const QList<ProcessSample> samples{
        perfRowsSample(3'601'000, kPerfRowsCoach, 10, 300, true),
        perfRowsSample(0, kPerfRowsCoach, 99, 999),
        perfRowsSample(1'000, kPerfRowsCoach, 4, 200),
        perfRowsSample(3'601'000, QStringLiteral("kestrevan coach worker"), 2.5, 100),
        perfRowsSample(3'601'000, QStringLiteral("dota2"), 50, 4000),
        perfRowsSample(2'000, kPerfRowsCoach, std::nullopt, 250),
    };
    const CoachTrend trend = CoachTrend::from(samples);
    EXPECT_EQ(trend.cpu, (QList<double>{4, 12.5})) << "t = 0 is more than an hour before the newest";
    // One live sample is enough to mark a summed point as live: the worker at the same time is
    // not.
    EXPECT_EQ(trend.cpuLive, (QList<bool>{false, true}));
    // The sample at 2,000 ms has memory but no CPU, so memory gets three points and CPU two. Each
    // series therefore needs its own list of live flags.
    EXPECT_EQ(trend.memory, (QList<double>{200, 250, 400}));
    EXPECT_EQ(trend.memoryLive, (QList<bool>{false, false, true}));
    // Samples without a coach process, like no samples at all, give an empty trend instead of
    // points at zero.
    EXPECT_TRUE(CoachTrend::from({perfRowsSample(1, QStringLiteral("dota2"), 1, 1)}).isEmpty());
    EXPECT_TRUE(CoachTrend::from({}).isEmpty());
}

TEST(PerfMonitorRowsTest, ProcessesOrderCoachFirstThenByPeakMemory)
{
    const auto names = [](const QList<ProcessSnapshot> &processes) {
        QStringList out;
        for (const ProcessSnapshot &p : processes)
            out << p.name;
        return out;
    };
    // Coach processes come first whatever their size, and peak memory sorts within each group: the
    // helper with 80 MB precedes the coach with 50, although b has 300. The tie at 100 MB comes
    // out as a before c.
    const QList<ProcessSnapshot> withCoach{
        perfRowsProcess("a", 100), perfRowsProcess(kPerfRowsCoach, 50), perfRowsProcess("b", 300),
        perfRowsProcess("KESTREVAN COACH helper", 80), perfRowsProcess("c", 100)};
    EXPECT_EQ(names(orderProcesses(withCoach)),
              (QStringList{"KESTREVAN COACH helper", kPerfRowsCoach, "b", "a", "c"}));
    // With no coach in the list, peak memory alone decides: 3, 2, 1.
    const QList<ProcessSnapshot> withoutCoach{perfRowsProcess("a", 1), perfRowsProcess("b", 3), perfRowsProcess("c", 2)};
    EXPECT_EQ(names(orderProcesses(withoutCoach)), (QStringList{"b", "c", "a"}));
}

TEST(PerfMonitorRowsTest, ACoachRowIsBoldButItsRestartsAndRestartsAreFlagged)
{
    // Two CPU readings are left unset and must show as dashes in the fourth and fifth cells.
    // Memory combines the current value and the peak as "812 / 900".
    ProcessSnapshot coach = perfRowsProcess(kPerfRowsCoach, 900);
    coach.pid = 4242;
    coach.rssMb = 812;
    coach.cpuPct = 3.14;
    coach.threads = 12;
    coach.restarts = 2;
    const PerfRow row = processRow(coach, 8);
    ASSERT_EQ(row.size(), 8);
    QStringList texts;
    for (const PerfCell &cell : row)
        texts << cell.text;
    EXPECT_EQ(texts, (QStringList{kPerfRowsCoach, "4242", "3.1%", "—", "—", "812 / 900", "12", "2 restarted"}));
    // The loop stops before the last cell: the restart count keeps its own look, an amber warning,
    // instead of the bold of the coach row.
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(row.at(i).bold) << i;
    EXPECT_TRUE(row.at(0).selectable);
    EXPECT_FALSE(row.at(7).bold);
    EXPECT_EQ(row.at(7).tone, PerfTone::Amber);
    EXPECT_EQ(row.at(7).icon, PerfCellIcon::Warning);
    EXPECT_EQ(row.at(7).iconLabel, "restarted");
    // Zero restarts give a plain cell, with no tone or icon to draw the eye.
    EXPECT_EQ(restartsCell(0), PerfCell{QStringLiteral("0")});
    EXPECT_FALSE(processRow(perfRowsProcess("dota2", 1), 8).at(0).bold);
}

TEST(PerfMonitorRowsTest, EventsListTheNewestFiftyNewestFirst)
{
    // One event per second, oldest first, with just the last one a stall, so the first row can be
    // told from the rest by its kind as well as its number.
    QList<PerfEvent> events;
    for (int i = 0; i < 120; ++i)
        events.append({qint64(i) * 1000, i == 119 ? PerfEventKind::Stall : PerfEventKind::Route,
                       QStringLiteral("/r"), QStringLiteral("event %1").arg(i), std::nullopt});
    // Fifty rows counted back from event 119 end at 119 - 49 = 70. Event 119 happened at 119,000
    // ms, shown as 1m59s.
    const QList<PerfRow> rows = eventRows(events, 50);
    ASSERT_EQ(rows.size(), 50);
    EXPECT_EQ(rows.first().at(3).text, "event 119");
    EXPECT_EQ(rows.last().at(3).text, "event 70");
    EXPECT_EQ(rows.first().at(0).text, "1m59s");
    EXPECT_EQ(rows.first().at(1), (PerfCell{"stall", PerfTone::Amber, false, false, PerfCellIcon::Hourglass, "stall"}));
    EXPECT_EQ(rows.last().at(1), PerfCell{"route"});
    EXPECT_EQ(eventKindCell(PerfEventKind::Freeze).tone, PerfTone::Red);
    EXPECT_EQ(eventKindCell(PerfEventKind::Alert).icon, PerfCellIcon::Warning);
    // A list shorter than the limit is returned whole, without padding.
    EXPECT_EQ(eventRows(events.mid(0, 3), 50).size(), 3);
}

TEST(PerfMonitorRowsTest, TablesReadRoutesOperationsPhasesAndMarks)
{
    PerfSnapshot s;
    // Each phase holds its wall time in ms and its frames: 600 in 10 s give 60.0 fps and 2 in 4 s
    // give 0.5. The phase with no wall time guards against a division by zero.
    s.phases = {{PerfPhase::Focused, 10'000, 600}, {PerfPhase::UnfocusedVisible, 0, 0}, {PerfPhase::Hidden, 4'000, 2}};
    RouteSnapshot route;
    route.route = "/profile";
    // No frames at all, so the over-budget share has nothing to divide by and must read 0.0%.
    route.frames = 0;
    route.stalls = 2;
    route.worstStallMs = 812.26;
    route.timeOnRouteMs = 65'000;
    s.routes = {route};
    // The slower operation is listed second on purpose, so the expected order shows that the rows
    // are sorted and not simply copied.
    s.operations = {{"GET /fast", 4, 0, 0, 10, 12, 13}, {"GET /slow", 5, 2, 0, 40, 95.56, 120}};
    s.marks = {{"main", 0}, {"first frame", 812}};

    const QList<PerfRow> phases = phaseRows(s);
    EXPECT_EQ(phases.at(0).at(0).text, "focused");
    EXPECT_EQ(phases.at(0).at(1).text, "10s");
    EXPECT_EQ(phases.at(0).at(2).text, "60.0");
    EXPECT_EQ(phases.at(1).at(2).text, "0.0") << "no wall time";
    EXPECT_EQ(phases.at(2).at(2).text, "0.5");
    EXPECT_EQ(phases.at(2).at(3).text, "—");

    const PerfRow r = routeRows(s).at(0);
    EXPECT_EQ(r.at(1).text, "1m05s");
    EXPECT_EQ(r.at(3).text, "0.0%") << "no frames";
    // The count comes first and the worst stall follows in brackets, rounded from 812.26.
    EXPECT_EQ(r.at(5), (PerfCell{"2 (812.3)", PerfTone::Amber}));

    const QList<PerfRow> operations = operationRows(s);
    EXPECT_EQ(operations.at(0).at(0).text, "GET /slow");
    // The bracketed figure and the amber tone appear just when it is not zero; the other operation
    // shows a bare "4".
    EXPECT_EQ(operations.at(0).at(1), (PerfCell{"5 (2)", PerfTone::Amber}));
    EXPECT_EQ(operations.at(0).at(3).text, "95.6");
    EXPECT_EQ(operations.at(1).at(1), PerfCell{"4"});

    const QList<PerfRow> marks = markRows(s);
    EXPECT_EQ(marks.at(1), (PerfRow{{"first frame", PerfTone::None, true}, {"812"}}));
}

} // namespace kestrevan::perf_monitor
