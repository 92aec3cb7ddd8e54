/*
 * Drives QuitSequence through its injected steps and a manual clock, so time limits of several
 * seconds are tested without waiting and the exit is recorded instead of ending the process. The
 * fixture supplies steps that answer at once; a test replaces one or more with a step that hangs
 * or fails, then checks the order of steps, the log lines and the exit code. A last test covers
 * relaunchLog(), which sends one message to two logs.
 */
#include "core/services/app_update/quit_sequence.h"
#include "core/services/coach/logs/coach_lifecycle_log.h"
#include "core/services/coach/logs/coach_log.h"
#include "manual_clock.h"
#include "temp_dir.h"
#include "wait.h"

#include <QFile>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// A step that never answers.
void hang(StepDone) {}

// The sequence on a manual clock, with its log and exit recorded.
class QuitSequenceTest : public ::testing::Test {
protected:
    // Each asynchronous step records its name and answers with a null exception pointer, meaning
    // success. A test that replaces a step also loses its entry in `ran`.
    QuitSequence::Steps steps()
    {
        QuitSequence::Steps steps;
        steps.scheduleRelaunch = [this](StepDone done) {
            ran << QStringLiteral("schedule");
            done(nullptr);
        };
        steps.stopCoach = [this](StepDone done) {
            ran << QStringLiteral("stop");
            done(nullptr);
        };
        steps.unregisterHotkeys = [this](StepDone done) {
            ran << QStringLiteral("hotkeys");
            done(nullptr);
        };
        steps.flushLog = [this](StepDone done) {
            ran << QStringLiteral("flush");
            done(nullptr);
        };
        // This step has no callback: it is finished when it returns and can fail just by throwing.
        steps.markBootStable = [this] { ran << QStringLiteral("stable"); };
        steps.log = [this](const QString &line) { lines << line; };
        // Returns to the caller, unlike a real exit, so code after the exit call would still run
        // here.
        steps.exit = [this](int code) {
            ran << QStringLiteral("exit");
            exitCode = code;
        };
        steps.clock = &clock;
        return steps;
    }

    ManualClock clock;
    QStringList ran;
    QStringList lines;
    // Unset until the sequence exits, which keeps "not yet" apart from exit code 0.
    // EXPECT_FALSE(exitCode) therefore tests for presence, not for the value.
    std::optional<int> exitCode;
};

TEST_F(QuitSequenceTest, RunsEveryStepInOrderThenExits0)
{
    QuitSequence sequence(steps());
    sequence.run();
    // The relaunch is scheduled before the slower stop, so a hanging coach cannot prevent it. As
    // the steps answer at once, run() gets to the exit without any move of the clock.
    EXPECT_EQ(ran, (QStringList{"stable", "schedule", "stop", "hotkeys", "flush", "exit"}));
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(lines, (QStringList{"[ShorebirdUpdateChecker] quit sequence start (relaunch: scheduled first)",
                                  "[ShorebirdUpdateChecker] quit sequence done, ending process"}));
    sequence.run(); // once
    EXPECT_EQ(ran.count(QStringLiteral("exit")), 1);
}

TEST_F(QuitSequenceTest, ACoachThatNeverStopsDelaysTheQuitBy8s)
{
    auto with = steps();
    with.stopCoach = hang;
    QuitSequence sequence(std::move(with));
    sequence.run();
    // One millisecond short of the limit, the next step must not have begun: steps run one after
    // another, not side by side.
    advanceSettling(clock, 7999ms);
    EXPECT_FALSE(exitCode);
    EXPECT_FALSE(ran.contains(QStringLiteral("hotkeys")));
    advanceSettling(clock, 1ms);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(lines, (QStringList{"[ShorebirdUpdateChecker] quit sequence start (relaunch: scheduled first)",
                                  "[ShorebirdUpdateChecker] stop coach timed out after 8000 ms, continuing",
                                  "[ShorebirdUpdateChecker] quit sequence done, ending process"}));
    // "stop" is absent because the hanging step records nothing; the later steps still run after
    // the timeout.
    EXPECT_EQ(ran, (QStringList{"stable", "schedule", "hotkeys", "flush", "exit"}));
}

