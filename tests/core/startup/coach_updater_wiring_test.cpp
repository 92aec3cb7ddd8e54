#include "core/services/coach/exit/coach_exit_guards.h"
#include "core/services/coach/game/game_monitor.h"
#include "core/services/coach/kestrevan_backend_service.h"
#include "core/services/coach/launch/coach_runtime_dir.h"
#include "core/services/coach/updates/coach_updater_service.h"
#include "core/services/performance/perf_monitor.h"
#include "core/startup/coach_updater_wiring.h"

#include "scoped_env.h"
#include "temp_dir.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrevan {
namespace {

TEST(CoachUpdaterWiringTest, TheFourCallbacksReachTheCoachAndTheGame)
{
    // The coach's processes are not ours here: the pre-launch kill signals nothing.
    test::ScopedEnv env;
    env.set(coach_guards::kTestHarnessVariable, "1");
    test::TempDir runtime;
    env.set(CoachRuntimeDir::kEnvVariable, runtime.path().toUtf8());
    CoachUpdaterService::Dependencies updater;
    KestrevanBackendService coach;
    test::TempDir proc;
    proc.write("4242/comm", "bash\n");
    GameMonitor game({.probe = {}, .procRoot = proc.path()});
    wireCoachUpdaterCallbacks(updater, coach, game);

    std::exception_ptr stopped = std::make_exception_ptr(1);
    updater.stopCoach([&stopped](const std::exception_ptr &error) { stopped = error; });
    EXPECT_FALSE(stopped);

    EXPECT_FALSE(updater.isCoachKnownDead()); // stopped, not degraded

    // A path with nothing there: the start reaches the launch, which fails and says so.
    test::TempDir bundle;
    const QString executable = bundle.filePath(QStringLiteral("Kestrevan Coach/Kestrevan Coach"));
    bool startDone = false;
    std::exception_ptr started;
    updater.startCoach(executable, [&](const std::exception_ptr &error) {
        startDone = true;
        started = error;
    });
    EXPECT_EQ(coach.customBinaryPath(), executable);
    ASSERT_TRUE(test::waitUntil([&] { return startDone; }));
    EXPECT_TRUE(started);
    EXPECT_TRUE(updater.isCoachKnownDead()); // the failed launch left the coach degraded

    std::optional<bool> busy;
    updater.isUserBusy([&busy](bool answer) { busy = answer; });
    ASSERT_TRUE(test::waitUntil([&] { return busy.has_value(); }));
    EXPECT_FALSE(*busy);
    proc.write("4343/comm", "dota2\n");
    busy.reset();
    updater.isUserBusy([&busy](bool answer) { busy = answer; });
    ASSERT_TRUE(test::waitUntil([&] { return busy.has_value(); }));
    EXPECT_TRUE(*busy);
}

// The updater's first check waits on this: it must run at the first start, once, and at once
// for whoever asks after a start.
TEST(CoachUpdaterWiringTest, WorkForTheRunningCoachWaitsForItsFirstStart)
{
    test::ScopedEnv env;
    env.set(coach_guards::kTestHarnessVariable, "1");
    test::TempDir runtime;
    env.set(CoachRuntimeDir::kEnvVariable, runtime.path().toUtf8());
    KestrevanBackendService coach;
    test::TempDir bundle;
    coach.setCustomBinaryPath(bundle.filePath(QStringLiteral("Kestrevan Coach/Kestrevan Coach")));

    std::vector<QString> ran;
    coach.whenFirstStartRequested([&ran] { ran.push_back(QStringLiteral("early")); });
    coach.whenFirstStartRequested({}); // nothing to hold
    EXPECT_TRUE(ran.empty());

    int starts = 0;
    auto start = [&] {
        coach.startBackend([&starts](const std::exception_ptr &) { ++starts; });
    };
    start();
    ASSERT_EQ(ran, std::vector<QString>{QStringLiteral("early")}); // before the launch goes on
    ASSERT_TRUE(test::waitUntil([&] { return starts == 1; }));

    coach.whenFirstStartRequested([&ran] { ran.push_back(QStringLiteral("late")); });
    EXPECT_EQ(ran, (std::vector<QString>{QStringLiteral("early"), QStringLiteral("late")}));
    start();
    ASSERT_TRUE(test::waitUntil([&] { return starts == 2; }));
    EXPECT_EQ(ran.size(), 2u); // a second start runs nothing again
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
