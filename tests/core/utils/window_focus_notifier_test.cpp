#include "core/utils/window_focus_notifier.h"

#include "fake_window_manager.h"
#include "manual_clock.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace std::chrono_literals;
using F = test::FakeWindowManager::FocusAnswer;

namespace {

class WindowFocusNotifierTest : public ::testing::Test {
protected:
    // Asks once; the answers land in `answers`.
    void ask(const WindowFocusNotifier &notifier)
    {
        notifier.queryFocused(&context, [this](std::optional<bool> focused) { answers.push_back(focused); });
    }

    test::ManualClock clock;
    test::FakeWindowManager wm;
    QObject context;
    std::vector<std::optional<bool>> answers;
};

} // namespace

TEST_F(WindowFocusNotifierTest, AnswersOnceOnALaterTurnWithTheFocusOrNoneWhenTheQueryFails)
{
    struct Case {
        const char *name;
        F answer;
        bool focused;
        std::optional<bool> expected;
    };
    const Case cases[] = {
        {"focused", F::Now, true, true},
        {"not focused", F::Now, false, false},
        {"the window manager fails", F::Error, true, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        wm.focusAnswer = c.answer;
        wm.window.focused = c.focused;
        ask(WindowFocusNotifier(&wm, &clock));
        EXPECT_TRUE(answers.empty()) << "never synchronously";
        test::drainEvents();
        clock.advance(5s); // the time-out must not answer a second time
        test::drainEvents();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0], c.expected);
    }
}

TEST_F(WindowFocusNotifierTest, AQueryWithoutAnAnswerTimesOutAfterOneSecond)
{
    wm.focusAnswer = F::Never;
    ask(WindowFocusNotifier(&wm, &clock));
    clock.advance(999ms);
    test::drainEvents();
    EXPECT_TRUE(answers.empty());
    clock.advance(1ms);
    test::drainEvents();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], std::nullopt);

    // No window manager at all: none, on a later turn.
    answers.clear();
    ask(WindowFocusNotifier(nullptr, &clock));
    EXPECT_TRUE(answers.empty());
    test::drainEvents();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], std::nullopt);
}

TEST_F(WindowFocusNotifierTest, NothingArrivesAfterTheAskerIsGone)
{
    for (F answer : {F::Now, F::Never}) {
        wm.focusAnswer = answer;
        bool called = false;
        auto asker = std::make_unique<QObject>();
        WindowFocusNotifier(&wm, &clock).queryFocused(asker.get(), [&](std::optional<bool>) { called = true; });
        asker.reset();
        test::drainEvents();
        clock.advance(2s);
        test::drainEvents();
        EXPECT_FALSE(called);
    }
}
