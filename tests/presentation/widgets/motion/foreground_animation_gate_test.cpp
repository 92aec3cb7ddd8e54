#include "presentation/widgets/motion/animation_value.h"
#include "presentation/widgets/motion/foreground_animation_gate.h"

#include "presentation/widgets/motion/lifecycle_hub.h"

#include "motion_test_fixture.h"

#include <QWidget>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

// A view with two loops, a breathing one (there and back) and a pulsing one, as gate hosts
// are written: set up the gate first, start the loops only in the foreground.
class LoopingView final : public ForegroundAnimationGate {
public:
    LoopingView()
    {
        setUpForegroundGate();
        if (appIsForeground())
            startLoops();
    }
    ~LoopingView() override { disposeForegroundGate(); }

    void unmount() { disposeForegroundGate(); }

    AnimationValue breath;
    AnimationValue pulse;
    int restarts = 0;
    int stopsSeen = 0;

protected:
    QList<AnimationValue *> gatedControllers() override
    {
        ++stopsSeen;
        return {&breath, &pulse};
    }
    void restartGatedAnimations() override
    {
        ++restarts;
        startLoops();
    }

private:
    void startLoops()
    {
        // A running loop is left alone.
        if (!breath.isAnimating())
            breath.repeat(0, 1, 1200ms, Easing::linear(), AnimationValue::RepeatMode::Reverse);
        if (!pulse.isAnimating())
            pulse.repeat(0, 1, 800ms);
    }
};

class ForegroundAnimationGateTest : public test::MotionTest {};

} // namespace

TEST_F(ForegroundAnimationGateTest, LoopsStopInTheBackgroundAndRestartExactlyOnceOnReturn)
{
    LoopingView view;
    ASSERT_TRUE(view.breath.isRepeating());
    ASSERT_TRUE(view.pulse.isRepeating());
    advance(160);
    EXPECT_GT(view.breath.value(), 0.0);

    // Inactive is background already, with no grace period: the loops stop at once and freeze.
    setLifecycle(LifecycleState::Inactive);
    EXPECT_FALSE(view.breath.isAnimating());
    EXPECT_FALSE(view.pulse.isAnimating());
    EXPECT_EQ(view.stopsSeen, 1);
    const double frozenBreath = view.breath.value();
    const double frozenPulse = view.pulse.value();
    EXPECT_EQ(AnimationTicker::runningCount(), 0);

    // Still background: nothing happens again.
    setLifecycle(LifecycleState::Hidden);
    EXPECT_EQ(view.stopsSeen, 1);
    advance(5000);
    EXPECT_DOUBLE_EQ(view.breath.value(), frozenBreath);
    EXPECT_DOUBLE_EQ(view.pulse.value(), frozenPulse);
    EXPECT_FALSE(AnimationTicker::instance().isTicking()); // no frames scheduled in the background

    setLifecycle(LifecycleState::Resumed);
    EXPECT_EQ(view.restarts, 1);
    EXPECT_TRUE(view.breath.isRepeating());
    EXPECT_TRUE(view.pulse.isRepeating());
    advance(240); // the restarted loop runs from its start again
    EXPECT_NEAR(view.pulse.value(), 0.3, 1e-9);

    // Resumed again (no change), then more foreground notifications: no second restart.
    setLifecycle(LifecycleState::Resumed);
    EXPECT_EQ(view.restarts, 1);
}

TEST_F(ForegroundAnimationGateTest, AViewSetUpInTheBackgroundWaitsForTheForeground)
{
    setLifecycle(LifecycleState::Hidden);
    LoopingView view;
    EXPECT_FALSE(view.breath.isAnimating());
    EXPECT_EQ(view.restarts, 0);
    setLifecycle(LifecycleState::Inactive); // background to background: nothing
    EXPECT_EQ(view.stopsSeen, 0);
    setLifecycle(LifecycleState::Resumed);
    EXPECT_EQ(view.restarts, 1);
    EXPECT_TRUE(view.breath.isRepeating());
}

TEST_F(ForegroundAnimationGateTest, BeforeAnyLifecycleStateEverythingCountsAsForeground)
{
    AppLifecycle::instance().resetForTesting();
    LoopingView view;
    EXPECT_TRUE(view.appIsForeground());
    EXPECT_TRUE(view.breath.isRepeating());
    setLifecycle(LifecycleState::Resumed); // unknown → resumed: both foreground, nothing to do
    EXPECT_EQ(view.restarts, 0);
    EXPECT_EQ(view.stopsSeen, 0);
}

TEST_F(ForegroundAnimationGateTest, AnUnmountedViewIgnoresTheLifecycle)
{
    LoopingView view;
    view.unmount();
    setLifecycle(LifecycleState::Hidden);
    EXPECT_EQ(view.stopsSeen, 0);
    EXPECT_TRUE(view.breath.isRepeating());
    view.breath.stop();
    view.pulse.stop();
}

TEST_F(ForegroundAnimationGateTest, TheMainWindowGoingAwayStopsLoopsAndItsReturnRestartsThemOnce)
{
    // The whole chain: window events → lifecycle hub → lifecycle → gate.
    LifecycleHub hub(AppLifecycle::instance());
    hub.overrideApplicationStateForTesting(Qt::ApplicationActive);
    QWidget window;
    window.resize(400, 300);
    hub.start(&window);
    window.show();
    LoopingView view;
    ASSERT_TRUE(view.breath.isRepeating());

    struct Step {
        const char *name;
        std::function<void()> act;
        bool running;
        int restarts;
    };
    const Step steps[] = {
        {"minimised", [&] { window.showMinimized(); }, false, 0},
        {"restored", [&] { window.showNormal(); }, true, 1},
        {"another application in front",
         [&] { hub.overrideApplicationStateForTesting(Qt::ApplicationInactive); }, false, 1},
        {"hidden while inactive", [&] { window.hide(); }, false, 1},
        {"shown, still inactive", [&] { window.show(); }, false, 1},
        {"active again", [&] { hub.overrideApplicationStateForTesting(Qt::ApplicationActive); }, true, 2},
    };
    for (const Step &step : steps) {
        step.act();
        EXPECT_EQ(view.breath.isAnimating(), step.running) << step.name;
        EXPECT_EQ(view.pulse.isAnimating(), step.running) << step.name;
        EXPECT_EQ(view.restarts, step.restarts) << step.name;
    }
    hub.stop();
    view.breath.stop();
    view.pulse.stop();
}
