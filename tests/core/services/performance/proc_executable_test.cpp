/*
 * Checks the process helpers against real child processes, each held by a guard that kills and
 * reaps it when its scope ends, even if an assertion returns early.
 */
#include "core/services/performance/proc_reader.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

using namespace kestrevan;

namespace {

struct RunningChild {
    QProcess process;
    explicit RunningChild(const QString &program, const QStringList &arguments)
    {
        process.start(program, arguments);
        // processId() is 0 unless the child is running, so the start is awaited before a test
        // reads the pid.
        process.waitForStarted();
    }
    ~RunningChild()
    {
        process.kill();
        // A killed child keeps its pid until its parent waits for it, so without this the pid
        // could still seem to exist.
        process.waitForFinished();
    }
    qint64 pid() const { return process.processId(); }
};

} // namespace

// A process is matched by the file it runs, never by a path among its arguments.
TEST(ProcExecutableTest, MatchesTheRunningFileNotItsArguments)
{
    const QString helper = QStringLiteral(KESTREVAN_TEST_HELPER);
    RunningChild runsHelper(helper, {QStringLiteral("sleep"), QStringLiteral("20000")});
    RunningChild namesHelper(QStringLiteral("/bin/sleep"), {QStringLiteral("20"), helper});
    ASSERT_GT(runsHelper.pid(), 0);
    ASSERT_GT(namesHelper.pid(), 0);

    // The expected path is made canonical because the link in /proc names the resolved file, not a
    // symlink to it.
    EXPECT_EQ(readExecutablePath(QStringLiteral("/proc/%1").arg(runsHelper.pid())), QFileInfo(helper).canonicalFilePath());
    const QList<qint64> found = processesRunningExecutable(QStringLiteral("/proc"), helper);
    EXPECT_TRUE(found.contains(runsHelper.pid()));
    EXPECT_FALSE(found.contains(namesHelper.pid()));
    EXPECT_TRUE(processesRunningExecutable(QStringLiteral("/proc"), QStringLiteral("/no/such/file")).isEmpty());
}

TEST(ProcExecutableTest, ProcessExistsFollowsTheProcess)
{
    EXPECT_TRUE(processExists(getpid()));
    EXPECT_FALSE(processExists(0));
    EXPECT_FALSE(processExists(-1));
    qint64 pid = 0;
    {
        RunningChild child(QStringLiteral(KESTREVAN_TEST_HELPER), {QStringLiteral("sleep"), QStringLiteral("20000")});
        // Copied out because the child object is gone when the pid is checked again.
        pid = child.pid();
        EXPECT_TRUE(processExists(pid));
    }
    EXPECT_FALSE(processExists(pid)); // reaped by waitForFinished
}
