/*
 * Drives an application's quit sequence with hooks that write to a journal and a clock that moves
 * only when told to. Closing the window logs the event, stops the coach and the monitor side by
 * side, cleans the cache, then releases the hotkeys and flushes the store side by side, and at
 * last destroys the window and exits with 0. Each wait ends when its futures finish or when its
 * bound on the clock runs out. Detaching takes a shorter path that leaves the cache and the window
 * alone. After a promise is settled or the clock moved, drainEvents lets the sequence go on.
 */
#include "presentation/screens/root/app_quit_sequence.h"

#include "core/services/storage_service.h"
#include "fake_services.h"
#include "manual_clock.h"
#include "temp_dir.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <QPromise>

#include <memory>
#include <optional>

namespace kestrevan {
namespace {

using namespace std::chrono_literals;

// Each step is a promise the test settles (or never does); every call is written to the journal.
class AppQuitSequenceTest : public ::testing::Test {
protected:
    struct Step {
        std::optional<QPromise<void>> promise;
        // Starting again replaces the promise, and destroying an unfinished QPromise cancels its
        // future, so a step can be reused once the sequence that waited on it is gone.
        QFuture<void> start(QStringList &journal, const QString &name)
        {
            journal << name;
            promise.emplace();
            promise->start();
            return promise->future();
        }
        // Needs a start before it, since the optional is empty until then.
        void finish()
        {
            promise->finish();
        }
    };

    // Without an argument the flush hook stays an empty function, and the sequence then goes from
    // the hotkeys to the window with no store to wait for.
    std::unique_ptr<AppQuitSequence> make(std::function<QFuture<void>()> flushStore = {})
    {
        AppQuitSequence::Hooks hooks;
        hooks.flushStore = std::move(flushStore);
        hooks.clock = &clock;
        hooks.steps.stopCoach = [this] { return coach.start(journal, "coach stop"); };
        hooks.steps.unregisterHotkeys = [this] { return hotkeys.start(journal, "hotkeys"); };
        hooks.stopPerfMonitor = [this] { return perf.start(journal, "perf stop"); };
        hooks.logEvent = [this](const QString &event) { journal << "event " + event; };
        hooks.cleanCache = [this] { journal << "clean cache"; };
        hooks.destroyWindow = [this] { journal << "destroy"; };
        hooks.exitApplication = [this](int code) { exitCodes << code; };
        return std::make_unique<AppQuitSequence>(std::move(hooks));
    }

    test::ManualClock clock;
    QStringList journal;
    QList<int> exitCodes;
    Step coach, hotkeys, perf;
};

TEST_F(AppQuitSequenceTest, CloseRunsEveryStepInOrderOnceAndExitsZero)
{
    auto quit = make();
    quit->onWindowClose();
    quit->onWindowClose(); // a second close event while the sequence runs
    // Nothing has been drained yet, so the event and both stops must start inside onWindowClose
    // itself.
    EXPECT_EQ(journal, QStringList({"event app_quit", "coach stop", "perf stop"}))
        << "the coach stop starts before the monitor stop";

    perf.finish();
    test::drainEvents();
    EXPECT_EQ(journal.size(), 3) << "the sequence waits for the coach too";
    coach.finish();
    test::drainEvents();
    // The first three entries were checked above, so mid(3) shows only what this phase added. The
    // hotkeys are released only after both stops have ended and the cache is clean.
    EXPECT_EQ(journal.mid(3), QStringList({"clean cache", "hotkeys"}));
    EXPECT_TRUE(exitCodes.isEmpty());
    hotkeys.finish();
    test::drainEvents();
    EXPECT_EQ(journal.mid(5), QStringList({"destroy"}));
    EXPECT_EQ(exitCodes, QList<int>{0});

    quit->onDetached(); // the window's end: logged once per process, nothing stopped twice
    quit->onWindowClose();
    test::drainEvents();
    EXPECT_EQ(journal.count("event app_quit"), 1);
    EXPECT_EQ(journal.count("coach stop"), 1);
}

TEST_F(AppQuitSequenceTest, EachStepThatNeverEndsIsCutAtItsBound)
{
    struct Case {
        const char *name;
        std::chrono::milliseconds coachEnds; // 0: never
        // Counted from the close, not from the coach's end.
        std::chrono::milliseconds expectedDestroyAt;
    };
    // Coach 8 s, monitor 2 s (runs alongside), hotkeys 2 s: nothing ends → 10 s.
    const Case cases[] = {
        {"nothing ever ends", 0ms, 10000ms},
        {"coach ends at 1 s, monitor still cut at 2 s", 1000ms, 4000ms},
    };
    // In the second case the coach ends at 1000 ms, but the monitor's bound runs from the close,
    // so the first phase lasts until 2000 ms. The hotkeys then use up their own 2000 ms, which
    // gives 4000 ms.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        exitCodes.clear();
        auto quit = make();
        // The clock runs on from one case to the next, so times are taken relative to this point.
        // In the second case 1000 ms are already used when the long advance comes, which leaves
        // 4000 - 1 - 1000 = 2999 ms.
        const auto start = clock.now();
        quit->onWindowClose();
        if (c.coachEnds > 0ms) {
            clock.advance(c.coachEnds);
            coach.finish();
            test::drainEvents();
        }
        // One millisecond before the expected end: not destroyed yet.
        clock.advance(c.expectedDestroyAt - 1ms - std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start));
        test::drainEvents();
        EXPECT_TRUE(exitCodes.isEmpty()) << "ended early";
        clock.advance(1ms);
        test::drainEvents();
        EXPECT_EQ(exitCodes, QList<int>{0});
        EXPECT_EQ(journal.last(), "destroy");
        EXPECT_TRUE(journal.contains("clean cache")) << "a timed-out coach stop still cleans the cache";
    }
}

