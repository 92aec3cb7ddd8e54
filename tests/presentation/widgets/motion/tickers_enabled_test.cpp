/*
 * Checks how the application's lifecycle state switches animation tickers on and off. A pure
 * function maps a state to run, mute now or mute after a delay, and TickersEnabled carries that
 * decision out over time and signals the result. The tests change the state through the fixture,
 * move its clock by hand, and then read the flag, its pending mute and its signals. The last test
 * covers the shared application flag, which exists only once it has been asked for.
 */
#include "presentation/widgets/motion/tickers_enabled.h"

#include "motion_test_fixture.h"

#include <QSignalSpy>

using namespace kestrevan;

namespace {

class TickersEnabledTest : public test::MotionTest {};

} // namespace

TEST(TickerDecision, FollowsTheLifecycleState)
{
    EXPECT_EQ(tickerDecisionFor(std::nullopt), TickerDecision::Run);
    EXPECT_EQ(tickerDecisionFor(LifecycleState::Resumed), TickerDecision::Run);
    EXPECT_EQ(tickerDecisionFor(LifecycleState::Inactive), TickerDecision::MuteAfterDelay);
    for (auto s : {LifecycleState::Hidden, LifecycleState::Paused, LifecycleState::Detached})
        EXPECT_EQ(tickerDecisionFor(s), TickerDecision::MuteNow) << qPrintable(lifecycleStateName(s));
}

TEST_F(TickersEnabledTest, AnInactiveWindowMutesOnlyAfterTheGracePeriod)
{
    struct Step {
        std::optional<LifecycleState> state; // none: only time passes
        int advanceMs;
        bool value;
        bool mutePending;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
    };
    using L = LifecycleState;
    // The delay is 500 ms: at 499 ms after Inactive the flag is still true with a mute pending,
    // and 1 ms more turns it false. Steps run in order on one flag, so each starts from what the
    // step before left behind.
    const Case cases[] = {
        {"back within 400 ms",
         {{L::Inactive, 400, true, true}, {L::Resumed, 0, true, false}, {{}, 500, true, false}}},
        {"inactive for 500 ms", {{L::Inactive, 499, true, true}, {{}, 1, false, false}}},
        {"hidden mutes at once", {{L::Hidden, 0, false, false}, {L::Resumed, 0, true, false}}},
        {"inactive then hidden",
         {{L::Inactive, 100, true, true}, {L::Hidden, 0, false, false}, {{}, 600, false, false}}},
        {"inactive, hidden, back before the timer",
         {{L::Inactive, 100, true, true},
          {L::Hidden, 0, false, false},
          {L::Resumed, 0, true, false},
          {{}, 600, true, false}}},
        {"paused and detached", {{L::Paused, 0, false, false}, {L::Detached, 0, false, false}}},
    };
    for (const Case &c : cases) {
        // Set before the flag is built, because a new flag evaluates the current state and the
        // previous case may have ended hidden or detached.
        AppLifecycle::instance().setState(L::Resumed);
        TickersEnabled flag;
        ASSERT_TRUE(flag.value()) << c.name;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step &step = c.steps[i];
            if (step.state)
                setLifecycle(*step.state);
            advance(step.advanceMs);
            EXPECT_EQ(flag.value(), step.value) << c.name << " step " << i;
            EXPECT_EQ(flag.isMutePending(), step.mutePending) << c.name << " step " << i;
        }
    }
}

TEST_F(TickersEnabledTest, NotifiesOnlyRealChangesAndStopsWhenDisposed)
{
    TickersEnabled flag;
    QSignalSpy changes(&flag, &TickersEnabled::valueChanged);
    setLifecycle(LifecycleState::Hidden);
    setLifecycle(LifecycleState::Paused); // still muted: no second signal
    setLifecycle(LifecycleState::Resumed);
    ASSERT_EQ(changes.count(), 2);
    EXPECT_FALSE(changes.at(0).at(0).toBool());
    EXPECT_TRUE(changes.at(1).at(0).toBool());

    setLifecycle(LifecycleState::Inactive);
    // Disposing with a mute pending cancels it. The 1000 ms that follow would outlast the delay,
    // and Hidden would mute at once, yet the value stays true and no signal is added.
    flag.dispose();
    EXPECT_FALSE(flag.isMutePending());
    advance(1000);
    setLifecycle(LifecycleState::Hidden);
    EXPECT_TRUE(flag.value());
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(TickersEnabledTest, TheApplicationFlagIsUnsetUntilFirstUsedAndEvaluatesAtCreation)
{
    EXPECT_EQ(TickersEnabled::appValue(), std::nullopt);
    EXPECT_EQ(TickersEnabled::appValue(), std::nullopt); // reading never creates it
    // The state changes before the flag exists, so the false below can only come from evaluating
    // it at creation, not from a change signal.
    setLifecycle(LifecycleState::Hidden);
    EXPECT_FALSE(TickersEnabled::app().value());
    EXPECT_EQ(TickersEnabled::appValue(), false);
    EXPECT_EQ(&TickersEnabled::app(), &TickersEnabled::app());
}
