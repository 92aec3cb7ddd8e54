// The apply script run for real: /bin/sh, real renames, real child processes.
#include "../coach_install/zip_fixture.h"
#include "core/services/app_update/linux_folder_applier.h"
#include "core/utils/process_runner.h"
#include "scoped_env.h"
#include "temp_dir.h"
#include "wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <signal.h>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// An installed folder whose path holds a single quote and a space, a release ZIP of the next
// version, and a `sleep` child standing in for the running application.
class LinuxFolderSwapTest : public testing::Test {
protected:
    LinuxFolderSwapTest()
    {
        markers = dir.filePath(QStringLiteral("markers"));
        QDir().mkpath(markers);
        installed = dir.filePath(QStringLiteral("o'neil apps/Kestrevan"));
        // sleepProgram is still empty at this point, so app() gets its path through the lookup in
        // sleepOrDefault().
        dir.write(QStringLiteral("o'neil apps/Kestrevan/Kestrevan"), app("old", true));
        // The script starts this file directly when it falls back to the old version, so it needs
        // the execute bit.
        QFile::setPermissions(installed + QStringLiteral("/Kestrevan"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        dir.write(QStringLiteral("o'neil apps/Kestrevan/VERSION"), "1.4.0\n");
        sleepProgram = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    }

    ~LinuxFolderSwapTest() override
    {
        // The applications the script started are no children of ours.
        for (const QString &name : {QStringLiteral("old"), QStringLiteral("new")}) {
            // A missing or empty marker converts to 0. The check below matters, because kill()
            // with 0 would signal the test's own process group.
            const qint64 pid = marker(name).trimmed().toLongLong();
            if (pid > 0)
                ::kill(pid_t(pid), SIGKILL);
        }
        stand.kill();
        stand.waitForFinished();
    }

    // An executable that records its pid under `name` and keeps running, or exits at once.
    QByteArray app(const char *name, bool keepsRunning) const
    {
        // The shell writes its own pid and then replaces itself by exec, so the recorded pid is
        // also that of the running sleep and the destructor can kill it. The variant that exits at
        // once still leaves its marker as proof that it was started.
        QByteArray script = "#!/bin/sh\necho $$ > '" + QFile::encodeName(markers) + "/" + name + "'\n";
        return script + (keepsRunning ? "exec " + QFile::encodeName(sleepOrDefault()) + " 30\n" : "exit 0\n");
    }

    QString sleepOrDefault() const
    {
        // Gives an absolute path, so the applications do not depend on the PATH that one test
        // changes.
        return sleepProgram.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("sleep")) : sleepProgram;
    }

    QByteArray marker(const QString &name) const
    {
        QFile file(markers + QLatin1Char('/') + name);
        // Empty means that the application has not been started, or has created the file but not
        // yet written its pid; pollers treat both as "not yet".
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QByteArray installedVersion() const
    {
        QFile file(installed + QStringLiteral("/VERSION"));
        // Also empty while the script is between its two renames, when no installed folder exists.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Stages the release (whose application keeps running or not) and returns the applier.
    std::unique_ptr<LinuxFolderApplier> staged(bool newKeepsRunning)
    {
        // Started first because the applier needs its pid. Its 60 seconds outlast the longest
        // single wait in the tests, 30 seconds, so it does not end by itself during one.
        stand.start(sleepOrDefault(), {QStringLiteral("60")});
        EXPECT_TRUE(stand.waitForStarted());
        LinuxFolderApplier::Inputs inputs;
        inputs.executable = installed + QStringLiteral("/Kestrevan");
        inputs.pid = stand.processId();
        inputs.cacheRoot = dir.filePath(QStringLiteral("cache"));
        inputs.runningVersion = QStringLiteral("1.4.0");
        // The applier keeps using the fixture's runner after this method returns, so it must not
        // outlive the fixture.
        inputs.runner = &runner;
        auto applier = std::make_unique<LinuxFolderApplier>(inputs);

        ZipFixture release;
        release.file("Kestrevan/Kestrevan", app("new", newKeepsRunning), 0100755)
            .file("Kestrevan/VERSION", "1.5.0\n")
            .file("Kestrevan/libkestrevan_webengine.so", "module");
        const QString file = dir.write(QStringLiteral("release.zip"), release.bytes());
        std::optional<ApplyOutcome> outcome;
        applier->prepare(file, AppVersion{1, 5, 0}, &context, [&](const ApplyOutcome &o) { outcome = o; });
        EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); }));
        // An EXPECT, since ASSERT cannot be used in a function that returns a value. The first
        // operand keeps a timeout from reading an empty optional.
        EXPECT_TRUE(outcome && outcome->ok);
        return applier;
    }

    // The application exits: the script's wait ends.
    void exitApplication()
    {
        stand.kill();
        // Collecting the child matters: until then a killed process keeps its entry, and a check
        // by pid would still find it.
        stand.waitForFinished();
    }

    bool scriptEnded(const LinuxFolderApplier &applier) const
    {
        QFile log(*applier.downloadDirectory() + QStringLiteral("/apply-update.log"));
        if (!log.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = log.readAll();
        // Each phrase marks one way for the script to end, so these texts must change together
        // with the script's messages. A match says that the line was logged, not that the clean-up
        // after it is finished.
        return text.contains("apply-update done") || text.contains("restoring") || text.contains("aborting") ||
               text.contains("could not move");
    }

    TempDir dir;
    QProcessRunner runner;
    QObject context;
    QProcess stand;
    QString markers;
    QString installed;
    QString sleepProgram;
};

} // namespace

