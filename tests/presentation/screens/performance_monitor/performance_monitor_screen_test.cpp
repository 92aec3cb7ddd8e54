/*
 * Drives the whole performance monitor screen with a controlled clock, lifecycle and data sources.
 * The fixture counts how often the screen takes a snapshot and reads the coach, and since those
 * counters feed the displayed uptime and CPU, a test can tell from the text which refresh it is
 * looking at. Tests of export and reset use a real monitor instead, with fixed measurements and a
 * temporary directory. The rest cover pausing, background behaviour, notices and navigation.
 */
#include "presentation/screens/performance_monitor/performance_monitor_screen.h"

#include "../../widgets/motion/motion_test_fixture.h"
#include "core/navigation/app_router.h"
#include "core/navigation/navigation_history.h"
#include "core/services/performance/perf_monitor.h"
#include "presentation/screens/performance_monitor/kit/perf_chip.h"
#include "presentation/screens/performance_monitor/kit/perf_stat_tile.h"
#include "presentation/screens/performance_monitor/kit/perf_table.h"
#include "presentation/screens/performance_monitor/performance_monitor_header.h"
#include "presentation/screens/performance_monitor/sections/perf_sections.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/custom_dialog.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/status/empty_state.h"
#include "root/router_config.h"
#include "temp_dir.h"
#include "wait.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

using namespace kestrevan;
using namespace kestrevan::test;
using namespace std::chrono_literals;

namespace {

// The clock that drives the refresh timer comes from the base fixture, so seconds pass only when a
// test advances them.
class PerfScreenTest : public MotionTest {
protected:
    // Resumed is the starting state because the refresh timer runs just in the foreground; a test
    // of the background changes it before calling open().
    PerfScreenTest()
    {
        lifecycle.setState(LifecycleState::Resumed);
        window.resize(1440, 900);
    }

    // The screen goes first, while the lifecycle, window and counters it refers to still exist. A
    // test may already have deleted it, in which case the QPointer is null and the delete does
    // nothing.
    ~PerfScreenTest() override
    {
        delete screen.data();
        drainEvents();
    }

    // A screen over a fake snapshot (uptime = 1 s per snapshot taken) and a fake coach reader
    // (CPU = the number of reads), or over `monitor` when given.
    PerformanceMonitorScreen *open(PerfMonitor *monitor = nullptr, NavigationHistory *history = nullptr)
    {
        PerformanceMonitorServices services;
        services.monitor = monitor;
        services.history = history;
        services.lifecycle = &lifecycle;
        services.clock = &clock;
        // With a real monitor this function stays unset, so `snapshots` counts nothing in those
        // tests.
        if (!monitor)
            services.snapshot = [this] {
                // Throws before the counter moves, so a failed attempt does not add to the uptime
                // of the next good snapshot.
                if (failSnapshots)
                    throw std::runtime_error("no snapshot");
                PerfSnapshot snapshot;
                snapshot.uptimeMs = ++snapshots * 1000;
                snapshot.route = QStringLiteral("/performance-monitor");
                return snapshot;
            };
        // The future is already finished, so no worker thread is involved and draining the events
        // is enough to deliver the result.
        services.coachSamples = [this] {
            FlightRecorderSample sample;
            sample.ts = 1;
            sample.rssMb = 800;
            sample.cpuPct = ++coachReads;
            return QtFuture::makeReadyFuture(QList<FlightRecorderSample>{sample});
        };
        screen = new PerformanceMonitorScreen(std::move(services), &window);
        screen->resize(window.size());
        window.show();
        drainEvents();
        return screen;
    }

    QString uptime() const { return screen->header()->uptime()->text(); }
    // Relies on the coach tile being the last one.
    QString coachValue() const { return screen->tiles()->tiles().last()->value()->text(); }
    QStringList chips() const
    {
        QStringList labels;
        for (perf_monitor::PerfChip *chip : screen->header()->chips())
            labels << chip->label();
        return labels;
    }
    // A closed dialog can still be a child of the window for a while, so finding it by name is not
    // enough: its route must also be open. Returns null when there is none.
    template <class Dialog = CustomDialog> Dialog *openDialog(const QString &name) const
    {
        for (auto *dialog : window.findChildren<Dialog *>(name))
            if (DialogRoute::of(dialog) && !DialogRoute::of(dialog)->isClosed())
                return dialog;
        return nullptr;
    }
    CustomButton *button(const QString &name) const { return window.findChild<CustomButton *>(name); }