TEST_F(QuitSequenceTest, EachStepIsBoundedByItsOwnLimit)
{
    struct Row {
        const char *name;
        // A pointer to member lets one loop replace a different step in each row.
        AsyncStep QuitSequence::Steps::*step;
        std::chrono::milliseconds limit;
    };
    const std::vector<Row> rows = {
        {"schedule relaunch", &QuitSequence::Steps::scheduleRelaunch, 5000ms},
        {"stop coach", &QuitSequence::Steps::stopCoach, 8000ms},
        {"unregister hotkeys", &QuitSequence::Steps::unregisterHotkeys, 2000ms},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The fixture serves all rows, so the results of the row before are cleared. The clock is
        // not reset: the second row starts at 5000 ms and must time out at 13000 ms, so a limit
        // has to count from the start of its step.
        lines.clear();
        exitCode.reset();
        auto with = steps();
        with.*(row.step) = hang;
        QuitSequence sequence(std::move(with));
        sequence.run();
        advanceSettling(clock, row.limit - 1ms);
        EXPECT_FALSE(exitCode);
        advanceSettling(clock, 1ms);
        EXPECT_EQ(exitCode, 0);
        EXPECT_TRUE(lines.contains(QStringLiteral("[ShorebirdUpdateChecker] %1 timed out after %2 ms, continuing")
                                       .arg(QString::fromLatin1(row.name))
                                       .arg(qint64(row.limit.count()))));
    }
}

TEST_F(QuitSequenceTest, FailingStepsAreLoggedAndTheQuitGoesOn)
{
    auto with = steps();
    // Three ways to fail are covered: an error passed to the callback, a throw before the callback
    // is used, and a throw from the step without a callback.
    with.scheduleRelaunch = [](StepDone done) { done(std::make_exception_ptr(std::runtime_error("no shell"))); };
    with.unregisterHotkeys = [](StepDone) { throw std::runtime_error("no display"); };
    with.markBootStable = [] { throw std::runtime_error("store closed"); };
    QuitSequence sequence(std::move(with));
    sequence.run();
    // The clock was not moved, so a failed step must let the sequence go on at once instead of
    // using up its limit.
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(lines.contains("[ShorebirdUpdateChecker] schedule relaunch failed: no shell, continuing"));
    EXPECT_TRUE(lines.contains("[ShorebirdUpdateChecker] unregister hotkeys failed: no display, continuing"));
    EXPECT_TRUE(lines.contains("[ShorebirdUpdateChecker] boot-stable mark failed: store closed, continuing"));
    EXPECT_TRUE(ran.contains(QStringLiteral("stop")));
}

TEST_F(QuitSequenceTest, TheFlushWaitsAtMost2s)
{
    auto with = steps();
    with.flushLog = hang;
    QuitSequence sequence(std::move(with));
    sequence.run();
    advanceSettling(clock, 1999ms);
    EXPECT_FALSE(exitCode);
    advanceSettling(clock, 1ms);
    EXPECT_EQ(exitCode, 0);
    // The flush has no line of its own.
    EXPECT_EQ(lines.size(), 2);
}

// Sees each coach-log line as written.
class LinesCoachLog final : public CoachLog {
public:
    void write(const QString &message) override { lines << message; }
    QStringList lines;
};

TEST(RelaunchLog, WritesTheLifecycleLogAndTheCoachLog)
{
    TempDir dir;
    // The log asks for its folder through this function, which refers to `dir`; `dir` is declared
    // first so that it outlives the log.
    CoachLifecycleLog lifecycle([&dir] { return dir.path(); });
    LinesCoachLog coachLog;
    relaunchLog(lifecycle, coachLog, QStringLiteral("[ShorebirdUpdateChecker] quit sequence done, ending process"));
    // The file is read just after the flush has settled, since the line may not be on disk before
    // that.
    ASSERT_TRUE(settles(lifecycle.flush()));
    const QString written = QString::fromUtf8(dir.read(QString::fromLatin1(CoachLifecycleLog::kFileName)));
    // The lifecycle log puts its own bracketed prefix and the "quit" tag before the message, while
    // the coach log below gets the bare message.
    EXPECT_TRUE(written.contains(QStringLiteral("] [quit] [ShorebirdUpdateChecker] quit sequence done, ending process\n")))
        << written.toStdString();
    EXPECT_EQ(coachLog.lines, QStringList{"[ShorebirdUpdateChecker] quit sequence done, ending process"});
}

} // namespace
