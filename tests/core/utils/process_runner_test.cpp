#include "core/utils/process_runner.h"
#include "manual_clock.h"
#include "temp_dir.h"
#include "wait.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using kestrevan::ProcessOutcome;
using kestrevan::ProcessSpec;
using kestrevan::QProcessRunner;
using namespace kestrevan::test;

namespace {

const QString kHelper = QStringLiteral(KESTREVAN_TEST_HELPER);

class ProcessRunnerTest : public ::testing::Test {
protected:
    std::optional<ProcessOutcome> run(ProcessSpec spec)
    {
        std::optional<ProcessOutcome> outcome;
        int calls = 0;
        runner.run(spec, &context, [&](const ProcessOutcome &o) {
            outcome = o;
            ++calls;
        });
        waitUntil([&] { return outcome.has_value(); }, 30s);
        drainEvents();
        EXPECT_LE(calls, 1);
        return outcome;
    }

    static ProcessSpec helper(QStringList arguments)
    {
        ProcessSpec spec;
        spec.program = kHelper;
        spec.arguments = std::move(arguments);
        return spec;
    }

    QProcessRunner runner;
    QObject context;
};

} // namespace

TEST_F(ProcessRunnerTest, ReportsExitCodesAndOutput)
{
    struct Case {
        QStringList arguments;
        ProcessOutcome::Status status;
        int exitCode;
        QByteArray out;
        QByteArray err;
    };
    const Case cases[] = {
        {{"exit", "0"}, ProcessOutcome::Status::Finished, 0, {}, {}},
        {{"exit", "3"}, ProcessOutcome::Status::Finished, 3, {}, {}},
        {{"stderr", "oops"}, ProcessOutcome::Status::Finished, 0, {}, "oops"},
        // Arguments reach the child verbatim: no shell ever sees them.
        {{"echo-args", "a b", "$HOME", "; rm -rf /", "`id`"},
         ProcessOutcome::Status::Finished, 0, "a b\n$HOME\n; rm -rf /\n`id`\n", {}},
        {{"crash"}, ProcessOutcome::Status::Crashed, -1, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const auto outcome = run(helper(c.arguments));
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->status, c.status);
        EXPECT_EQ(outcome->exitCode, c.exitCode);
        EXPECT_EQ(outcome->standardOutput, c.out);
        if (c.status == ProcessOutcome::Status::Finished) {
            EXPECT_EQ(outcome->standardError, c.err);
        }
    }
}

TEST_F(ProcessRunnerTest, PassesEnvironmentWorkingDirectoryAndInput)
{
    ProcessSpec env = helper({"env", "KESTREVAN_PROBE"});
    env.environment = QProcessEnvironment();
    env.environment->insert("KESTREVAN_PROBE", "42");
    EXPECT_EQ(run(env)->standardOutput, "42");

    ProcessSpec inherited = helper({"env", "KESTREVAN_PROBE"});
    EXPECT_EQ(run(inherited)->standardOutput, "<unset>");

    TempDir dir;
    ProcessSpec pwd = helper({"pwd"});
    pwd.workingDirectory = dir.path();
    EXPECT_EQ(QDir(QString::fromLocal8Bit(run(pwd)->standardOutput)).canonicalPath(),
              QDir(dir.path()).canonicalPath());

    ProcessSpec cat = helper({"cat"});
    cat.standardInput = "through stdin";
    EXPECT_EQ(run(cat)->standardOutput, "through stdin");
}

TEST_F(ProcessRunnerTest, MissingProgramFailsToStart)
{
    ProcessSpec spec;
    spec.program = QStringLiteral("/nonexistent/kestrevan-no-such-tool");
    const auto outcome = run(spec);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, ProcessOutcome::Status::FailedToStart);
    EXPECT_FALSE(outcome->errorText.isEmpty());
    EXPECT_FALSE(outcome->succeeded());
}

TEST_F(ProcessRunnerTest, CapsCapturedOutput)
{
    const auto outcome = run(helper({"flood", QString::number(6 * 1024 * 1024)}));
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->succeeded());
    EXPECT_EQ(outcome->standardOutput.size(), kestrevan::ProcessRunner::kMaxCapturedBytes);
}

