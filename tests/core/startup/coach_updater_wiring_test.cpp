#include "core/services/coach/coach_updater_service.h"
#include "core/services/coach/game_monitor.h"
#include "core/services/coach/kestrevan_backend_service.h"
#include "core/services/performance/perf_monitor.h"
#include "core/startup/coach_updater_wiring.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

namespace kestrevan {
namespace {

TEST(CoachUpdaterWiringTest, TheFourCallbacksReachTheCoachAndTheGame)
{
    CoachUpdaterService updater;
    KestrevanBackendService coach;
    GameMonitor game;
    test::TempDir proc;
    proc.write("4242/comm", "bash\n");
    game.setProcRootForTesting(proc.path());
    wireCoachUpdaterCallbacks(updater, coach, game);

    std::exception_ptr stopped = std::make_exception_ptr(1);
    updater.stopCoachCallback([&stopped](const std::exception_ptr &error) { stopped = error; });
    EXPECT_FALSE(stopped);

    std::exception_ptr started;
    updater.startCoachCallback(QStringLiteral("/opt/coach/Kestrevan Coach"),
                               [&started](const std::exception_ptr &error) { started = error; });
    EXPECT_EQ(coach.customBinaryPath(), QStringLiteral("/opt/coach/Kestrevan Coach"));
    EXPECT_TRUE(started); // no launcher yet: an error, never a pretended start

    bool busy = true;
    updater.isUserBusy([&busy](bool answer) { busy = answer; });
    EXPECT_FALSE(busy);
    proc.write("4343/comm", "dota2\n");
    updater.isUserBusy([&busy](bool answer) { busy = answer; });
    EXPECT_TRUE(busy);

    EXPECT_FALSE(updater.isCoachKnownDead()); // stopped, not degraded
}

TEST(CoachUpdaterWiringTest, TheMonitorFollowsTheInstalledCoachVersion)
{
    CoachUpdaterService updater;
    PerfMonitor perf;
    updater.setInstalledVersionForTesting(QStringLiteral("1.8.2"));
    updater.setStateForTesting(CoachUpdaterState::readyToInstall);
    wireCoachVersion(updater, perf);
    EXPECT_EQ(perf.snapshot(false).coachVersion, QStringLiteral("1.8.2"));
    EXPECT_EQ(updater.autoInstallAttempts(), 1);

    updater.setInstalledVersionForTesting(QStringLiteral("1.8.3"));
    EXPECT_EQ(perf.snapshot(false).coachVersion, QStringLiteral("1.8.3"));
}

} // namespace
} // namespace kestrevan
