#include "core/services/app_update/restart_loop_guard.h"

#include "core/services/file_key_value_box.h"
#include "in_memory_key_value_box.h"
#include "manual_clock.h"
#include "temp_dir.h"
#include "wait.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace kestrevan {
namespace {

// Each launch is a new process: a new guard over the same box, started as start-up starts it.
class RestartLoopGuardTest : public ::testing::Test {
protected:
    RestartLoopGuard &launch(std::chrono::milliseconds after = 0ms)
    {
        guard.reset(); // the last process is gone, its timers with it
        clock.advance(after);
        RestartLoopGuard::Dependencies deps;
        deps.report = [this](const RestartLoopReport &report) {
            if (reportFails)
                throw std::runtime_error("ingestion down");
            reports.append(report);
        };
        deps.currentPatch = [this] { return patch; };
        deps.log = [this](const QString &line) { lines.append(line); };
        guard = std::make_unique<RestartLoopGuard>(std::move(deps));
        bool ready = false;
        guard->initialize(box, [&ready](const std::exception_ptr &) { ready = true; });
        EXPECT_TRUE(test::waitUntil([&ready] { return ready; }));
        guard->recordLaunch();
        guard->scheduleAutoClear();
        guard->scheduleBootStableMark();
        return *guard;
    }
    // The first frame, then a crash `after` it (before the 8 s that make a start stable).
    void crashAfterFirstFrame(std::chrono::milliseconds after)
    {
        guard->noteFirstFrame();
        clock.advance(after);
    }
    void handleBadPatch()
    {
        bool handled = false;
        guard->handleBadPatch([&handled](const std::exception_ptr &) { handled = true; });
        ASSERT_TRUE(test::waitUntil([&handled] { return handled; }));
    }
    QJsonArray list(const char *key) const
    {
        return box.get(QString::fromLatin1(key)).value_or(QJsonArray()).toArray();
    }

