/*
 * Exercises LinuxFolderApplier against a real temporary folder and a fake process runner, so files
 * are truly unpacked and written while no helper process starts. The fixture lays out an installed
 * folder, puts a release ZIP into the download directory and turns the asynchronous prepare() into
 * a plain return value. The tests then follow an update: whether the folder counts as installed,
 * what prepare() stages or refuses, and what launch() writes and starts. The runner is shared with
 * the applier, and its recorded detached starts show what would have run.
 */
#include "../coach_install/zip_fixture.h"
#include "core/services/app_update/binary_update_applier.h"
#include "core/services/app_update/linux_folder_applier.h"
#include "fake_process_runner.h"
#include "scoped_env.h"
#include "temp_dir.h"
#include "wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

constexpr char kFolderApplierScript[] = "#!/bin/sh\nexec sleep 30\n";
const AppVersion kFolderApplierTarget{1, 5, 0};

// An installed folder "<base>/apps/Kestrevan" holding the executable and its "VERSION".
class LinuxFolderApplierTest : public testing::Test {
protected:
    // Each call writes the files to disk as well as returning the inputs. A null version skips the
    // VERSION file but does not delete one left by an earlier call. The running version carries a
    // build suffix, so a stamp of "1.4.0" has to match "1.4.0+17", with or without a trailing
    // newline.
    LinuxFolderApplier::Inputs inputs(const QByteArray &version = "1.4.0\n")
    {
        executable = dir.write(QStringLiteral("apps/Kestrevan/Kestrevan"), kFolderApplierScript);
        if (!version.isNull())
            dir.write(QStringLiteral("apps/Kestrevan/VERSION"), version);
        LinuxFolderApplier::Inputs in;
        in.executable = executable;
        in.pid = 4242;
        in.cacheRoot = dir.filePath(QStringLiteral("cache"));
        in.runningVersion = QStringLiteral("1.4.0+17");
        in.runner = &runner;
        return in;
    }

    // The path is the applier's own download directory, cacheRoot plus "Kestrevan/update". A
    // second call overwrites the first ZIP.
    QString zip(const ZipFixture &fixture)
    {
        return dir.write(QStringLiteral("cache/Kestrevan/update/kestrevan-1.5.0.zip"), fixture.bytes());
    }

    ApplyOutcome prepare(LinuxFolderApplier &applier, const QString &file)
    {
        // The callback fills this local by reference, so the wait has to come before the return.
        // On a timeout the expectation fails and the caller still gets an ordinary failure, "no
        // answer".
        std::optional<ApplyOutcome> outcome;
        applier.prepare(file, kFolderApplierTarget, &context, [&](const ApplyOutcome &o) { outcome = o; });
        EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(ApplyOutcome::failure(QStringLiteral("no answer")));
    }

    TempDir dir;
    FakeProcessRunner runner;
    QObject context;
    QString executable;
};

// The top folder's name can vary because the applier picks the folder by its content; the version
// is what it compares with the target 1.5.0.
ZipFixture folderApplierRelease(const QByteArray &top = "Kestrevan", const QByteArray &version = "1.5.0\n")
{
    ZipFixture zip;
    // The mode means a regular file with rwxr-xr-x. Extraction has to carry it over, or the staged
    // application could not be started.
    zip.file(top + "/Kestrevan", kFolderApplierScript, 0100755)
        .file(top + "/VERSION", version)
        .file(top + "/libkestrevan_webengine.so", "module");
    return zip;
}

} // namespace

TEST_F(LinuxFolderApplierTest, DerivesItsPathsFromTheInstalledFolder)
{
    LinuxFolderApplier applier(inputs());
    // The applier reports resolved paths, so the expected ones must be resolved too, or the test
    // would fail where the temporary folder is reached through a symlink. The download directory
    // below is compared unresolved.
    const QString apps = QFileInfo(dir.filePath(QStringLiteral("apps"))).canonicalFilePath();
    EXPECT_EQ(applier.installedBundle(), apps + QStringLiteral("/Kestrevan"));
    // Staging and old folder are siblings of the installed one, so the swap can be done with plain
    // renames.
    EXPECT_EQ(applier.stagingDir(), apps + QStringLiteral("/.Kestrevan.update"));
    EXPECT_EQ(applier.stagedBundle(), apps + QStringLiteral("/.Kestrevan.update/Kestrevan"));
    EXPECT_EQ(applier.oldBundle(), apps + QStringLiteral("/Kestrevan.old"));
    EXPECT_EQ(applier.downloadDirectory(), dir.filePath(QStringLiteral("cache/Kestrevan/update")));
    EXPECT_EQ(applier.unsupportedReason(), std::nullopt);
}