TEST_F(LinuxFolderSwapTest, SwapsOnceTheApplicationHasExitedAndStartsTheNewOne)
{
    auto applier = staged(true);
    ASSERT_TRUE(applier->launch().ok);
    // The script has started and polls while the application runs.
    ASSERT_TRUE(waitUntil([&] { return QFile(*applier->downloadDirectory() + "/apply-update.log").size() > 0; }, 15s));
    // While the application runs, the script may wait but must not touch the installed folder.
    EXPECT_EQ(installedVersion(), "1.4.0\n");
    EXPECT_TRUE(marker(QStringLiteral("new")).isEmpty());
    exitApplication();
    ASSERT_TRUE(waitUntil([&] { return !marker(QStringLiteral("new")).isEmpty(); }, 15s));
    // The new application's marker can appear before the script has finished with the old folder,
    // so the checks below wait for the log as well.
    ASSERT_TRUE(waitUntil([&] { return scriptEnded(*applier); }, 15s));
    EXPECT_EQ(installedVersion(), "1.5.0\n");
    EXPECT_FALSE(QFileInfo::exists(applier->oldBundle()));
    EXPECT_TRUE(QFileInfo::exists(installed + QStringLiteral("/libkestrevan_webengine.so")));
    EXPECT_FALSE(QFileInfo::exists(applier->stagingDir()));
    EXPECT_TRUE(marker(QStringLiteral("old")).isEmpty());
}

TEST_F(LinuxFolderSwapTest, ASecondRenameThatFailsPutsTheOldFolderBackAndStartsIt)
{
    auto applier = staged(true);
    ASSERT_TRUE(applier->launch().ok);
    // Removed while the script still waits for the application. The installed folder can then be
    // moved aside, but nothing is left to move into its place, so the second rename fails.
    ASSERT_TRUE(QDir(applier->stagedBundle()).removeRecursively());
    exitApplication();
    ASSERT_TRUE(waitUntil([&] { return !marker(QStringLiteral("old")).isEmpty(); }, 15s));
    ASSERT_TRUE(waitUntil([&] { return scriptEnded(*applier); }, 15s));
    EXPECT_EQ(installedVersion(), "1.4.0\n");
    EXPECT_FALSE(QFileInfo::exists(applier->stagingDir()));
}

TEST_F(LinuxFolderSwapTest, ANewApplicationThatExitsAtOnceIsRolledBack)
{
    // The new application ends with status 0, yet ending so soon counts as a failed start.
    auto applier = staged(false);
    ASSERT_TRUE(applier->launch().ok);
    exitApplication();
    ASSERT_TRUE(waitUntil([&] { return !marker(QStringLiteral("old")).isEmpty(); }, 20s));
    // Shows that the swap really took place, so the 1.4.0 below is a restored folder and not one
    // that was never replaced.
    EXPECT_FALSE(marker(QStringLiteral("new")).isEmpty());
    EXPECT_EQ(installedVersion(), "1.4.0\n");
    // There is no further wait, so both folders must be gone by the time the old application
    // records its pid.
    EXPECT_FALSE(QFileInfo::exists(applier->oldBundle()));
    EXPECT_FALSE(QFileInfo::exists(applier->stagingDir()));
}

TEST_F(LinuxFolderSwapTest, AnApplicationThatNeverExitsIsLeftAlone)
{
    auto applier = staged(true);
    // A `sleep` that returns at once makes the 600 polls instant.
    const QString stubs = dir.filePath(QStringLiteral("stubs"));
    dir.write(QStringLiteral("stubs/sleep"), "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(stubs + QStringLiteral("/sleep"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ScopedEnv env;
    // The stub folder comes first, so a bare "sleep" in the script finds it. This has to be set
    // before launch(), because the helper inherits the environment at its start.
    env.set("PATH", QFile::encodeName(stubs) + ":" + qgetenv("PATH"));
    ASSERT_TRUE(applier->launch().ok);
    // The log line comes first, then the staging folder goes.
    ASSERT_TRUE(waitUntil([&] { return scriptEnded(*applier) && !QFileInfo::exists(applier->stagingDir()); }, 30s));
    EXPECT_EQ(installedVersion(), "1.4.0\n");
    EXPECT_FALSE(QFileInfo::exists(applier->oldBundle()));
    // Giving up must not end the running application, nor start a second one beside it.
    EXPECT_EQ(stand.state(), QProcess::Running);
    EXPECT_TRUE(marker(QStringLiteral("new")).isEmpty());
    EXPECT_TRUE(marker(QStringLiteral("old")).isEmpty());
}
