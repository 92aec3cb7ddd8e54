#include "presentation/widgets/motion/focus_gated_periodic.h"

#include "motion_test_fixture.h"

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

using L = LifecycleState;

class FocusGatedPeriodicTest : public test::MotionTest {
protected:
    FocusGatedPeriodic periodic{QStringLiteral("game_analysis_refresh"), 60s, [this] { ticks.push_back(now()); }};
    int now() const { return int((clock.now() - start) / 1s); }

    std::vector<int> ticks; // seconds since the start of the test
    Clock::TimePoint start = clock.now();
};

} // namespace

TEST_F(FocusGatedPeriodicTest, TicksEveryPeriodOnlyInTheForegroundAndAtOnceOnReturn)
{
    struct Step {
        std::optional<L> state; // none: only time passes
        int advanceS;
    };
    struct Case {
        const char *name;
        L atStart;
        std::vector<Step> steps;
        std::vector<int> ticks;
    };
    const Case cases[] = {
        {"foreground: no tick at start, then every period", L::Resumed, {{{}, 180}}, {60, 120, 180}},
        {"started hidden: nothing until resumed, then at once and every period",
         L::Hidden,
         {{{}, 100}, {L::Resumed, 120}},
         {100, 160, 220}},
        {"inactive pauses at once, with no grace", L::Resumed, {{{}, 59}, {L::Inactive, 120}}, {}},
        {"back from inactive: at once, then a new period", L::Resumed,
         {{{}, 30}, {L::Inactive, 10}, {L::Resumed, 60}},
         {40, 100}},
        {"a change between background states changes nothing", L::Resumed,
         {{L::Inactive, 10}, {L::Hidden, 10}, {L::Paused, 100}},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setLifecycle(c.atStart);
        ticks.clear();
        start = clock.now();
        periodic.start();
        for (const Step &step : c.steps) {
            if (step.state)
                setLifecycle(*step.state);
            advance(step.advanceS * 1000);
        }
        EXPECT_EQ(ticks, c.ticks);
        periodic.stop();
    }
}

TEST_F(FocusGatedPeriodicTest, StartAndStopAreIdempotentAndAStoppedTimerNeverTicks)
{
    periodic.start();
    periodic.start();
    EXPECT_TRUE(periodic.isRunning());
    advance(60'000);
    EXPECT_EQ(ticks.size(), 1u) << "one timer, not two";

    periodic.stop();
    periodic.stop();
    EXPECT_FALSE(periodic.isRunning());
    EXPECT_FALSE(periodic.isArmed());
    setLifecycle(L::Hidden);
    setLifecycle(L::Resumed); // no longer observed: no catch-up tick
    advance(180'000);
    EXPECT_EQ(ticks.size(), 1u);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(FocusGatedPeriodicTest, AnOwnerMayStopItFromItsOwnTick)
{
    FocusGatedPeriodic *self = nullptr;
    int count = 0;
    FocusGatedPeriodic poll(QStringLiteral("pga_poll"), 30s, [&] {
        ++count;
        self->stop();
    });
    self = &poll;
    setLifecycle(L::Hidden);
    poll.start();
    EXPECT_TRUE(poll.isPaused());
    setLifecycle(L::Resumed); // the catch-up tick stops it
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(poll.isRunning());
    advance(120'000);
    EXPECT_EQ(count, 1);

    // Destroyed while running: nothing fires afterwards.
    auto owned = std::make_unique<FocusGatedPeriodic>(QStringLiteral("x"), 1s, [&] { ++count; });
    owned->start();
    owned.reset();
    advance(10'000);
    EXPECT_EQ(count, 1);
}
