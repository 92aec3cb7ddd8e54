/*
 * Checks that GameLauncher opens the game's Steam URL through a URL launcher and brings its window
 * forward by running wmctrl. Both calls answer through a callback, which the fixture's run() waits
 * for and turns into a return value. The URL launcher, the search for the executable and the
 * process runner are all replaced by test doubles, so no real program is started.
 */
#include "core/utils/game_data/game_launcher.h"
#include "fake_process_runner.h"
#include "manual_clock.h"
#include "platform/url_launcher.h"
#include "recording_url_launcher.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

class GameLauncherTest : public ::testing::Test {
protected:
    // A launcher over the fake runner that finds wmctrl with `findExecutable`.
    GameLauncher withWmctrl(GameLauncher::ExecutableFinder findExecutable)
    {
        // No URL launcher is passed, so a launcher made here is fit for the activation tests only.
        return GameLauncher(nullptr, std::move(findExecutable), runner);
    }

    // Hands `call` the callback that stores the answer. A call that never answers comes back as an
    // error, so it cannot pass for a success.
    GameLaunchResult run(const std::function<void(GameLauncher::Done)> &call)
    {
        std::optional<GameLaunchResult> result;
        call([&](const GameLaunchResult &r) { result = r; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(GameLaunchResult{QStringLiteral("no answer")});
    }

    ManualClock clock;
    ScopedClockOverride clockOverride{clock};
    // Shared with the launcher, so a test can script the outcomes and read the recorded calls
    // while the launcher is using it.
    std::shared_ptr<FakeProcessRunner> runner = std::make_shared<FakeProcessRunner>(clock);
    QObject context;
};

} // namespace

TEST_F(GameLauncherTest, LaunchOpensTheSteamUrlThroughTheUrlLauncher)
{
    RecordingUrlLauncher launcher;
    GameLauncher game(&launcher);
    EXPECT_TRUE(run([&](auto done) { game.launch(&context, done); }).ok());
    EXPECT_EQ(launcher.opened, QList<QUrl>{QUrl("steam://rungameid/570")});

    // `game` keeps a pointer to this launcher, so the change takes effect on its next launch.
    launcher.answer = false;
    EXPECT_EQ(run([&](auto done) { game.launch(&context, done); }).error, "could not open steam://rungameid/570");
}

TEST_F(GameLauncherTest, LaunchWithoutAUrlLauncherIsAnError)
{
    GameLauncher game;
    EXPECT_EQ(run([&](auto done) { game.launch(&context, done); }).error,
              "no URL launcher is available to open steam://rungameid/570");
}

TEST_F(GameLauncherTest, ActivationRunsWmctrlUnderATimeLimitWhenInstalled)
{
    // Only the exact name wmctrl is found; an empty path for anything else means not installed.
    GameLauncher game = withWmctrl(
        [](const QString &name) { return name == "wmctrl" ? QStringLiteral("/usr/bin/wmctrl") : QString(); });
    runner->whenRun("/usr/bin/wmctrl", FakeProcessRunner::finished(1)); // no such window: not our concern
    EXPECT_TRUE(run([&](auto done) { game.activateMacOS(&context, done); }).ok());
    ASSERT_EQ(runner->calls().size(), 1);
    const ProcessSpec spec = runner->calls().constFirst();
    EXPECT_EQ(spec.arguments, (QStringList{"-a", "Dota 2"}));
    EXPECT_EQ(spec.timeout, GameLauncher::kActivateTimeout);

    // A tool that hangs is cut off at its limit and reported.
    runner->hangOn("/usr/bin/wmctrl");
    // run() does not fit here, because the clock has to be advanced between the call and the wait
    // for its answer.
    std::optional<GameLaunchResult> result;
    game.activateMacOS(&context, [&](const GameLaunchResult &r) { result = r; });
    clock.advance(GameLauncher::kActivateTimeout);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->ok());
}

TEST_F(GameLauncherTest, ActivationIsANoOpWithoutWmctrl)
{
    GameLauncher game = withWmctrl([](const QString &) { return QString(); });
    // A missing tool counts as success, and the empty call list shows that nothing was tried.
    EXPECT_TRUE(run([&](auto done) { game.activateMacOS(&context, done); }).ok());
    EXPECT_TRUE(runner->calls().isEmpty());
}

TEST_F(GameLauncherTest, AFailureToStartWmctrlReachesTheCaller)
{
    // The tool is found but cannot be started, which, unlike a missing tool or a non-zero exit
    // code, is an error.
    GameLauncher game = withWmctrl([](const QString &) { return QStringLiteral("/opt/wmctrl"); });
    runner->whenRun("/opt/wmctrl", FakeProcessRunner::failedToStart());
    EXPECT_FALSE(run([&](auto done) { game.activateMacOS(&context, done); }).ok());
}