TEST_F(AppQuitSequenceTest, FailuresAreLoggedAndTheSequenceGoesOn)
{
    AppQuitSequence::Hooks hooks;
    hooks.clock = &clock;
    // The hooks fail in different ways: this one throws before it returns a future, while the
    // monitor returns a future that holds the exception. Both have to count as an ended step.
    hooks.steps.stopCoach = []() -> QFuture<void> { throw std::runtime_error("coach gone"); };
    hooks.stopPerfMonitor = [] {
        return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error("flush failed")));
    };
    hooks.logEvent = [](const QString &) { throw std::runtime_error("no analytics"); };
    hooks.cleanCache = [this] {
        journal << "clean cache";
        throw std::runtime_error("disk full");
    };
    hooks.destroyWindow = [this] { journal << "destroy"; };
    hooks.exitApplication = [this](int code) { exitCodes << code; };
    AppQuitSequence quit(std::move(hooks));
    // The clock is not advanced, so the sequence must go on because of the failures themselves and
    // not because a bound ran out.
    quit.onWindowClose();
    test::drainEvents();
    EXPECT_EQ(journal, QStringList({"clean cache", "destroy"}));
    EXPECT_EQ(exitCodes, QList<int>{0});
    // The flag is set although the log hook threw, so a failed event still counts as the one
    // attempt.
    EXPECT_TRUE(quit.isQuitLogged());
}

TEST_F(AppQuitSequenceTest, DetachStopsCoachAndMonitorButKeepsCacheAndWindow)
{
    auto quit = make();
    quit->onDetached();
    // Here the hotkeys come first, and all of it starts within the call, with no step waiting for
    // the one before.
    EXPECT_EQ(journal, QStringList({"event app_quit", "hotkeys", "coach stop", "perf stop"}));
    // Moving past the longest stop shows that the end of the waits does not lead on to the cache
    // or the window.
    clock.advance(AppQuitSequence::kCoachStopBound);
    test::drainEvents();
    EXPECT_FALSE(journal.contains("clean cache"));
    EXPECT_FALSE(journal.contains("destroy"));
    EXPECT_TRUE(exitCodes.isEmpty());
    quit->onDetached();
    EXPECT_EQ(journal.count("coach stop"), 1);
}