    AppLifecycle lifecycle;
    QWidget window;
    // The window owns the screen; this pointer merely observes it and turns null when the screen
    // is deleted.
    QPointer<PerformanceMonitorScreen> screen;
    int snapshots = 0;
    int coachReads = 0;
    bool failSnapshots = false;
};

// Replaces the measurements of the running machine with fixed ones: 100 MB, 8 cores and no process
// table. The directory is captured by value because the function outlives this call; exports are
// written below it, and an empty path makes them fail.
PerfMonitor::Options perfScreenMonitorOptions(Clock &clock, const QString &supportDirectory)
{
    PerfMonitor::Options options;
    options.clock = &clock;
    options.residentMemoryMb = [] { return 100.0; };
    options.processTable = [](bool) { return std::nullopt; };
    options.supportDirectory = [supportDirectory] { return supportDirectory; };
    options.cores = 8;
    return options;
}

} // namespace

TEST_F(PerfScreenTest, OpenedInTheBackgroundTakesOneSnapshotAndWaitsForTheForeground)
{
    // Set before opening, so the screen never sees the foreground. It still takes one snapshot and
    // one coach reading to have something to show, then starts no timer.
    lifecycle.setState(LifecycleState::Hidden);
    open();
    EXPECT_EQ(snapshots, 1);
    EXPECT_EQ(coachReads, 1);
    EXPECT_FALSE(screen->isTimerRunning());
    advanceSettling(clock, 5s);
    EXPECT_EQ(snapshots, 1);

    // Inactive lies between hidden and resumed and must not restart the refresh.
    lifecycle.setState(LifecycleState::Inactive);
    EXPECT_EQ(snapshots, 1) << "still not resumed";
    lifecycle.setState(LifecycleState::Resumed);
    drainEvents();
    EXPECT_EQ(snapshots, 2);
    EXPECT_EQ(coachReads, 2) << "coming back re-reads the coach at once";
    EXPECT_TRUE(screen->isTimerRunning());
    // The return itself took the second snapshot, and the timer then adds one a second.
    advanceSettling(clock, 1s);
    EXPECT_EQ(snapshots, 3);
    lifecycle.setState(LifecycleState::Hidden);
    EXPECT_FALSE(screen->isTimerRunning());
}

TEST_F(PerfScreenTest, PauseFreezesTheNumbersAndResumeRefreshesWithTheCoach)
{
    open();
    EXPECT_EQ(chips(), QStringList{"focused"});
    EXPECT_EQ(coachValue(), "800 MB · 1%");
    // Opening took snapshot 1 and the first tick took snapshot 2, hence 2 s. The coach is still at
    // its first reading.
    advanceSettling(clock, 1s);
    EXPECT_EQ(uptime(), "uptime 2s");

    screen->pauseButton()->activate();
    EXPECT_TRUE(screen->isPaused());
    EXPECT_EQ(chips(), (QStringList{"focused", "paused"}));
    EXPECT_EQ(screen->pauseButton()->toolTip(), "Resume live refresh");
    // Ten seconds would bring ten ticks if the timer were still running.
    advanceSettling(clock, 10s);
    EXPECT_EQ(uptime(), "uptime 2s");
    EXPECT_EQ(snapshots, 2);
    EXPECT_EQ(coachValue(), "800 MB · 1%");

    // Resuming refreshes at once, without waiting for a tick: snapshot 3 and coach reading 2.
    // Draining the events lets the coach result arrive before the checks.
    screen->pauseButton()->activate();
    drainEvents();
    EXPECT_FALSE(screen->isPaused());
    EXPECT_EQ(chips(), QStringList{"focused"});
    EXPECT_EQ(screen->pauseButton()->toolTip(), "Pause live refresh");
    EXPECT_EQ(uptime(), "uptime 3s");
    EXPECT_EQ(coachValue(), "800 MB · 2%");
    EXPECT_TRUE(screen->isTimerRunning());
}

