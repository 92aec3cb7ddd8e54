/*
 * Checks how HibernationService puts the window to sleep when a match starts and brings it back
 * afterwards. The fixture joins the service to a toolkit, a window, a lifecycle, a perf recorder
 * and a clock that the tests control, so time passes only when a test calls run(). Hibernating
 * purges caches, pumps a frame, minimises, lowers the renderer cache and, 500 ms later, may force
 * the lifecycle to Hidden. Waking raises the cache, restores the window and settles a forced
 * lifecycle. The tests compare recorded calls, their order, the state and the clock times at which
 * it changes.
 */
#include "core/services/hibernation_service.h"

#include "core/utils/app_lifecycle.h"
#include "core/utils/window_foreground_channel.h"
#include "fake_services.h"
#include "fake_window_manager.h"
#include "manual_clock.h"
#include "wait.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

using L = LifecycleState;
using H = HibernationState;

// The toolkit as the service sees it: frames on or off, a pumped frame that ends on the next
// turn, a renderer that answers as told.
class FakeToolkit final : public HibernationToolkit {
public:
    // How the next cache request ends. Never drops the callback, so the service can go on only
    // through its own timeout.
    enum class Cache { Applied, NotSupported, Failed, Never };

    bool framesEnabled() const override { return frames; }
    void pumpFrame(std::function<void()> done) override
    {
        log << QStringLiteral("pump");
        // Throws before `done` is queued, so a failed pump reports itself by the exception alone
        // and the callback never comes.
        if (pumpFails)
            throw std::runtime_error("no frame");
        // Queued on the application object rather than called here, so the frame ends only when
        // the event loop turns and the service can't rely on a synchronous answer.
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(done), Qt::QueuedConnection);
    }
    std::optional<QSizeF> firstViewPhysicalSize() const override { return physicalSize; }
    void setRendererCacheBytes(qint64 bytes, std::function<void(RendererCacheAnswer, QString)> done) override
    {
        cacheRequests << bytes;
        // Runs before the answer, so a test can look at the state of things at the moment the
        // request is made.
        if (onCacheRequest)
            onCacheRequest();
        switch (cache) {
        case Cache::Applied:
            done(RendererCacheAnswer::Applied, {});
            break;
        case Cache::NotSupported:
            done(RendererCacheAnswer::NotSupported, QStringLiteral("no cache here"));
            break;
        case Cache::Failed:
            done(RendererCacheAnswer::Failed, QStringLiteral("refused"));
            break;
        case Cache::Never:
            break;
        }
    }

    bool frames = true;
    bool pumpFails = false;
    Cache cache = Cache::Applied;
    // Must stay in step with kDefaultCache below, which is worked out from this size.
    std::optional<QSizeF> physicalSize = QSizeF(2880, 1800);
    QList<qint64> cacheRequests;
    std::function<void()> onCacheRequest;
    QStringList log; // shared with the purge tasks and the window calls, for their order
};

constexpr qint64 k8MiB = HibernationService::kHibernatingRendererCacheBytes;
// What a wake is expected to request while the toolkit reports its initial physicalSize.
constexpr qint64 kDefaultCache = 248'832'000; // 2880 × 1800 × 48

class HibernationTest : public ::testing::Test {
protected:
    HibernationTest()
    {
        // Starts from Resumed, so a later Hidden must come from the service or from the test
        // itself.
        appLifecycle.setState(L::Resumed);
        service.attachShell({&wm, &toolkit});
        // Writes to the same log as the frame pump and the minimise, which lets one list
        // comparison prove the order across three collaborators.
        service.registerPurgeTask(QStringLiteral("imageCache"), [this] {
            toolkit.log << QStringLiteral("purge imageCache");
            return QtFuture::makeReadyFuture();
        });
        wm.onMinimize = [this] { toolkit.log << QStringLiteral("minimize"); };
    }

    // Runs every queued step, then moves the clock by `d`, stopping at each timer so the steps
    // it starts run before the next one is due.
    void run(std::chrono::milliseconds d = 0ms)
    {
        test::advanceSettling(clock, d);
    }

