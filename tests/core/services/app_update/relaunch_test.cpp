/*
 * Checks how a new instance is started once the running process is gone. Two tests compare the
 * generated shell command and its poll limit as plain values. The fixture tests write a real shell
 * script as the target, pass scheduleRelaunchAfterExit a start function that is real or made to
 * fail, then wait for the file the script leaves behind. Log lines reach `said` through `say`, so
 * the fallback from helper to direct start can be followed in order.
 */
#include "core/services/app_update/relaunch.h"
#include "core/utils/process_runner.h"
#include "temp_dir.h"
#include "wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

TEST(RelaunchCommands, TheHelperWaitsForThePidThenExecsTheTarget)
{
    // With `sh -c`, the argument after the script becomes $0 and the next one $1, so the target
    // path is never parsed as shell text. `kill -0` sends no signal and only tests whether the pid
    // exists. After 300 rounds of 0.2 s, or 60 s, the loop ends and `exec` runs even if the pid is
    // still alive.
    const RelaunchCommand helper = posixRelaunchCommand(4242, QStringLiteral("/opt/kestrevan/Kestrevan"));
    EXPECT_EQ(helper.executable, QStringLiteral("/bin/sh"));
    EXPECT_EQ(helper.arguments,
              (QStringList{"-c",
                           "i=0; while kill -0 4242 2>/dev/null && [ \"$i\" -lt 300 ]; do sleep 0.2; i=$((i+1)); "
                           "done; exec \"$1\"",
                           "kestrevan-relaunch", "/opt/kestrevan/Kestrevan"}));
    EXPECT_TRUE(helper.text().startsWith(QStringLiteral("/bin/sh -c i=0; while kill -0 4242 ")));

    const RelaunchCommand direct = directRelaunchCommand(QStringLiteral("/opt/kestrevan/Kestrevan"));
    EXPECT_EQ(direct.executable, QStringLiteral("/opt/kestrevan/Kestrevan"));
    EXPECT_TRUE(direct.arguments.isEmpty());
    EXPECT_EQ(direct.text(), QStringLiteral("/opt/kestrevan/Kestrevan"));
}

TEST(RelaunchCommands, ThePollLimitIsTheTimeoutOverThePollClamped)
{
    struct Row {
        std::chrono::milliseconds timeout;
        std::chrono::milliseconds poll;
        int limit;
    };
    // The division rounds up: 60001 / 200 is just over 300 and gives 301. A zero timeout still
    // gives one poll, and 100000 hours at 1 ms is capped at 1048576.
    const std::vector<Row> rows = {
        {60s, 200ms, 300},  {60001ms, 200ms, 301},          {1ms, 200ms, 1},
        {0ms, 200ms, 1},    {std::chrono::hours(100000), 1ms, 1048576},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.timeout.count());
        EXPECT_EQ(relaunchPollLimit(row.timeout, row.poll), row.limit);
    }
    EXPECT_EQ(relaunchPollLimit(), 300);
}

// A target that records whether `watched` still ran when it started, and its own path ($0).
class RelaunchTargetTest : public ::testing::Test {
protected:
    QString makeTarget(qint64 watched)
    {
        // Blanks and both kinds of quote in the folder and the file name.
        const QString folder = dir.filePath(QStringLiteral("it's a \"quoted\" dir"));
        EXPECT_TRUE(QDir().mkpath(folder));
        const QString target = folder + QStringLiteral("/run me 'now'.sh");
        // The script writes to a .tmp name and then renames it, so a test waiting for `out` to
        // exist can't read half an answer. `out` stands inside single quotes here and so must not
        // contain one itself.
        const QByteArray script = "#!/bin/sh\n"
                                  "if kill -0 " + QByteArray::number(watched) +
                                  " 2>/dev/null; then s=alive; else s=gone; fi\n"
                                  "printf '%s\\n%s\\n' \"$s\" \"$0\" > '" + out.toUtf8() + ".tmp'\n"
                                  "mv '" + out.toUtf8() + ".tmp' '" + out.toUtf8() + "'\n";
        QFile file(target);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return target;
    }

