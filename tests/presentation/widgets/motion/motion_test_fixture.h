#pragma once

#include "core/utils/app_lifecycle.h"
#include "manual_clock.h"
#include "presentation/widgets/motion/animation_ticker.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "presentation/widgets/motion/tickers_enabled.h"

#include <gtest/gtest.h>

namespace kestrevan::test {

// Every animation on a manual clock, in a resumed application with a fresh tickers flag and full
// motion; everything is put back afterwards.
class MotionTest : public ::testing::Test {
protected:
    MotionTest()
    {
        AppLifecycle::instance().resetForTesting();
        AppLifecycle::instance().setState(LifecycleState::Resumed);
        TickersEnabled::resetAppForTesting();
        AnimationTicker::setInstant(false);
        MotionEnvironment::setReducedOverride(false);
    }
    ~MotionTest() override
    {
        MotionEnvironment::setReducedOverride(std::nullopt);
        TickersEnabled::resetAppForTesting();
        AppLifecycle::instance().resetForTesting();
    }

    static void setLifecycle(LifecycleState state) { AppLifecycle::instance().setState(state); }
    void advance(int ms) { clock.advance(std::chrono::milliseconds(ms)); }

    ManualClock clock;
    ScopedClockOverride useClock{clock};
};

} // namespace kestrevan::test