    // Hibernates and lets the forced-hidden check run: the service is idle again.
    void hibernateFully()
    {
        // Checks and then clears the records, so a test that calls this sees only what follows.
        // The toolkit log and a test's own signal spies are not cleared. A failed ASSERT here
        // leaves only this helper, and the calling test carries on.
        service.hibernate(QStringLiteral("match started"));
        run(HibernationService::kForcedHiddenCheckDelay);
        ASSERT_EQ(service.state(), H::Hibernating);
        ASSERT_FALSE(service.isBusy());
        wm.calls.clear();
        toolkit.cacheRequests.clear();
        perf.operations.clear();
    }

    QList<test::RecordingPerfRecorder::Operation> ops(const QString &name) const { return perf.named(name); }
    std::optional<L> lifecycle() const { return appLifecycle.state(); }

    test::ManualClock clock;
    // Declared right after the clock and before the objects under test, so the override is in
    // place when they are built and is lifted only after they are gone.
    test::ScopedClockOverride useClock{clock};
    test::FakeWindowManager wm;
    FakeToolkit toolkit;
    test::RecordingPerfRecorder perf;
    // Read through a lambda at the time of the request, so a test can flip the setting after the
    // service is built.
    bool autoHide = true;
    AppLifecycle appLifecycle;
    WindowForegroundChannel foreground;
    // Declared last because it refers to the members above: it is built after them and destroyed
    // before them.
    HibernationService service{{appLifecycle, [this] { return autoHide; }, &perf, &clock, &foreground}};
};

} // namespace

TEST_F(HibernationTest, HibernatePurgesPumpsAFrameMinimisesThenForcesHiddenAfterHalfASecond)
{
    // Throws straight away instead of returning a failed future, and sits between two good tasks,
    // so "purge last" in the log proves that the loop went on past it.
    service.registerPurgeTask(QStringLiteral("failing"), []() -> QFuture<void> { throw std::runtime_error("boom"); });
    service.registerPurgeTask(QStringLiteral("last"), [this] {
        toolkit.log << QStringLiteral("purge last");
        return QtFuture::makeReadyFuture();
    });
    QSignalSpy states(&service, &HibernationService::stateChanged);

    // The future covers the whole sequence including the forced-hidden check, so it outlasts the
    // change to Hibernating by 500 ms.
    QFuture<void> done = service.hibernate(QStringLiteral("match started"));
    EXPECT_TRUE(service.isBusy());
    // With no clock time added, everything up to the minimise and the cache request must finish on
    // queued steps alone.
    run();
    // Tasks in order, a failing one skipped; the frame before the minimise.
    EXPECT_EQ(toolkit.log, (QStringList{"purge imageCache", "purge last", "pump", "minimize"}));
    EXPECT_EQ(service.state(), H::Hibernating);
    ASSERT_EQ(states.count(), 1);
    EXPECT_EQ(states[0][0].value<H>(), H::Hibernating);
    EXPECT_EQ(toolkit.cacheRequests, QList<qint64>{k8MiB});
    // The perf operation ends with the cache request and does not include the wait for the
    // forced-hidden check.
    ASSERT_EQ(ops("hibernate").size(), 1);
    EXPECT_FALSE(ops("hibernate")[0].failed);

    // Still busy through the check, which finds frames running on a minimised window.
    run(499ms);
    EXPECT_TRUE(service.isBusy());
    EXPECT_FALSE(done.isFinished());
    EXPECT_EQ(lifecycle(), L::Resumed);
    // 499 ms + 1 ms is exactly kForcedHiddenCheckDelay, so this pins both sides of the deadline.
    run(1ms);
    EXPECT_FALSE(service.isBusy());
    EXPECT_TRUE(done.isFinished());
    EXPECT_EQ(lifecycle(), L::Hidden);
    EXPECT_TRUE(service.isForcedHidden());
}

