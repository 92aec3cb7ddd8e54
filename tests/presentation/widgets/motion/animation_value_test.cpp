#include "presentation/widgets/motion/animation_value.h"
#include "presentation/widgets/motion/easing.h"

#include "motion_test_fixture.h"

#include <memory>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

class AnimationValueTest : public test::MotionTest {};

} // namespace

TEST(Easing, CurvesStartAtZeroEndAtOneAndKeepTheirShape)
{
    const Easing curves[] = {Easing::linear(), Easing::easeOutCubic(), Easing::easeOutBack(),
                             Easing::cubicBezier(0.22, 1.0, 0.36, 1.0)};
    for (const Easing &e : curves) {
        EXPECT_DOUBLE_EQ(e.transform(0.0), 0.0);
        EXPECT_DOUBLE_EQ(e.transform(1.0), 1.0);
        EXPECT_DOUBLE_EQ(e.transform(-3.0), 0.0); // clamped input
        EXPECT_DOUBLE_EQ(e.transform(7.0), 1.0);
    }
    EXPECT_DOUBLE_EQ(Easing::linear().transform(0.25), 0.25);

    // Ease-out: ahead of linear everywhere, never past the end, monotonic.
    double previous = 0;
    double backPeak = 0;
    for (int i = 1; i < 100; ++i) {
        const double t = i / 100.0;
        const double v = Easing::easeOutCubic().transform(t);
        EXPECT_GT(v, t) << t;
        EXPECT_LE(v, 1.0) << t;
        EXPECT_GE(v, previous) << t;
        previous = v;
        backPeak = std::max(backPeak, Easing::easeOutBack().transform(t));
    }
    // The curves solved for x, against values worked out by bisection.
    EXPECT_NEAR(Easing::easeOutCubic().transform(0.5), 0.875094, 1e-5);
    // Ease-out-back springs about 8.7 % past the end, then settles.
    EXPECT_NEAR(backPeak, 1.08686, 1e-3);
}

TEST_F(AnimationValueTest, MovesAlongItsCurveOnTheSharedTickerAndStopsTicking)
{
    int updates = 0;
    int done = 0;
    AnimationValue value([&] { ++updates; });
    value.start(0, 10, 160ms, Easing::linear(), [&] { ++done; });
    EXPECT_TRUE(value.isAnimating());
    EXPECT_EQ(AnimationTicker::runningCount(), 1);
    EXPECT_TRUE(AnimationTicker::instance().isTicking());

    advance(48); // three frames
    EXPECT_NEAR(value.value(), 3.0, 1e-9);
    EXPECT_EQ(done, 0);

    advance(200);
    EXPECT_DOUBLE_EQ(value.value(), 10);
    EXPECT_FALSE(value.isAnimating());
    EXPECT_EQ(done, 1);
    EXPECT_EQ(AnimationTicker::runningCount(), 0);
    EXPECT_FALSE(AnimationTicker::instance().isTicking()); // idle: no timer
    const int seen = updates;
    advance(500);
    EXPECT_EQ(updates, seen);
}

TEST_F(AnimationValueTest, ValueNowReadsTheClockBetweenTicks)
{
    AnimationValue value;
    EXPECT_DOUBLE_EQ(value.valueNow(), 0); // idle: the value itself
    value.start(0, 10, 160ms);
    advance(40); // the last tick was at 32 ms
    EXPECT_NEAR(value.value(), 2.0, 1e-9);
    EXPECT_NEAR(value.valueNow(), 2.5, 1e-9);
    advance(130); // past the end, before the tick that finishes the run
    EXPECT_DOUBLE_EQ(value.valueNow(), 10);
    value.jumpTo(3);
    EXPECT_DOUBLE_EQ(value.valueNow(), 3);
}

TEST_F(AnimationValueTest, StopFreezesAndEveryRunEndsItsDoneOnce)
{
    std::vector<QString> log;
    AnimationValue value;
    value.start(0, 100, 100ms, Easing::linear(), [&] { log.push_back("first"); });
    advance(32);
    value.start(value.value(), 0, 100ms, Easing::linear(), [&] { log.push_back("second"); });
    EXPECT_EQ(log, std::vector<QString>{"first"}); // replaced, not completed
    advance(16);
    const double frozen = value.value();
    value.stop();
    EXPECT_EQ(log, (std::vector<QString>{"first", "second"}));
    advance(200);
    EXPECT_DOUBLE_EQ(value.value(), frozen);

    value.start(0, 1, 100ms, Easing::linear(), [&] { log.push_back("third"); });
    value.jumpTo(0.5);
    EXPECT_EQ(log.back(), "third");
    EXPECT_DOUBLE_EQ(value.value(), 0.5);
    EXPECT_EQ(AnimationTicker::runningCount(), 0);
}