TEST_F(PerfScreenTest, TheCoachIsReadEveryFifthTickCountedAcrossPauses)
{
    open();
    ASSERT_EQ(coachReads, 1);
    // Ticks 1 to 3, none of them a multiple of five, so the reading taken on opening is still the
    // only one.
    advanceSettling(clock, 3s);
    EXPECT_EQ(coachReads, 1);
    screen->togglePaused();
    // Paused time adds no ticks: after these 30 s the count is still 3.
    advanceSettling(clock, 30s);
    screen->togglePaused(); // un-pausing reads at once
    drainEvents();
    EXPECT_EQ(coachReads, 2);
    EXPECT_EQ(screen->tickCount(), 3);
    // The reading taken on resuming does not restart the cycle. The tick count carries on from 3,
    // so the next regular reading falls on tick 5, two seconds later, and the one after it on tick
    // 10.
    advanceSettling(clock, 1s);
    EXPECT_EQ(coachReads, 2) << "tick 4";
    advanceSettling(clock, 1s);
    EXPECT_EQ(coachReads, 3) << "tick 5";
    advanceSettling(clock, 4s);
    EXPECT_EQ(coachReads, 3) << "tick 9";
    advanceSettling(clock, 1s);
    EXPECT_EQ(coachReads, 4) << "tick 10";
}

TEST_F(PerfScreenTest, ASecondNoticeReplacesTheFirstForAFullTwoSeconds)
{
    open();
    screen->togglePaused(); // keeps the refresh out of the way
    screen->copyReport();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), screen->snapshot()->toText());
    EXPECT_EQ(screen->notice(), "Performance report copied to the clipboard.");
    EXPECT_FALSE(screen->noticeIsError());
    advanceSettling(clock, 1500ms);
    // The second copy must restart the two seconds. If the first timer were left running, it would
    // clear the notice 500 ms from here, well before the 1999 ms checked below.
    screen->copyReport();
    advanceSettling(clock, 1999ms);
    EXPECT_EQ(screen->notice(), "Performance report copied to the clipboard.");
    advanceSettling(clock, 1ms);
    EXPECT_EQ(screen->notice(), std::nullopt);
}

TEST_F(PerfScreenTest, WithoutASnapshotTheScreenSaysSoAndCannotCopy)
{
    // The snapshot function throws from the very first call, so the screen opens with nothing to
    // show and must survive the exception.
    failSnapshots = true;
    open();
    EXPECT_FALSE(screen->snapshot().has_value());
    EXPECT_FALSE(screen->emptyState()->isHidden());
    EXPECT_EQ(screen->emptyState()->title()->text(), "No performance data");
    EXPECT_FALSE(screen->copyButton()->isEnabled());

    failSnapshots = false;
    // The timer keeps running after a failure, so the next tick recovers without any action by the
    // user.
    advanceSettling(clock, 1s);
    ASSERT_TRUE(screen->snapshot().has_value());
    EXPECT_TRUE(screen->emptyState()->isHidden());
    EXPECT_TRUE(screen->copyButton()->isEnabled());
    failSnapshots = true;
    advanceSettling(clock, 1s);
    EXPECT_EQ(screen->snapshot()->uptimeMs, 1000) << "a failed snapshot keeps the previous one";
}

TEST_F(PerfScreenTest, ResetClearsTheMarksWithoutReReadingTheCoach)
{
    TempDir dir;
    PerfMonitor monitor(perfScreenMonitorOptions(clock, dir.path()));
    // One mark makes the table visible, so that its disappearance can be attributed to the reset.
    monitor.mark(QStringLiteral("main"));
    open(&monitor);
    // Paused so that no tick can read the coach on its own and disturb the comparison of the
    // counts. The reset must still update the list in this state.
    screen->togglePaused();
    ASSERT_TRUE(screen->marksList()->showsTable());
    const int reads = coachReads;

    screen->resetButton()->activate();
    CustomDialog *dialog = openDialog(QStringLiteral("perf-monitor.reset-dialog"));
    ASSERT_NE(dialog, nullptr);
    // The reset button merely opens the dialog; the marks go once this button confirms.
    button(QStringLiteral("perf-monitor.reset-dialog.confirm"))->activate();
    drainEvents();
    EXPECT_FALSE(screen->marksList()->showsTable());
    EXPECT_EQ(screen->marksList()->empty()->text()->text(), "No startup marks recorded");
    EXPECT_EQ(coachReads, reads);
}