    test::ManualClock clock{QDateTime(QDate(2026, 12, 18), QTime(6, 0), Qt::UTC)};
    test::ScopedClockOverride clockOverride{clock};
    test::InMemoryKeyValueBox box{QStringLiteral("update_guard")};
    std::unique_ptr<RestartLoopGuard> guard;
    std::optional<int> patch;
    bool reportFails = false;
    QList<RestartLoopReport> reports;
    QStringList lines;
};

TEST_F(RestartLoopGuardTest, TwoStartsThatDiedSoonAfterTheirFirstFrameMakeTheThirdLaunchALoop)
{
    launch();
    crashAfterFirstFrame(5s);
    EXPECT_FALSE(guard->isLoopDetected());
    launch(5s);
    crashAfterFirstFrame(7'999ms);
    EXPECT_FALSE(guard->isLoopDetected());
    launch(2s);
    EXPECT_EQ(guard->launchesInWindow(), 3);
    EXPECT_EQ(guard->uncleanBootsInWindow(), 2);
    EXPECT_TRUE(guard->isLoopDetected());

    // A minute after the second launch, only one unclean launch is left in the window.
    clock.advance(51s);
    EXPECT_EQ(guard->uncleanBootsInWindow(), 1);
    EXPECT_FALSE(guard->isLoopDetected());
}

TEST_F(RestartLoopGuardTest, StartsThatBecameStableOrQuitOnPurposeAreClean)
{
    launch();
    crashAfterFirstFrame(8s); // the 8 s passed: stable
    launch(1s);
    crashAfterFirstFrame(3s);
    guard->markBootStable(); // the user quit 3 s after the first frame
    launch(1s);
    EXPECT_EQ(guard->launchesInWindow(), 3);
    EXPECT_EQ(guard->uncleanBootsInWindow(), 0);
    EXPECT_FALSE(guard->isLoopDetected());
    EXPECT_TRUE(guard->isBootInProgress());

    // No frame: the 8 s never start.
    clock.advance(20s);
    EXPECT_TRUE(guard->isBootInProgress());
}

TEST_F(RestartLoopGuardTest, EachListKeepsTheLastTenLaunches)
{
    const qint64 first = clock.wallNow().toMSecsSinceEpoch();
    for (int i = 0; i < 11; ++i)
        launch(1s); // each one unclean but the first
    const QJsonArray launches = list(RestartLoopGuard::kLaunchesKey);
    ASSERT_EQ(launches.size(), 10);
    EXPECT_EQ(launches.first().toInteger(), first + 2000) << "the oldest launch was dropped";
    EXPECT_EQ(launches.last().toInteger(), first + 11000);
    EXPECT_EQ(list(RestartLoopGuard::kUncleanLaunchesKey).size(), 10);
}

TEST_F(RestartLoopGuardTest, ALoopIsRecordedLoggedAndReportedWithItsPatch)
{
    struct Case {
        std::optional<int> patch;
        const char *line;
        const char *tag;
    };
    const Case cases[] = {
        {std::nullopt,
         "[RestartLoopGuard] Loop detected — patch=null. Running bundled code until app stabilises.", "baseline"},
        {7, "[RestartLoopGuard] Loop detected — patch=7. Running bundled code until app stabilises.", "7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        reports.clear();
        lines.clear();
        patch = c.patch;
        launch(1s);
        crashAfterFirstFrame(1s);
        launch(1s);
        crashAfterFirstFrame(1s);
        launch(1s);
        ASSERT_TRUE(guard->isLoopDetected());
        handleBadPatch();

        EXPECT_EQ(lines, QStringList{c.line});
        ASSERT_EQ(reports.size(), 1);
        const RestartLoopReport &report = reports.first();
        EXPECT_EQ(report.message, "Restart loop detected — potentially bad Shorebird patch");
        EXPECT_EQ(report.level, "warning");
        EXPECT_EQ(report.tags, (QMap<QString, QString>{{"shorebird_patch_number", c.tag}}));
        EXPECT_EQ(report.contextName, "restart_loop");
        const QString detectedAt = box.get(QString::fromLatin1(RestartLoopGuard::kLoopDetectedAtKey))->toString();
        EXPECT_EQ(QDateTime::fromString(detectedAt, Qt::ISODateWithMs), clock.wallNow()) << detectedAt.toStdString();
        EXPECT_FALSE(detectedAt.endsWith('Z')) << "local time, without an offset";
        const QJsonObject expected{
            {"patch_number", c.patch ? QJsonValue(*c.patch) : QJsonValue(QJsonValue::Null)},
            {"detected_at", detectedAt},
            {"threshold", 3},
            {"window_seconds", 60},
            {"launches_in_window", guard->launchesInWindow()},
            {"unclean_boots_in_window", guard->uncleanBootsInWindow()},
        };
        EXPECT_EQ(report.context, expected);
        guard->clearLoopWarning();
    }

    // A report that cannot go out is logged; the start goes on.
    reportFails = true;
    lines.clear();
    handleBadPatch();
    EXPECT_EQ(lines.last(), "[RestartLoopGuard] Sentry report failed: ingestion down");
}

TEST_F(RestartLoopGuardTest, TheWarningShowsForAMinuteAndTheAutoClearStartsCountingAfresh)
{
    launch();
    crashAfterFirstFrame(1s);
    launch(1s);
    crashAfterFirstFrame(1s);
    launch(1s);
    handleBadPatch();
    EXPECT_TRUE(guard->hasPendingLoopWarning());
    clock.advance(59'999ms);
    EXPECT_TRUE(guard->hasPendingLoopWarning()) << "59 whole seconds old";
    EXPECT_FALSE(list(RestartLoopGuard::kLaunchesKey).isEmpty());
    clock.advance(1ms);
    // The auto-clear armed at this launch fires now, and the warning turned 60 s old with it.
    EXPECT_FALSE(guard->hasPendingLoopWarning());
    EXPECT_FALSE(box.get(QString::fromLatin1(RestartLoopGuard::kLoopDetectedAtKey)).has_value());
    EXPECT_TRUE(list(RestartLoopGuard::kLaunchesKey).isEmpty());
    EXPECT_TRUE(list(RestartLoopGuard::kUncleanLaunchesKey).isEmpty());
    EXPECT_EQ(lines.last(), "[RestartLoopGuard] Auto-cleared loop warning after 60s.");
}

TEST_F(RestartLoopGuardTest, AWarningSecondsOlderThanTheAutoClearIsStillCleared)
{
    launch();
    handleBadPatch(); // recorded, then the timer armed a second later
    clock.advance(1s);
    guard->scheduleAutoClear();
    clock.advance(60s);
    EXPECT_FALSE(box.get(QString::fromLatin1(RestartLoopGuard::kLoopDetectedAtKey)).has_value());
    EXPECT_TRUE(list(RestartLoopGuard::kLaunchesKey).isEmpty());
}

TEST(RestartLoopGuardUninitialized, NothingHappensBeforeInitialize)
{
    RestartLoopGuard fresh;
    fresh.recordLaunch();
    fresh.recordLaunch();
    fresh.recordLaunch();
    fresh.markBootStable();
    EXPECT_FALSE(fresh.isLoopDetected());
    EXPECT_EQ(fresh.launchesInWindow(), 0);
    EXPECT_FALSE(fresh.hasPendingLoopWarning());
}

// The store writes its boxes behind, after a delay; a launch record or a stable mark must not
// wait for it: a crash in the first moments, or the exit right after the mark, would lose it.
TEST(RestartLoopGuardOnDisk, LaunchesAndStableMarksAreWrittenWithoutWaitingForTheStoresDelay)
{
    test::TempDir dir;
    test::ManualClock clock; // never moved: the store's delay never ends
    FileKeyValueBox::WriteOptions writes;
    writes.writes = FileKeyValueBox::Writes::Deferred;
    writes.clock = &clock;
    auto box = FileKeyValueBox::open(dir.path(), QStringLiteral("update_guard"), writes);
    RestartLoopGuard guard;
    bool ready = false;
    guard.initialize(*box, [&ready](const std::exception_ptr &) { ready = true; });
    ASSERT_TRUE(test::waitUntil([&ready] { return ready; }));

    guard.recordLaunch();
    EXPECT_TRUE(test::waitUntil([&] { return dir.read("update_guard.box.json").contains("\"boot_in_progress\":true"); }));
    guard.markBootStable();
    EXPECT_TRUE(test::waitUntil([&] { return dir.read("update_guard.box.json").contains("\"boot_in_progress\":false"); }));
}

} // namespace
} // namespace kestrevan