TEST_F(AnimationValueTest, InstantModeAndTheBackgroundShowTheEndAtOnce)
{
    struct Case {
        const char *name;
        bool instant;
        LifecycleState state;
    };
    const Case cases[] = {
        {"instant", true, LifecycleState::Resumed},
        {"inactive", false, LifecycleState::Inactive},
        {"hidden", false, LifecycleState::Hidden},
    };
    for (const Case &c : cases) {
        ScopedInstantAnimations *instant = c.instant ? new ScopedInstantAnimations : nullptr;
        setLifecycle(c.state);
        int done = 0;
        AnimationValue value;
        value.start(0, 7, 300ms, Easing::easeOutCubic(), [&] { ++done; });
        EXPECT_DOUBLE_EQ(value.value(), 7) << c.name;
        EXPECT_FALSE(value.isAnimating()) << c.name;
        EXPECT_EQ(done, 1) << c.name;
        // A loop does not run at all: it has no end to show.
        EXPECT_FALSE(value.repeat(0, 1, 300ms)) << c.name;
        EXPECT_DOUBLE_EQ(value.value(), 7) << c.name;
        EXPECT_EQ(AnimationTicker::runningCount(), 0) << c.name;
        delete instant;
        setLifecycle(LifecycleState::Resumed);
    }
    EXPECT_FALSE(AnimationTicker::isInstant());
}

TEST_F(AnimationValueTest, AMutedTickerLetsTimePassAndCatchesUpWhenUnmuted)
{
    AnimationValue value;
    value.start(0, 1, 1000ms);
    advance(96);
    setLifecycle(LifecycleState::Hidden); // tickers mute at once
    EXPECT_FALSE(TickersEnabled::app().value());
    EXPECT_FALSE(AnimationTicker::instance().isTicking());
    EXPECT_EQ(AnimationTicker::runningCount(), 1); // still counted as running
    const double held = value.value();
    advance(400);
    EXPECT_DOUBLE_EQ(value.value(), held); // no frames while muted

    setLifecycle(LifecycleState::Resumed);
    EXPECT_NEAR(value.value(), 0.496, 1e-9); // one frame at once, where its clock says
    EXPECT_TRUE(AnimationTicker::instance().isTicking());
    advance(600);
    EXPECT_DOUBLE_EQ(value.value(), 1);
}

TEST_F(AnimationValueTest, RepeatLoopsForwardAndBackAndRestsAfterItsPasses)
{
    AnimationValue value;
    ASSERT_TRUE(value.repeat(0, 10, 100ms, Easing::linear(), AnimationValue::RepeatMode::Reverse, 4));
    EXPECT_TRUE(value.isRepeating());
    advance(48);
    EXPECT_NEAR(value.value(), 4.8, 1e-9);
    advance(112); // 160 ms: on the way back
    EXPECT_NEAR(value.value(), 4.0, 1e-9);
    advance(400); // four passes there and back: rests where it started
    EXPECT_FALSE(value.isAnimating());
    EXPECT_DOUBLE_EQ(value.value(), 0);

    AnimationValue restart;
    restart.repeat(0, 10, 100ms); // endless, restarting from 0 each pass
    advance(112);
    EXPECT_NEAR(restart.value(), 1.2, 1e-9);
    advance(10000);
    EXPECT_TRUE(restart.isAnimating());
    restart.stop();
}

TEST_F(AnimationValueTest, ACallbackMayDestroyAnotherRunningValue)
{
    auto other = std::make_unique<AnimationValue>();
    other->start(0, 1, 500ms);
    AnimationValue killer([&] { other.reset(); });
    killer.start(0, 1, 500ms);
    advance(64); // the ticker must not touch the destroyed value (ASan watches)
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(AnimationTicker::runningCount(), 1);
}
