#include "presentation/widgets/motion/foreground_gate_diagnostics.h"

#include "motion_test_fixture.h"

#include <stdexcept>

using namespace kestrevan;

namespace {

class ForegroundGateDiagnosticsTest : public test::MotionTest {
protected:
    ~ForegroundGateDiagnosticsTest() override
    {
        ForegroundGateDiagnostics::clearBreathProbe(&radarA);
        ForegroundGateDiagnostics::clearBreathProbe(&radarB);
    }
    static QString line() { return ForegroundGateDiagnostics::line(&AppLifecycle::instance()); }
    int radarA = 0;
    int radarB = 0;
};

} // namespace

TEST_F(ForegroundGateDiagnosticsTest, TheLineReportsLifecycleTickersAndBreath)
{
    EXPECT_EQ(line(), "lifecycle=resumed focus=none tickers=unset breath=none");

    AppLifecycle::instance().resetForTesting();
    EXPECT_EQ(line(), "lifecycle=null focus=none tickers=unset breath=none");
    EXPECT_EQ(ForegroundGateDiagnostics::line(nullptr),
              "lifecycle=null focus=none tickers=unset breath=none");

    setLifecycle(LifecycleState::Resumed);
    TickersEnabled::app();
    ForegroundGateDiagnostics::setBreathProbe(&radarA, [] { return QStringLiteral("animating"); });
    EXPECT_EQ(line(), "lifecycle=resumed focus=none tickers=on breath=animating");

    setLifecycle(LifecycleState::Hidden);
    ForegroundGateDiagnostics::setBreathProbe(&radarA, [] { return std::optional<QString>(); });
    EXPECT_EQ(line(), "lifecycle=hidden focus=none tickers=off breath=none");
}

TEST_F(ForegroundGateDiagnosticsTest, AFailingProbeMakesTheWholeLineUnavailable)
{
    ForegroundGateDiagnostics::setBreathProbe(
        &radarA, []() -> std::optional<QString> { throw std::runtime_error("radar gone"); });
    EXPECT_EQ(line(), "unavailable");
}

TEST_F(ForegroundGateDiagnosticsTest, TheProbeSetLastOwnsTheSlot)
{
    ForegroundGateDiagnostics::setBreathProbe(&radarA, [] { return QStringLiteral("held"); });
    ForegroundGateDiagnostics::setBreathProbe(&radarB, [] { return QStringLiteral("still"); });
    ForegroundGateDiagnostics::clearBreathProbe(&radarA); // the earlier core leaves it alone
    EXPECT_TRUE(line().endsWith("breath=still"));
    ForegroundGateDiagnostics::clearBreathProbe(&radarB);
    EXPECT_FALSE(ForegroundGateDiagnostics::hasBreathProbe());
    EXPECT_TRUE(line().endsWith("breath=none"));
}