TEST_F(ProcessRunnerTest, KillsAChildThatOutlivesItsTimeoutOnTheManualClock)
{
    ManualClock clock;
    ScopedClockOverride override(clock);
    ProcessSpec spec = helper({"sleep", "60000"});
    spec.timeout = 2s;
    std::optional<ProcessOutcome> outcome;
    runner.run(spec, &context, [&](const ProcessOutcome &o) { outcome = o; });

    clock.advance(1999ms);
    drainEvents();
    EXPECT_FALSE(outcome);
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->status, ProcessOutcome::Status::TimedOut);
    EXPECT_EQ(outcome->errorText, "timed out after 2000 ms");
}

TEST_F(ProcessRunnerTest, DestroyedContextCancelsTheRunSilently)
{
    auto owner = std::make_unique<QObject>();
    bool called = false;
    runner.run(helper({"sleep", "60000"}), owner.get(), [&](const ProcessOutcome &) { called = true; });
    owner.reset(); // kills the child
    drainEvents();
    EXPECT_FALSE(called);
}

namespace {

// What one spawned child told its owner.
struct SpawnRecord {
    bool reported = false;
    QString error;
    kestrevan::ChildProcess *child = nullptr;
    QByteArray out;
    QByteArray err;
    std::optional<std::pair<int, bool>> exit; // code, crashed
    int exits = 0;
};

std::shared_ptr<SpawnRecord> spawnHelper(QProcessRunner &runner, QObject *context, const ProcessSpec &spec)
{
    auto record = std::make_shared<SpawnRecord>();
    runner.spawn(spec, context, [record](kestrevan::ChildProcess *child, const QString &error) {
        record->reported = true;
        record->error = error;
        record->child = child;
        if (!child)
            return;
        QObject::connect(child, &kestrevan::ChildProcess::standardOutput, child,
                         [record](const QByteArray &chunk) { record->out += chunk; });
        QObject::connect(child, &kestrevan::ChildProcess::standardError, child,
                         [record](const QByteArray &chunk) { record->err += chunk; });
        QObject::connect(child, &kestrevan::ChildProcess::exited, child,
                         [record](int code, bool crashed) {
                             record->exit = {code, crashed};
                             ++record->exits;
                         });
    });
    return record;
}

} // namespace

TEST_F(ProcessRunnerTest, SpawnedChildrenDeliverAllTheirOutputAndTheirExitExactlyOnce)
{
    struct Case {
        QStringList arguments;
        QByteArray out;
        QByteArray err;
        int exitCode;
        bool crashed;
    };
    const Case cases[] = {
        {{"echo-args", "first", "second"}, "first\nsecond\n", {}, 0, false},
        {{"stderr", "oops"}, {}, "oops", 0, false},
        {{"exit", "42"}, {}, {}, 42, false},
        {{"crash"}, {}, {}, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        auto record = spawnHelper(runner, &context, helper(c.arguments));
        // These children are done before their owner hears of them: nothing may be lost.
        ASSERT_TRUE(waitUntil([&] { return record->exit.has_value(); }, 30s));
        EXPECT_TRUE(record->error.isEmpty());
        EXPECT_EQ(record->out, c.out);
        EXPECT_EQ(record->err, c.err);
        EXPECT_EQ(record->exit->second, c.crashed);
        if (!c.crashed) {
            EXPECT_EQ(record->exit->first, c.exitCode);
        }
        drainEvents();
        EXPECT_EQ(record->exits, 1);
        delete record->child;
    }
}

TEST_F(ProcessRunnerTest, ASpawnedChildRunsUntilTerminatedOrKilled)
{
    for (const bool kill : {false, true}) {
        auto record = spawnHelper(runner, &context, helper({"sleep", "60000"}));
        ASSERT_TRUE(waitUntil([&] { return record->reported; }, 30s));
        ASSERT_TRUE(record->child);
        EXPECT_TRUE(record->child->isRunning());
        EXPECT_GT(record->child->processId(), 0);
        kill ? record->child->kill() : record->child->terminate();
        ASSERT_TRUE(waitUntil([&] { return record->exit.has_value(); }, 30s));
        EXPECT_TRUE(record->exit->second); // ended by the signal
        EXPECT_FALSE(record->child->isRunning());
        delete record->child;
    }
}

TEST_F(ProcessRunnerTest, AMissingProgramIsReportedInsteadOfAChild)
{
    ProcessSpec spec;
    spec.program = QDir::temp().filePath("kestrevan-no-such-program");
    auto record = spawnHelper(runner, &context, spec);
    ASSERT_TRUE(waitUntil([&] { return record->reported; }, 30s));
    EXPECT_EQ(record->child, nullptr);
    EXPECT_FALSE(record->error.isEmpty());
}
