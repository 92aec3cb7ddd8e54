/*
 * Runs the start-up focus seed against a scripted window manager and a manual clock, and checks
 * which lifecycle state is left behind. Each row sets up the shared AppLifecycle, calls apply,
 * then drains events, moves the clock and drains again, so that answers, waits and timeouts can
 * play out. Only a second negative answer, with nothing changed since the first, may turn the
 * state to Inactive; a failed or missing answer leaves it as it was.
 */
#include "presentation/widgets/motion/initial_focus_seed.h"

#include "core/utils/window_focus_notifier.h"
#include "fake_window_manager.h"
#include "motion_test_fixture.h"
#include "wait.h"

#include <QSignalSpy>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

using L = LifecycleState;
using F = test::FakeWindowManager::FocusAnswer;

class InitialFocusSeedTest : public test::MotionTest {};

} // namespace

TEST_F(InitialFocusSeedTest, PostsInactiveOnlyAfterTwoNegativeAnswersWithNothingChangedBetween)
{
    struct Case {
        const char *name;
        std::optional<L> atStart; // none: not known yet
        F answer;
        bool focused;
        std::function<void(test::FakeWindowManager &, int query)> between; // before each answer
        int queries;
        std::optional<L> after;
    };
    auto clickIntoItBeforeTheSecond = [](test::FakeWindowManager &wm, int query) {
        if (query == 2)
            wm.window.focused = true;
    };
    auto lifecycleMovesBeforeTheSecond = [](test::FakeWindowManager &, int query) {
        if (query == 2)
            AppLifecycle::instance().setState(L::Inactive);
    };
    const Case cases[] = {
        {"opens unfocused", L::Resumed, F::Now, false, {}, 2, L::Inactive},
        {"opens unfocused before any report", std::nullopt, F::Now, false, {}, 2, L::Inactive},
        {"opens focused", L::Resumed, F::Now, true, {}, 1, L::Resumed},
        {"the user clicks in between", L::Resumed, F::Now, false, clickIntoItBeforeTheSecond, 2, L::Resumed},
        {"the lifecycle moves meanwhile", L::Resumed, F::Now, false, lifecycleMovesBeforeTheSecond, 2, L::Inactive},
        {"the query fails", L::Resumed, F::Error, false, {}, 1, L::Resumed},
        {"the query times out", L::Resumed, F::Never, false, {}, 1, L::Resumed},
        {"already in the background", L::Hidden, F::Now, false, {}, 0, L::Hidden},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture has already set Resumed and the singleton outlives each row; without this
        // reset the row with no start state would not begin as unknown.
        AppLifecycle::instance().resetForTesting();
        if (c.atStart)
            setLifecycle(*c.atStart);
        test::FakeWindowManager wm;
        wm.focusAnswer = c.answer;
        wm.window.focused = c.focused;
        // Calling an empty std::function throws, so the hook is installed only for rows that have
        // one.
        if (c.between)
            wm.onFocusQuery = [&wm, between = c.between](int query) { between(wm, query); };
        // Created after the start state is set, so that change is not counted.
        QSignalSpy posted(&AppLifecycle::instance(), &AppLifecycle::stateChanged);
        QObject context;
        bool done = false;
        InitialFocusSeed::apply(AppLifecycle::instance(), WindowFocusNotifier(&wm, &clock), &context,
                                [&] { done = true; });
        test::drainEvents();
        advance(1000);
        test::drainEvents();
        // The callback must come in every row, even when no query was made or none was answered.
        EXPECT_TRUE(done);
        EXPECT_EQ(wm.focusQueries, c.queries);
        EXPECT_EQ(AppLifecycle::instance().state(), c.after);
        // The row that moves the lifecycle itself is left out: its change comes from the test, not
        // from the seed.
        if (c.after == L::Inactive && !c.between) {
            EXPECT_EQ(posted.count(), 1) << "posted once, as a platform change";
        }
    }
}
