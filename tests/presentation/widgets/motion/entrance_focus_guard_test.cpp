#include "presentation/widgets/motion/entrance_focus_guard.h"

#include "motion_test_fixture.h"

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

class Entrance final : public EntranceFocusGuard {
public:
    Entrance() { setEntranceDuration(300ms); }
    int frames = 0;

protected:
    void entranceChanged() override { ++frames; }
};

class EntranceFocusGuardTest : public test::MotionTest {};

} // namespace

TEST_F(EntranceFocusGuardTest, PlaysInTheForegroundAndObservesOnlyWhileItRuns)
{
    Entrance e;
    EXPECT_FALSE(e.isGuarding());
    e.runEntrance();
    EXPECT_TRUE(e.isGuarding());
    advance(150);
    EXPECT_NEAR(e.entranceController().value(), 0.48, 1e-9); // the last frame at 144 ms
    EXPECT_GT(e.frames, 0);
    advance(200);
    EXPECT_DOUBLE_EQ(e.entranceController().value(), 1.0);
    EXPECT_FALSE(e.isGuarding());
}

TEST_F(EntranceFocusGuardTest, InTheBackgroundTheContentIsAtRestAtOnce)
{
    for (auto state : {LifecycleState::Hidden, LifecycleState::Inactive, LifecycleState::Paused}) {
        setLifecycle(state);
        Entrance e;
        e.runEntrance();
        EXPECT_DOUBLE_EQ(e.entranceController().value(), 1.0) << qPrintable(lifecycleStateName(state));
        EXPECT_FALSE(e.isGuarding());
        EXPECT_FALSE(e.entranceController().isAnimating());
        setLifecycle(LifecycleState::Resumed);
    }
}

TEST_F(EntranceFocusGuardTest, LeavingTheForegroundFinishesTheEntranceForGood)
{
    Entrance e;
    e.runEntrance();
    advance(64);
    setLifecycle(LifecycleState::Hidden); // minimised mid-entrance
    EXPECT_DOUBLE_EQ(e.entranceController().value(), 1.0);
    EXPECT_FALSE(e.entranceController().isAnimating());
    EXPECT_FALSE(e.isGuarding());
    setLifecycle(LifecycleState::Resumed); // coming back does not replay it
    advance(100);
    EXPECT_DOUBLE_EQ(e.entranceController().value(), 1.0);
    EXPECT_FALSE(e.entranceController().isAnimating());
}

TEST_F(EntranceFocusGuardTest, AReplaySupersedesTheRunItInterrupts)
{
    Entrance e;
    e.runEntrance();
    const int first = e.entranceToken();
    advance(100);
    e.replayEntrance(false);
    EXPECT_GT(e.entranceToken(), first + 1); // replay and its new run both count
    // The first run was cancelled by the replay, yet the second run keeps the guard.
    EXPECT_TRUE(e.isGuarding());
    EXPECT_TRUE(e.entranceController().isAnimating());
    EXPECT_LT(e.entranceController().value(), 0.1); // restarted from hidden
    advance(400);
    EXPECT_FALSE(e.isGuarding());
    EXPECT_DOUBLE_EQ(e.entranceController().value(), 1.0);

    e.replayEntrance(true); // skip: straight to rest
    EXPECT_DOUBLE_EQ(e.entranceController().value(), 1.0);
    EXPECT_FALSE(e.isGuarding());
}

TEST_F(EntranceFocusGuardTest, ADisposedGuardIgnoresTheLifecycle)
{
    auto e = std::make_unique<Entrance>();
    e->runEntrance();
    e.reset(); // destroyed mid-entrance: no callback may reach it (ASan watches)
    setLifecycle(LifecycleState::Hidden);
    advance(400);
    EXPECT_EQ(AnimationTicker::runningCount(), 0);
}