TEST_F(PerfScreenTest, AnExportShowsItsPathAndCopiesIt)
{
    TempDir dir;
    PerfMonitor monitor(perfScreenMonitorOptions(clock, dir.path()));
    open(&monitor);
    screen->exportButton()->activate();
    // The export is still running when activate() returns, which is what makes the disabled button
    // and the ignored second request observable.
    EXPECT_TRUE(screen->isExporting());
    EXPECT_FALSE(screen->exportButton()->isEnabled());
    screen->exportJson(); // ignored while one runs
    // The export does not follow the test clock, so this waits for the dialog instead of advancing
    // time.
    ASSERT_TRUE(waitUntil([&] { return openDialog(QStringLiteral("perf-monitor.export-dialog")) != nullptr; }));
    EXPECT_FALSE(screen->isExporting());
    EXPECT_TRUE(screen->exportButton()->isEnabled());
    const QStringList written = QDir(dir.path()).entryList({"perf_report_*.json"}, QDir::Files);
    // Exactly one file shows that the second request did not start an export of its own.
    ASSERT_EQ(written.size(), 1);

    // Copying the path also closes the dialog and reports itself through the notice.
    button(QStringLiteral("perf-monitor.export-dialog.copy-path"))->activate();
    drainEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), dir.filePath(written.first()));
    EXPECT_EQ(openDialog(QStringLiteral("perf-monitor.export-dialog")), nullptr);
    EXPECT_EQ(screen->notice(), "Path copied to the clipboard.");
}

TEST_F(PerfScreenTest, AFailedExportShowsTheRedNoticeAndEnablesExportAgain)
{
    PerfMonitor monitor(perfScreenMonitorOptions(clock, QString())); // nowhere to write
    open(&monitor);
    screen->exportJson();
    // Waits for the end of the export rather than for a dialog, since a failure opens none.
    ASSERT_TRUE(waitUntil([&] { return !screen->isExporting(); }));
    EXPECT_EQ(screen->notice(), "The report could not be exported. Try again.");
    EXPECT_TRUE(screen->noticeIsError());
    EXPECT_TRUE(screen->exportButton()->isEnabled());
    EXPECT_EQ(openDialog(QStringLiteral("perf-monitor.export-dialog")), nullptr);
}

TEST_F(PerfScreenTest, LeavingDuringAnExportShowsNeitherDialogNorNotice)
{
    TempDir dir;
    PerfMonitor monitor(perfScreenMonitorOptions(clock, dir.path()));
    open(&monitor);
    screen->exportJson();
    // Deleted while the export is still running. The work goes on without the screen, and its
    // completion must not touch the deleted object.
    delete screen.data();
    // The file proves that the export got to its end; draining the events afterwards gives a late
    // completion the chance to open a dialog, so the check below means something.
    ASSERT_TRUE(waitUntil([&] { return !QDir(dir.path()).entryList({"perf_report_*.json"}, QDir::Files).isEmpty(); }));
    drainEvents();
    EXPECT_TRUE(window.findChildren<CustomDialog *>().isEmpty());
}

TEST_F(PerfScreenTest, TheBackButtonGoesBackThroughTheHistory)
{
    AppRouter::Config config;
    config.routes = RouterConfig::routes();
    config.initialLocation = QStringLiteral("/settings");
    AppRouter router(config);
    NavigationHistory history;
    // Attached before the navigation, so that the move from the settings is recorded and there is
    // somewhere to go back to.
    history.attach(&router);
    router.go(QStringLiteral("/performance-monitor"));
    drainEvents();
    ASSERT_EQ(router.location(), "/performance-monitor");

    open(nullptr, &history);
    EXPECT_EQ(screen->backButton()->toolTip(), "Back");
    EXPECT_EQ(screen->copyButton()->toolTip(), "Copy report");
    EXPECT_EQ(screen->exportButton()->toolTip(), "Export JSON");
    EXPECT_EQ(screen->resetButton()->toolTip(), "Reset");
    screen->backButton()->activate();
    drainEvents();
    EXPECT_EQ(router.location(), "/settings");
}
