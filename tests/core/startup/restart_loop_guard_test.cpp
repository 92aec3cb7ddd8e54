#include "core/services/app_update/restart_loop_guard.h"

#include "core/services/file_key_value_box.h"
#include "in_memory_key_value_box.h"
#include "manual_clock.h"
#include "temp_dir.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace kestrevan {
namespace {

class RestartLoopGuardTest : public ::testing::Test {
protected:
    RestartLoopGuardTest()
    {
        bool ready = false;
        guard.initialize(box, [&ready](const std::exception_ptr &) { ready = true; });
        EXPECT_TRUE(test::waitUntil([&ready] { return ready; }));
    }

    // One launch that crashes before it becomes stable.
    void crashingLaunch(std::chrono::milliseconds after)
    {
        clock.advance(after);
        guard.recordLaunch();
    }

    test::ManualClock clock;
    test::ScopedClockOverride clockOverride{clock};
    test::InMemoryKeyValueBox box{QStringLiteral("update_guard")};
    QStringList warnings;
    RestartLoopGuard guard{[this](const QString &message) { warnings.append(message); }};
};

TEST_F(RestartLoopGuardTest, ThreeLaunchesTwoUncleanWithinAMinuteAreALoop)
{
    crashingLaunch(0ms); // the first launch is clean: nothing ran before it
    EXPECT_FALSE(guard.isLoopDetected());
    crashingLaunch(10s);
    EXPECT_FALSE(guard.isLoopDetected());
    crashingLaunch(10s);
    EXPECT_TRUE(guard.isLoopDetected());

    bool handled = false;
    guard.handleBadPatch([&handled](const std::exception_ptr &) { handled = true; });
    ASSERT_TRUE(test::waitUntil([&handled] { return handled; }));
    EXPECT_EQ(warnings, QStringList{"Restart loop detected — potentially bad Shorebird patch"});
    EXPECT_TRUE(guard.loopWarningAt().has_value());

    // A minute later the old launches no longer count.
    clock.advance(61s);
    EXPECT_FALSE(guard.isLoopDetected());
}

TEST_F(RestartLoopGuardTest, ALaunchThatBecameStableMakesTheNextOneClean)
{
    guard.recordLaunch();
    guard.scheduleBootStableMark();
    clock.advance(20s);
    EXPECT_TRUE(guard.isBootInProgress()); // no frame yet: the 8 s have not started
    guard.noteFirstFrame();
    clock.advance(7'999ms);
    EXPECT_TRUE(guard.isBootInProgress());
    clock.advance(1ms);
    EXPECT_FALSE(guard.isBootInProgress());

    crashingLaunch(1s);
    crashingLaunch(1s);
    // Three launches, only one unclean.
    EXPECT_FALSE(guard.isLoopDetected());
}

TEST_F(RestartLoopGuardTest, TheWarningClearsItselfAfterAMinute)
{
    guard.handleBadPatch({});
    ASSERT_TRUE(guard.loopWarningAt().has_value());
    guard.scheduleAutoClear();
    clock.advance(59'999ms);
    EXPECT_TRUE(guard.loopWarningAt().has_value());
    clock.advance(1ms);
    EXPECT_FALSE(guard.loopWarningAt().has_value());
}

TEST_F(RestartLoopGuardTest, BeforeInitializeNothingHappens)
{
    RestartLoopGuard fresh;
    fresh.recordLaunch();
    fresh.recordLaunch();
    fresh.recordLaunch();
    EXPECT_FALSE(fresh.isLoopDetected());
    EXPECT_FALSE(fresh.loopWarningAt().has_value());
}

// The store writes its boxes behind, after a delay; a launch record must not wait for it, since a
// crash in the first moments is what the guard counts.
TEST(RestartLoopGuardOnDisk, ALaunchIsWrittenWithoutWaitingForTheStoresDelay)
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
}

} // namespace
} // namespace kestrevan