TEST_F(LinuxFolderApplierTest, OnlyAFolderStampedWithTheRunningVersionIsInstalled)
{
    struct Row {
        const char *name;
        QByteArray version; // null: no "VERSION"
        bool noHome;
        // The exact text expected from unsupportedReason(); nullopt means the folder can be
        // updated.
        std::optional<QString> reason;
    };
    const QString notInstalled = QStringLiteral("not running from an installed Kestrevan folder");
    const Row rows[] = {
        {"stamped", "1.4.0", false, std::nullopt},
        {"no VERSION (a build tree)", QByteArray(), false, notInstalled},
        {"another version", "1.3.0", false, notInstalled},
        {"not a version", "latest", false, notInstalled},
        {"no HOME", "1.4.0", true, QStringLiteral("HOME is not set")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Without this the stamp of the row before would survive, and the row with a null version
        // would look installed.
        QFile::remove(dir.filePath(QStringLiteral("apps/Kestrevan/VERSION")));
        auto in = inputs(row.version);
        if (row.noHome)
            in.cacheRoot.clear();
        LinuxFolderApplier applier(in);
        EXPECT_EQ(applier.unsupportedReason(), row.reason);
        // The download directory depends on the cache root alone: a build tree still has one
        // although it cannot be updated.
        EXPECT_EQ(applier.downloadDirectory().has_value(), !row.noHome);
        if (row.reason) {
            // launch() checks the reason again by itself and must fail with the same text before
            // it starts anything.
            const ApplyOutcome launched = applier.launch();
            EXPECT_FALSE(launched.ok);
            EXPECT_EQ(launched.text, *row.reason);
            EXPECT_TRUE(runner.detachedStarts().isEmpty());
        }
    }
}

TEST_F(LinuxFolderApplierTest, WithoutHomeOrXdgCacheHomeThereIsNoDownloadFolder)
{
    ScopedEnv env;
    // By the XDG convention the cache root is XDG_CACHE_HOME or else a folder under HOME, so both
    // have to go.
    env.unset("HOME");
    env.unset("XDG_CACHE_HOME");
    auto in = inputs();
    // Just the cache root is taken from this process; the executable stays the fixture's, so the
    // missing home is the one possible reason for the refusal.
    in.cacheRoot = LinuxFolderApplier::Inputs::ofThisProcess(runner, in.runningVersion).cacheRoot;
    EXPECT_TRUE(in.cacheRoot.isEmpty());
    LinuxFolderApplier applier(in);
    EXPECT_EQ(applier.unsupportedReason(), QStringLiteral("HOME is not set"));
    EXPECT_EQ(applier.downloadDirectory(), std::nullopt);
}

TEST_F(LinuxFolderApplierTest, StagesTheOneQualifyingFolderUnderTheInstalledName)
{
    LinuxFolderApplier applier(inputs());
    dir.write(QStringLiteral("apps/.Kestrevan.update/leftover"), "old"); // from an earlier attempt
    // The folder name differs from the installed one on purpose: staging has to rename
    // "Kestrevan-1.5.0" to "Kestrevan".
    ZipFixture release = folderApplierRelease("Kestrevan-1.5.0");
    // Neither extra qualifies: the README is a loose file, and "other" has the right version but
    // no executable.
    release.file("README.txt", "notes").folder("other/").file("other/VERSION", "1.5.0");
    const QString file = zip(release);
    const ApplyOutcome outcome = prepare(applier, file);
    ASSERT_TRUE(outcome.ok) << outcome.toString().toStdString();
    const QString staged = applier.stagedBundle();
    EXPECT_TRUE(QFileInfo(staged + QStringLiteral("/Kestrevan")).isExecutable());
    EXPECT_TRUE(QFileInfo::exists(staged + QStringLiteral("/libkestrevan_webengine.so")));
    // Hidden entries are listed too, so neither the old leftover nor a remainder of the unpacking
    // can go unnoticed.
    EXPECT_EQ(QDir(applier.stagingDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Kestrevan")});
    EXPECT_FALSE(QFileInfo::exists(file)); // consumed by the extraction
}

TEST_F(LinuxFolderApplierTest, RefusesAnUpdateWithoutExactlyOneKestrevanFolder)
{
    struct Row {
        const char *name;
        ZipFixture zip;
        QString text;
    };
    const QString none = QStringLiteral("no Kestrevan folder inside the update");
    // Both A and B would qualify alone; the applier must refuse rather than choose one.
    ZipFixture two = folderApplierRelease("A");
    two.file("B/Kestrevan", kFolderApplierScript, 0100755).file("B/VERSION", "1.5.0");
    ZipFixture noExecutable;
    noExecutable.file("Kestrevan/VERSION", "1.5.0");
    // The right files at the top level of the ZIP do not count, because there is no folder to move
    // into place.
    ZipFixture loose;
    loose.file("Kestrevan", kFolderApplierScript, 0100755).file("VERSION", "1.5.0");
    // This entry would land outside the staging folder. It has to fail during extraction, hence
    // the different message, of which just the prefix is compared.
    ZipFixture slip;
    slip.file("../escape/Kestrevan", kFolderApplierScript);
    const Row rows[] = {
        {"no executable", noExecutable, none},
        {"another version", folderApplierRelease("Kestrevan", "1.4.9"), none},
        {"no VERSION", ZipFixture().file("Kestrevan/Kestrevan", kFolderApplierScript, 0100755), none},
        {"no top folder", loose, none},
        {"two folders", two, none},
        {"an escaping entry", slip, QStringLiteral("staging failed: ")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        LinuxFolderApplier applier(inputs());
        const ApplyOutcome outcome = prepare(applier, zip(row.zip));
        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.text.startsWith(row.text)) << outcome.text.toStdString();
        // A refused update must leave no staging folder behind, whether it failed during
        // extraction or in the search afterwards.
        EXPECT_FALSE(QFileInfo::exists(applier.stagingDir()));
    }
    LinuxFolderApplier applier(inputs());
    const ApplyOutcome unreadable = prepare(applier, dir.write(QStringLiteral("junk.zip"), "not a zip"));
    EXPECT_TRUE(unreadable.text.startsWith(QStringLiteral("staging failed: "))) << unreadable.text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(applier.stagingDir()));
}

TEST(LinuxFolderApplierScript, QuotesForTheShell)
{
    // A single quote cannot be escaped inside single quotes, so each one closes the string, adds
    // \' and opens it again: o'neil becomes 'o'\''neil'.
    EXPECT_EQ(shQuote(QStringLiteral("/Users/o'neil/Apps/Kestrevan")), QStringLiteral("'/Users/o'\\''neil/Apps/Kestrevan'"));
    EXPECT_EQ(shQuote(QStringLiteral("$HOME `x` \"y\"")), QStringLiteral("'$HOME `x` \"y\"'"));
    // An empty value still needs its quotes, or the shell would see no word at all.
    EXPECT_EQ(shQuote(QString()), QStringLiteral("''"));
    EXPECT_EQ(ApplyOutcome::success().toString(), QStringLiteral("ok"));
    EXPECT_EQ(ApplyOutcome::failure(QStringLiteral("x ")).toString(), QStringLiteral("failed: x"));
}

TEST_F(LinuxFolderApplierTest, LaunchWritesThePrivateScriptAndStartsItDetached)
{
    LinuxFolderApplier applier(inputs());
    const QStringList lines = applier.helperScript().split(QLatin1Char('\n'));
    // Guards the fixed indexes below, the highest of which is 9.
    ASSERT_GE(lines.size(), 10);
    EXPECT_EQ(lines[0], QStringLiteral("#!/bin/sh"));
    EXPECT_EQ(lines[2], QStringLiteral("PID=4242"));
    EXPECT_EQ(lines[9], QStringLiteral("start_app() {"));
    EXPECT_EQ(lines.last(), QString()); // ends with a newline
    // Both are macOS tools, which a script for Linux must not call.
    EXPECT_FALSE(applier.helperScript().contains(QStringLiteral("xattr")));
    EXPECT_FALSE(applier.helperScript().contains(QStringLiteral("/usr/bin/open")));

    const ApplyOutcome outcome = applier.launch();
    ASSERT_TRUE(outcome.ok) << outcome.toString().toStdString();
    const QString script = *applier.downloadDirectory() + QStringLiteral("/apply-update.sh");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), applier.helperScript());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(script).constData(), &info), 0);
    // The mask keeps the setuid, setgid and sticky bits in the comparison, so the mode must be
    // exactly owner read, write and execute.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(runner.detachedStarts(), (QList<QStringList>{{QStringLiteral("/bin/sh"), script}}));
    // The helper script must be the sole file, with no temporary one beside it. The fake runner
    // does not run it, so there is no log either.
    EXPECT_EQ(QDir(*applier.downloadDirectory()).entryList(QDir::Files), QStringList{QStringLiteral("apply-update.sh")});

    // Creates a staging folder by hand, so that the failing launch has something to remove.
    dir.write(QStringLiteral("apps/.Kestrevan.update/Kestrevan/VERSION"), "1.5.0");
    runner.failDetachedStarts(QStringLiteral("boom"));
    const ApplyOutcome failed = applier.launch();
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.text, QStringLiteral("could not start the update helper: boom"));
    EXPECT_FALSE(QFileInfo::exists(applier.stagingDir()));
}