TEST_F(AppQuitSequenceTest, TheStoreIsFlushedAfterTheCacheCleanUpAlongsideTheHotkeysWithinItsBound)
{
    struct Case {
        const char *name;
        bool flushEnds;
    };
    for (const Case c : {Case{"the flush ends", true}, Case{"the flush never ends", false}}) {
        SCOPED_TRACE(c.name);
        journal.clear();
        exitCodes.clear();
        Step flush;
        // The lambda refers to the local flush, which is declared before quit and so outlives the
        // sequence that may still hold its future.
        auto quit = make([&] { return flush.start(journal, "store flush"); });
        quit->onWindowClose();
        perf.finish();
        coach.finish();
        test::drainEvents();
        EXPECT_EQ(journal.mid(3), QStringList({"clean cache", "hotkeys", "store flush"}));
        const auto flushStarted = clock.now();
        // With the hotkeys finished, the store is the only thing left that can hold up the exit.
        hotkeys.finish();
        test::drainEvents();
        EXPECT_TRUE(exitCodes.isEmpty()) << "the sequence waits for the store";
        if (c.flushEnds) {
            flush.finish();
            test::drainEvents();
            EXPECT_EQ(exitCodes, QList<int>{0});
            continue;
        }
        // The clock has not moved since the flush started, so this stops 1 ms short of the bound,
        // and the next millisecond reaches it exactly.
        clock.advance(AppQuitSequence::kStoreFlushBound - 1ms);
        test::drainEvents();
        EXPECT_TRUE(exitCodes.isEmpty());
        clock.advance(1ms);
        test::drainEvents();
        EXPECT_EQ(exitCodes, QList<int>{0});
        EXPECT_EQ(clock.now() - flushStarted, AppQuitSequence::kStoreFlushBound);
    }
}

TEST_F(AppQuitSequenceTest, TheCacheCleanUpIsOnDiskWhenTheApplicationExits)
{
    // Uses the real storage on a temporary directory. The clock is not advanced in this test, so
    // the file cannot owe its content to a delay running out.
    test::TempDir dir;
    test::RecordingErrorSink errors;
    StorageService storage(errors, StorageService::Options{dir.path(), {}, {}, &clock});
    storage.initialize();
    storage.setAnalyticsDistinctId("distinct-1");
    storage.cacheString("pga_details_765_1", "{}");

    AppQuitSequence::Hooks hooks;
    hooks.clock = &clock;
    hooks.cleanCache = [&] { storage.clearCacheOnQuit(); };
    hooks.flushStore = [&] { return storage.flush(); };
    // The file is read inside the exit hook, so the journal holds what was on disk at that moment
    // and not what a later write added.
    hooks.exitApplication = [&](int code) {
        exitCodes << code;
        journal << QString::fromUtf8(dir.read("cache_box.box.json"));
    };
    AppQuitSequence quit(std::move(hooks));
    quit.onWindowClose();
    ASSERT_TRUE(test::waitUntil([&] { return !exitCodes.isEmpty(); }));
    // The cached details are gone, while the distinct id survives the clean-up.
    EXPECT_EQ(journal, QStringList{R"({"posthog_distinct_id":"distinct-1"})"});
    EXPECT_TRUE(errors.errors.isEmpty());
}

TEST(AppQuitSequenceBootStable, CloseMarksTheStartStableBeforeItWaitsOnAnything)
{
    test::ManualClock clock;
    QStringList journal;
    AppQuitSequence::Hooks hooks;
    hooks.clock = &clock;
    hooks.steps.markBootStable = [&journal] { journal << "boot stable"; };
    hooks.steps.stopCoach = [&journal] {
        journal << "coach stop";
        // The stop is already finished when it returns, so the sequence can reach its exit without
        // the clock being moved.
        return QtFuture::makeReadyFuture();
    };
    hooks.exitApplication = [&journal](int code) { journal << QStringLiteral("exit %1").arg(code); };
    AppQuitSequence quit(std::move(hooks));
    quit.onWindowClose();
    test::drainEvents();
    // Guards the comparison of the first two entries; what follows them is left open, except that
    // the exit must come last.
    ASSERT_GE(journal.size(), 2);
    EXPECT_EQ(journal.mid(0, 2), QStringList({"boot stable", "coach stop"}));
    EXPECT_EQ(journal.last(), "exit 0");
    EXPECT_EQ(journal.count("boot stable"), 1);
}

} // namespace
} // namespace kestrevan