    QString written() const
    {
        QFile file(out);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // An empty result means the program started; a text is the reason it did not, and ends up in
    // the log line.
    static std::optional<QString> startForReal(const QString &program, const QStringList &arguments)
    {
        return ProcessRunner::instance().startDetached(program, arguments);
    }

    TempDir dir;
    // Initialised from `dir`, so it has to stay declared after it.
    QString out = dir.filePath(QStringLiteral("started"));
    QStringList said;
    std::function<void(const QString &)> say = [this](const QString &line) { said << line; };
};

TEST_F(RelaunchTargetTest, TheHelperStartsTheTargetOnlyAfterThePidExits)
{
    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());
    const qint64 pid = child.processId();
    const QString target = makeTarget(pid);

    EXPECT_TRUE(scheduleRelaunchAfterExit(say, pid, target, &startForReal));
    EXPECT_EQ(said, (QStringList{QStringLiteral("[Relaunch] starting helper: relaunch \"%1\" after pid %2 exits "
                                                "(timeout 60s) via /bin/sh")
                                     .arg(target)
                                     .arg(pid),
                                 QStringLiteral("[Relaunch] helper started")}));
    // kill() only sends the signal. waitForFinished() also reaps the child; until then it would
    // remain a zombie, for which `kill -0` still succeeds, and the helper would go on polling.
    child.kill();
    ASSERT_TRUE(child.waitForFinished());
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(out); }));
    // The target saw the child gone, and arrived intact as $1.
    EXPECT_EQ(written(), QStringLiteral("gone\n") + target + QStringLiteral("\n"));
}

TEST_F(RelaunchTargetTest, AHelperThatDoesNotStartFallsBackToTheDirectStart)
{
    // Far above the pids Linux hands out, so the script's own `kill -0` fails and it records
    // "gone".
    const QString target = makeTarget(999999999);
    QStringList started;
    const StartDetached firstFails = [&](const QString &program, const QStringList &arguments) -> std::optional<QString> {
        started << program;
        if (started.size() == 1)
            return QStringLiteral("no shell");
        return startForReal(program, arguments);
    };
    // The faked helper never runs, so pid 1 is not polled and the direct start happens without
    // waiting.
    EXPECT_TRUE(scheduleRelaunchAfterExit(say, 1, target, firstFails));
    EXPECT_EQ(started, (QStringList{QStringLiteral("/bin/sh"), target}));
    ASSERT_EQ(said.size(), 3);
    EXPECT_EQ(said[1], QStringLiteral("[Relaunch] helper failed to start: no shell — falling back to direct relaunch"));
    EXPECT_EQ(said[2], QStringLiteral("[Relaunch] direct relaunch started (may hand off to this exiting instance)"));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(out); }));
    EXPECT_EQ(written(), QStringLiteral("gone\n") + target + QStringLiteral("\n"));
}

TEST_F(RelaunchTargetTest, WhenNeitherStartsTheQuitGoesOnWithoutRelaunch)
{
    const StartDetached neither = [](const QString &, const QStringList &) -> std::optional<QString> {
        return QStringLiteral("out of processes");
    };
    // False is returned only after both starts have failed. The path need not exist, since the
    // fake runs nothing.
    EXPECT_FALSE(scheduleRelaunchAfterExit(say, 1, QStringLiteral("/opt/k/Kestrevan"), neither));
    EXPECT_EQ(said.last(),
              QStringLiteral("[Relaunch] direct relaunch failed: out of processes — exiting without relaunch"));
}

TEST(RelaunchTarget, IsTheResolvedRunningExecutable)
{
    const QString target = relaunchTarget();
    EXPECT_EQ(target, QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    EXPECT_TRUE(QFileInfo(target).isExecutable());
}

} // namespace