TEST_F(HibernationTest, TheForcedHiddenCheckLeavesTheLifecycleAloneWhenSomethingElseHidIt)
{
    // One situation as the check finds it 500 ms after the minimise. `forced` is true only if
    // frames still run, the lifecycle is not yet hidden and the window can be confirmed as
    // minimised.
    struct Case {
        const char *name;
        bool framesAfterMinimise;
        std::optional<L> lifecycleAtCheck;
        bool checkFails;
        bool forced;
    };
    const Case cases[] = {
        {"frames still run", true, L::Resumed, false, true},
        {"the engine stopped the frames", false, L::Resumed, false, false},
        {"already hidden", true, L::Hidden, false, false},
        {"the minimised query fails", true, L::Resumed, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        appLifecycle.setState(L::Resumed);
        toolkit.frames = true;
        wm.failing.clear();
        // Replaces the fixture's logging callback. It runs inside the minimise, so the situation
        // is set up after the sequence has begun but before the check looks at it.
        wm.onMinimize = [&] {
            toolkit.frames = c.framesAfterMinimise;
            if (c.lifecycleAtCheck)
                appLifecycle.setState(*c.lifecycleAtCheck);
            if (c.checkFails)
                wm.failing << QStringLiteral("isMinimized");
        };
        service.hibernate(QStringLiteral("match started"));
        run(HibernationService::kForcedHiddenCheckDelay);
        EXPECT_EQ(service.state(), H::Hibernating);
        // A failed minimised query forces nothing, yet the state stays Hibernating: not knowing is
        // not taken as the user having restored the window.
        EXPECT_EQ(service.isForcedHidden(), c.forced);
        // When nothing was forced, the lifecycle must be exactly what the row left there, for
        // example still Resumed once the engine has stopped the frames.
        EXPECT_EQ(lifecycle(), c.forced ? L::Hidden : c.lifecycleAtCheck);
        EXPECT_FALSE(service.isBusy());
        // Cleared before the wake, which asks the window again and would otherwise record a
        // failure of its own.
        wm.failing.clear();
        service.wake(QStringLiteral("match ended"));
        run(3s);
        ASSERT_EQ(service.state(), H::Awake);
    }
}

TEST_F(HibernationTest, WakeRestoresTheCacheAndWindowThenSettlesTheForcedLifecycle)
{
    // `took` is the exact clock time from the wake request to Awake. A settled window costs 400
    // ms, the pulse on top adds 120 ms, and two unanswered focus queries add 2000 ms together.
    struct Case {
        const char *name;
        test::FakeWindowManager::FocusAnswer answer;
        bool focused;
        QStringList calls;
        L settled;
        std::chrono::milliseconds took;
    };
    using F = test::FakeWindowManager::FocusAnswer;
    const Case cases[] = {
        {"focused", F::Now, true, {"restore", "show"}, L::Resumed, 400ms},
        {"not focused: pulse on top", F::Now, false,
         {"restore", "show", "alwaysOnTop(true)", "alwaysOnTop(false)"}, L::Inactive, 520ms},
        // Unknown focus gets no pulse; the settle step asks again and also times out.
        {"focus query times out", F::Never, true, {"restore", "show"}, L::Inactive, 2400ms},
        {"focus query fails", F::Error, true, {"restore", "show"}, L::Inactive, 400ms},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous row may have left the query unanswered or failing, so it is put back before
        // hibernating again.
        wm.focusAnswer = F::Now;
        hibernateFully();
        ASSERT_TRUE(service.isForcedHidden());
        wm.focusAnswer = c.answer;
        wm.window.focused = c.focused;

        QFuture<void> done = service.wake(QStringLiteral("match_ended webhook"), true);
        run();
        // Already requested at zero elapsed time, as are restore and show, so the cache is back up
        // before the focus steps begin.
        EXPECT_EQ(toolkit.cacheRequests, QList<qint64>{kDefaultCache});
        EXPECT_EQ(wm.calls.mid(0, 2), (QStringList{"restore", "show"}));
        // Stops 1 ms short, for example at 519 ms for the pulse row, to show that Awake is not
        // announced while a focus step is still running.
        run(c.took - 1ms);
        EXPECT_EQ(service.state(), H::Hibernating) << "awake only after the focus steps";
        run(1ms);
        EXPECT_EQ(wm.calls, c.calls);
        // The pulse sets the flag and takes it off again. Left on, the window would stay above the
        // others.
        EXPECT_FALSE(wm.window.alwaysOnTop);
        // Resumed needs a confirmed focus. A refused, unanswered or negative query settles on
        // Inactive.
        EXPECT_EQ(lifecycle(), c.settled);
        EXPECT_FALSE(service.isForcedHidden());
        EXPECT_EQ(service.state(), H::Awake);
        EXPECT_TRUE(done.isFinished());
        ASSERT_EQ(ops("wake").size(), 1);
        EXPECT_FALSE(ops("wake")[0].failed);
        // Rows that settled on Inactive would otherwise hand that lifecycle to the next one.
        appLifecycle.setState(L::Resumed);
        toolkit.cacheRequests.clear();
        perf.operations.clear();
    }
}

TEST_F(HibernationTest, AWakeDoesNotTouchALifecycleItDidNotForce)
{
    toolkit.frames = true;
    wm.onMinimize = [this] { toolkit.frames = false; }; // the engine hid the application itself
    hibernateFully();
    ASSERT_FALSE(service.isForcedHidden());
    // Set by the test after the check found no frames running, so the service has no forced state
    // to undo and must leave Hidden as it is.
    appLifecycle.setState(L::Hidden);
    service.wake(QStringLiteral("match ended"));
    run(1s);
    EXPECT_EQ(service.state(), H::Awake);
    EXPECT_EQ(lifecycle(), L::Hidden);
    // A wake that had forced the lifecycle would ask a second time in its settle step, so a count
    // of one shows that step was skipped.
    EXPECT_EQ(wm.focusQueries, 1) << "only the bring-forward check asks";
}

TEST_F(HibernationTest, RequestsWithNothingToDoChangeNothing)
{
    QSignalSpy states(&service, &HibernationService::stateChanged);

    // With the setting off, hibernate() answers with a finished future and leaves no pending
    // request that could fire once the setting comes back on.
    autoHide = false;
    EXPECT_TRUE(service.hibernate(QStringLiteral("match started")).isFinished());
    // The extra second catches work that would start late from a timer and not show up right after
    // the call.
    run(1s);
    EXPECT_EQ(service.state(), H::Awake);
    EXPECT_EQ(service.pendingRequest(), std::nullopt);
    EXPECT_TRUE(service.wake(QStringLiteral("match ended")).isFinished()); // awake already
    run(1s);
    EXPECT_TRUE(toolkit.log.isEmpty());
    EXPECT_TRUE(wm.calls.isEmpty());
    EXPECT_TRUE(perf.operations.isEmpty());

    autoHide = true;
    hibernateFully();
    // hibernateFully() leaves the log and this spy filled, so both are emptied before checking
    // that a second hibernate does nothing.
    toolkit.log.clear();
    states.clear();
    EXPECT_TRUE(service.hibernate(QStringLiteral("match_started webhook")).isFinished());
    run(1s);
    EXPECT_TRUE(toolkit.log.isEmpty());
    EXPECT_TRUE(wm.calls.isEmpty());
    EXPECT_EQ(states.count(), 0);

    // The setting gates hibernating only: a window hibernated before it was turned off comes back.
    autoHide = false;
    service.wake(QStringLiteral("match ended"));
    run(1s);
    EXPECT_EQ(service.state(), H::Awake);
}

TEST_F(HibernationTest, RequestsDuringASequenceAreCoalescedIntoOnePendingRequest)
{
    // `defer` is passed to wake() only. A hibernate request has no such flag.
    struct Request {
        H kind;
        bool defer = false;
    };
    // Requests made while the service is busy and the single one that must remain. Two wakes merge
    // by keeping the flag only if both set it: true with false gives false, true with true gives
    // true. A request of the other kind replaces the pending one, flag included.
    struct Case {
        const char *name;
        std::vector<Request> during;
        std::optional<H> pending;
        bool defers;
    };
    const Case cases[] = {
        {"one wake", {{H::Awake, false}}, H::Awake, false},
        {"a plain wake keeps its flag", {{H::Awake, false}, {H::Awake, true}}, H::Awake, false},
        {"a deferring wake takes the next flag", {{H::Awake, true}, {H::Awake, false}}, H::Awake, false},
        {"two deferring wakes", {{H::Awake, true}, {H::Awake, true}}, H::Awake, true},
        {"hibernate then wake", {{H::Hibernating}, {H::Awake, true}}, H::Awake, true},
        {"wake then hibernate: the last wins", {{H::Awake}, {H::Hibernating}}, H::Hibernating, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // No run() follows, so the requests below arrive while the first sequence has barely
        // begun.
        service.hibernate(QStringLiteral("match started"));
        ASSERT_TRUE(service.isBusy());
        for (const Request &r : c.during) {
            QFuture<void> answered = r.kind == H::Awake ? service.wake(QStringLiteral("w"), r.defer)
                                                        : service.hibernate(QStringLiteral("h"));
            EXPECT_TRUE(answered.isFinished()) << "a coalesced request answers at once";
        }
        EXPECT_EQ(service.pendingRequest(), c.pending);
        EXPECT_EQ(service.pendingDefersWhileOccluded(), c.defers);
        run(5s);
        EXPECT_EQ(service.pendingRequest(), std::nullopt);
        // In the last row the pending hibernate is served after a finished hibernate, so it has
        // nothing left to do and the state stays Hibernating.
        EXPECT_EQ(service.state(), c.pending == H::Awake ? H::Awake : H::Hibernating);
        // Does nothing if the row already ended awake. It is there to bring the last row back.
        service.wake(QStringLiteral("reset"));
        run(5s);
        ASSERT_EQ(service.state(), H::Awake);
    }
}

TEST_F(HibernationTest, AWakeDuringTheHibernateIsServedRightAfterItWithoutForcingHidden)
{
    // Gives the window focus as it is restored, so the wake takes the 400 ms path without the
    // pulse on top.
    wm.onRestore = [this] { wm.window.focused = true; };
    QSignalSpy states(&service, &HibernationService::stateChanged);
    QFuture<void> hibernated = service.hibernate(QStringLiteral("match started"));
    run(100ms);
    service.wake(QStringLiteral("match ended"));
    run(400ms); // the check at 500 ms sees the pending wake
    EXPECT_FALSE(service.isForcedHidden());
    EXPECT_EQ(lifecycle(), L::Resumed);
    EXPECT_FALSE(hibernated.isFinished()) << "it waits for the coalesced wake";
    // 500 ms for the hibernate plus 400 ms for the wake makes 900 ms from the first request.
    run(400ms); // the wake's focus check
    EXPECT_TRUE(hibernated.isFinished());
    EXPECT_EQ(service.state(), H::Awake);
    EXPECT_EQ(wm.calls, (QStringList{"minimize", "restore", "show"}));
    // Both changes are announced, although the wake was already waiting when the first sequence
    // ended.
    ASSERT_EQ(states.count(), 2);
    EXPECT_EQ(states[1][0].value<H>(), H::Awake);
}

TEST_F(HibernationTest, TheUserBringingTheWindowBackCountsAsAwake)
{
    // Within the 500 ms after the minimise: the note is ignored while busy; the check sees it.
    service.hibernate(QStringLiteral("match started"));
    run(200ms);
    wm.restoreByUser();
    EXPECT_TRUE(service.noteWindowRestoredExternally().isFinished());
    EXPECT_EQ(service.state(), H::Hibernating);
    // 200 ms + 300 ms reaches the check, which finds the window no longer minimised and changes to
    // Awake instead of forcing Hidden.
    run(300ms);
    EXPECT_EQ(service.state(), H::Awake);
    EXPECT_FALSE(service.isForcedHidden());
    // The check also puts the renderer cache back, since no wake sequence will run to do it.
    EXPECT_EQ(toolkit.cacheRequests, (QList<qint64>{k8MiB, kDefaultCache}));

    // Later during the match (from the task bar): awake at once; the match end has nothing to do.
    hibernateFully();
    ASSERT_TRUE(service.isForcedHidden());
    wm.restoreByUser();
    service.noteWindowRestoredExternally();
    // Read before run(): the state changes inside the call, while the lifecycle is settled on a
    // later turn.
    EXPECT_EQ(service.state(), H::Awake);
    run();
    EXPECT_EQ(lifecycle(), L::Resumed) << "the forced hidden is undone for a focused window";
    service.wake(QStringLiteral("match_ended webhook"), true);
    run(1s);
    // The user's own restore must not be followed by a restore or show from the service, nor count
    // as a wake in the perf records.
    EXPECT_TRUE(wm.calls.isEmpty());
    EXPECT_TRUE(ops("wake").isEmpty());
}

TEST_F(HibernationTest, AFailingMinimiseLeavesTheServiceAwakeAndRecordsTheFailure)
{
    // Each row breaks another step at or before the minimise. Since the state changes only after a
    // successful minimise, none of them may emit a signal.
    struct Case {
        const char *name;
        std::function<void()> breakIt;
    };
    const Case cases[] = {
        {"minimise throws", [this] { wm.failing << QStringLiteral("minimize"); }},
        {"no window attached", [this] { service.attachShell({nullptr, &toolkit}); }},
        {"the frame pump throws", [this] { toolkit.pumpFails = true; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy states(&service, &HibernationService::stateChanged);
        c.breakIt();
        QFuture<void> done = service.hibernate(QStringLiteral("match started"));
        run(1s);
        EXPECT_TRUE(done.isFinished());
        EXPECT_EQ(service.state(), H::Awake);
        EXPECT_FALSE(service.isBusy());
        EXPECT_EQ(states.count(), 0);
        ASSERT_EQ(ops("hibernate").size(), 1);
        EXPECT_TRUE(ops("hibernate")[0].failed);
        // The cache is lowered after the minimise, so a failure up to there must leave it alone.
        EXPECT_TRUE(toolkit.cacheRequests.isEmpty());
        // Undoes all three breakages whichever row ran, so the next one starts from a working
        // shell.
        wm.failing.clear();
        toolkit.pumpFails = false;
        service.attachShell({&wm, &toolkit});
        perf.operations.clear();
    }
}

TEST_F(HibernationTest, AFailedRestoreKeepsHibernatingAndALaterWakeTriesAgain)
{
    hibernateFully();
    wm.failing << QStringLiteral("restore");
    QSignalSpy states(&service, &HibernationService::stateChanged);
    service.wake(QStringLiteral("match ended"));
    run(2s);
    EXPECT_EQ(service.state(), H::Hibernating);
    EXPECT_EQ(states.count(), 0);
    // The wake raises the cache before it restores the window, so on failure it has to lower it
    // again: the window is still minimised.
    EXPECT_EQ(toolkit.cacheRequests, (QList<qint64>{kDefaultCache, k8MiB}));
    ASSERT_EQ(ops("wake").size(), 1);
    EXPECT_TRUE(ops("wake")[0].failed);
    EXPECT_TRUE(service.isForcedHidden()) << "still hidden, still to undo";

    wm.failing.clear();
    service.wake(QStringLiteral("session_ended webhook"));
    run(2s);
    EXPECT_EQ(service.state(), H::Awake);
    EXPECT_EQ(lifecycle(), L::Inactive); // the minimised window lost the focus
    // The records were not cleared between the two wakes, so index 0 is the failed one and index 1
    // the retry.
    ASSERT_EQ(ops("wake").size(), 2);
    EXPECT_FALSE(ops("wake")[1].failed);
}

TEST_F(HibernationTest, AFailedShowOfAVisibleWindowStillEndsAwake)
{
    hibernateFully();
    // Both window calls fail, so only the minimised query can tell that the window is in fact
    // visible.
    wm.failing << QStringLiteral("show") << QStringLiteral("restore");
    wm.onRestore = {};
    wm.window.minimized = false; // the user had it back already, unnoticed
    service.wake(QStringLiteral("match ended"));
    run(2s);
    EXPECT_EQ(service.state(), H::Awake);
    EXPECT_EQ(lifecycle(), L::Inactive);
    ASSERT_EQ(ops("wake").size(), 1);
    // The outcome and the record differ on purpose: the state is Awake because the window can be
    // seen, but the operation still counts as failed.
    EXPECT_TRUE(ops("wake")[0].failed);

    // A failing "is it minimised?" counts as not minimised too.
    hibernateFully();
    // Assigning replaces the earlier list, so restore and show work again and the query alone
    // fails.
    wm.failing = QStringList{"isMinimized"};
    service.wake(QStringLiteral("match ended"));
    run(2s);
    EXPECT_EQ(service.state(), H::Awake);
    EXPECT_TRUE(ops("wake")[0].failed);
}

TEST_F(HibernationTest, RendererCacheRequestsWaitAtMostTwoSecondsAndNeverFailTheSequence)
{
    // The service takes both answers as final and carries on at once. hibernateFully() would
    // otherwise not find it idle after 500 ms.
    for (auto mode : {FakeToolkit::Cache::NotSupported, FakeToolkit::Cache::Failed}) {
        toolkit.cache = mode;
        hibernateFully();
        service.wake(QStringLiteral("match ended"));
        run(1s);
        EXPECT_EQ(service.state(), H::Awake);
    }

    toolkit.cache = FakeToolkit::Cache::Never;
    service.hibernate(QStringLiteral("match started"));
    run(1999ms);
    EXPECT_TRUE(ops("hibernate").isEmpty()) << "waits for the 8 MiB request";
    run(1ms);
    ASSERT_EQ(ops("hibernate").size(), 1);
    EXPECT_FALSE(ops("hibernate")[0].failed);
    // Exact equality holds because the duration comes from the manual clock: 1999 ms + 1 ms.
    EXPECT_DOUBLE_EQ(ops("hibernate")[0].ms, 2000.0);
    run(500ms);
    EXPECT_FALSE(service.isBusy());
}

TEST(HibernationRendererCache, TheDefaultIsFortyEightBytesPerPhysicalPixel)
{
    const qint64 fallback = HibernationService::kFallbackRendererCacheBytes;
    struct Case {
        std::optional<QSizeF> size;
        qint64 bytes;
    };
    // A missing, zero, negative or infinite size can't give a usable byte count, so each of those
    // falls back to the fixed value.
    const Case cases[] = {
        {QSizeF(2880, 1800), 248'832'000},
        {QSizeF(1440, 900), 62'208'000},
        {QSizeF(1.1, 1.0), 53}, // 52.8, rounded
        {std::nullopt, fallback},
        {QSizeF(0, 900), fallback},
        {QSizeF(-10, 900), fallback},
        {QSizeF(std::numeric_limits<double>::infinity(), 900), fallback},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HibernationService::defaultRendererCacheBytes(c.size), c.bytes) << (c.size ? c.size->width() : -1);
    // 96 × 1024 × 1024, that is 96 MiB.
    EXPECT_EQ(fallback, 100'663'296);
}

TEST_F(HibernationTest, StartSubscribesToTheGameOnceThenStartsTheMonitor)
{
    QStringList steps;
    std::function<void(bool)> gameChanged;
    HibernationService::GameFeed feed;
    // Keeps the service's callback so the test can play the game starting and ending by calling
    // it.
    feed.subscribe = [&](QObject *, std::function<void(bool)> onChange) {
        steps << "subscribe";
        gameChanged = std::move(onChange);
    };
    feed.startMonitor = [&] { steps << "start monitor"; };
    service.start(feed);
    service.start(feed);
    // Two start() calls leave one pair of steps. Subscribing comes first, so a change the monitor
    // reports right away already has a listener.
    EXPECT_EQ(steps, (QStringList{"subscribe", "start monitor"}));
    EXPECT_TRUE(service.isStarted());

    gameChanged(true);
    run(1s);
    EXPECT_EQ(service.state(), H::Hibernating);
    gameChanged(false);
    run(1s);
    EXPECT_EQ(service.state(), H::Awake);
}

TEST_F(HibernationTest, TheStateStreamTellsEachChangeOnceInOrderOnALaterTurn)
{
    QList<H> heard;
    QObject::connect(&service, &HibernationService::stateChanged, [&](H state) { heard << state; });
    // The 8 MiB request follows the state change in the same turn: nobody has heard of it yet.
    std::optional<int> heardAtCacheRequest;
    toolkit.onCacheRequest = [&] {
        // Keeps the first request only, as the wake further down makes another one after a signal
        // has been heard.
        if (!heardAtCacheRequest)
            heardAtCacheRequest = int(heard.size());
    };
    service.hibernate(QStringLiteral("match started"));
    run(500ms);
    // Zero means the request was made and no signal had arrived. Had there been no request, the
    // empty optional would not equal 0.
    EXPECT_EQ(heardAtCacheRequest, 0);
    service.wake(QStringLiteral("match ended"));
    run(1s);
    EXPECT_EQ(heard, (QList<H>{H::Hibernating, H::Awake}));
    EXPECT_EQ(hibernationStateName(H::Awake), "awake");
    EXPECT_EQ(hibernationStateName(H::Hibernating), "hibernating");
}
