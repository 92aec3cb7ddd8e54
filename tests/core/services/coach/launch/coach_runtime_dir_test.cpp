/*
 * Checks where the coach's runtime folder is placed, when that folder is refused, and what its
 * files are called. The path comes from the environment variable, else from the user's caches
 * folder, else from the working directory; resolve() then tries to create the folder and make it
 * private. A folder that cannot be created or is refused still yields an object with its path, so
 * the refusal has to be read separately. Several tests set or unset the real environment variable,
 * which must be in place before resolve() is called.
 */
#include "core/services/coach/launch/coach_runtime_dir.h"

#include "console_capture.h"
#include "scoped_env.h"
#include "temp_dir.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace kestrevan;

namespace {

// Starts from an empty environment, so a case sees just the variables it names and nothing from
// the machine running it.
QProcessEnvironment environment(std::initializer_list<std::pair<const char *, const char *>> values)
{
    QProcessEnvironment env;
    for (const auto &[name, value] : values)
        env.insert(QString::fromUtf8(name), QString::fromUtf8(value));
    return env;
}

// Blankness is judged on trimmed text, but a value that is used keeps its spaces: " /run/k " comes
// back unchanged while "   " falls through. HOME only has to be non-empty for the caches folder to
// be used, and the folder itself comes from the second argument.
TEST(CoachRuntimeDir, ResolvesTheInjectedPathThenTheCachesFolderThenTheWorkingDirectory)
{
    struct Case {
        const char *name;
        QProcessEnvironment env;
        QString expected;
    };
    const QString caches = QStringLiteral("/home/u/.cache/Kestrevan");
    const std::vector<Case> cases = {
        {"injected", environment({{"KESTREVAN_RUNTIME_DIR", "/run/k"}, {"HOME", "/home/u"}}), "/run/k"},
        {"injected keeps its spaces", environment({{"KESTREVAN_RUNTIME_DIR", " /run/k "}}), " /run/k "},
        {"blank injected falls through", environment({{"KESTREVAN_RUNTIME_DIR", "   "}, {"HOME", "/home/u"}}),
         caches + "/runtime"},
        {"empty injected falls through", environment({{"KESTREVAN_RUNTIME_DIR", ""}, {"HOME", "/home/u"}}),
         caches + "/runtime"},
        {"home", environment({{"HOME", "/home/u"}}), caches + "/runtime"},
        {"empty home", environment({{"HOME", ""}}), "./kestrevan_runtime"},
        {"nothing", environment({}), "./kestrevan_runtime"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CoachRuntimeDir::resolveRuntimeDirPath(c.env, caches), c.expected);
    }
}

TEST(CoachRuntimeDir, DefaultsToRuntimeInTheUsersCachesFolderAndCreatesIt)
{
    test::TempHome home;
    // An injected path would win over the default, so one left in the environment would hide the
    // case tested here.
    qunsetenv(CoachRuntimeDir::kEnvVariable);

    const CoachRuntimeDir dir = CoachRuntimeDir::resolve();

    EXPECT_EQ(dir.path(), home.cachesDirectory() + "/runtime");
    const QFileInfo info(dir.path());
    ASSERT_TRUE(info.isDir());
    // Group and others must have neither read nor write access; the masked permissions have to
    // come out empty.
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}

TEST(CoachRuntimeDir, AnUncreatableDirectoryIsStillAnswered)
{
    test::TempHome home;
    // A regular file where a parent folder is needed makes creation fail for any user, root
    // included, which removing write permission would not do.
    const QString blocker = home.dir().write("file", "x");
    qputenv(CoachRuntimeDir::kEnvVariable, (blocker + "/runtime").toUtf8());

    const CoachRuntimeDir dir = CoachRuntimeDir::resolve();
    // Unset as soon as resolve() has read it, so later tests in the process do not pick up this
    // path; the object already holds its own.
    qunsetenv(CoachRuntimeDir::kEnvVariable);

    EXPECT_EQ(dir.path(), blocker + "/runtime");
    EXPECT_FALSE(QFileInfo::exists(dir.path()));
    EXPECT_EQ(dir.heartbeatPath(), blocker + "/runtime/heartbeat.json");
}

// Returns the permission bits together with setuid, setgid and sticky. lstat does not follow
// links, so callers pass a link's target to get the mode of the folder behind it.
mode_t folderModeOf(const QString &path)
{
    // Zeroed first, so a path that cannot be read yields mode 0 instead of leftover memory.
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

// A folder open to everyone that belongs to another user: made and handed over when the tests run
// as root, else the root folder, which is never ours then.
QString anotherUsersFolder(const test::TempDir &dir)
{
    // Without root rights a folder cannot be given away, so an existing one has to serve. As root,
    // "/" would be our own, hence the other branch.
    if (::geteuid() != 0)
        return QStringLiteral("/");
    const QString folder = dir.filePath(QStringLiteral("theirs"));
    const QByteArray name = QFile::encodeName(folder);
    // mkdir's mode is cut down by the umask, so chmod sets 0777 explicitly. chown comes last and
    // stops the folder from being ours.
    if (::mkdir(name.constData(), 0777) != 0 || ::chmod(name.constData(), 0777) != 0 ||
        ::chown(name.constData(), 65534, 65534) != 0)
        ADD_FAILURE() << "cannot make another user's folder";
    return folder;
}

// A folder of ours is tightened to 0700 and used; a link, another user's folder or a plain file is
// refused and left as it was. A link is refused even when it leads to our own folder, so ownership
// of the target does not excuse it.
TEST(CoachRuntimeDir, OnlyAPrivateFolderOfOursIsUsed)
{
    test::TempDir dir;
    test::ScopedEnv env;
    const QString ours = dir.filePath(QStringLiteral("ours"));
    const QString theirs = anotherUsersFolder(dir);
    const QString file = dir.write("file", "x");
    QDir().mkpath(ours);
    struct Case {
        const char *name;
        QString path;
        // Applied by the loop only when the target is our folder; for the other cases it just
        // records the mode found.
        mode_t modeBefore; // of `path`, or of the folder a link points to
        std::optional<QString> refusal;
        mode_t modeAfter;
    };
    // The modes of the foreign folder and the file are read here, before resolve() runs, so using
    // them as modeAfter proves that a refusal changes nothing. The link to our folder starts at
    // 0777 and must stay 0777, though the same folder given directly becomes 0700.
    const std::vector<Case> cases = {
        {"ours, open to everyone: made private", ours, 0777, std::nullopt, 0700},
        {"ours, group-readable: made private", ours, 0750, std::nullopt, 0700},
        {"ours and private", ours, 0700, std::nullopt, 0700},
        {"a link to our own folder", dir.filePath("link-to-ours"), 0777,
         "Coach runtime folder refused (a symbolic link): " + dir.filePath("link-to-ours"), 0777},
        {"a link to another user's folder", dir.filePath("link-to-theirs"), folderModeOf(theirs),
         "Coach runtime folder refused (a symbolic link): " + dir.filePath("link-to-theirs"),
         folderModeOf(theirs)},
        {"another user's folder", theirs, folderModeOf(theirs),
         QStringLiteral("Coach runtime folder refused (owned by uid %1): %2")
             .arg(QFileInfo(theirs).ownerId())
             .arg(theirs),
         folderModeOf(theirs)},
        {"a file", file, folderModeOf(file), "Coach runtime folder refused (not a folder): " + file,
         folderModeOf(file)},
    };
    QFile::link(ours, dir.filePath("link-to-ours"));
    QFile::link(theirs, dir.filePath("link-to-theirs"));

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The mode that matters is that of the folder behind a link, because lstat on the link
        // would give the link's own bits.
        const QString target = QFileInfo(c.path).isSymLink() ? QFileInfo(c.path).symLinkTarget() : c.path;
        // Our folder is shared by several cases and earlier ones leave it at 0700, so its starting
        // mode is set again before the call.
        if (target == ours)
            ::chmod(QFile::encodeName(ours).constData(), c.modeBefore);
        env.set(CoachRuntimeDir::kEnvVariable, QFile::encodeName(c.path));
        // Has to exist before resolve() to catch its line, and is made anew per case so that a
        // refusal from an earlier case cannot satisfy the check.
        test::ConsoleCapture console;

        const CoachRuntimeDir resolved = CoachRuntimeDir::resolve();

        // The path is answered even when refused; refusal() is what tells the two outcomes apart.
        EXPECT_EQ(resolved.path(), c.path);
        EXPECT_EQ(resolved.refusal().value_or("none").toStdString(),
                  c.refusal.value_or("none").toStdString());
        EXPECT_EQ(folderModeOf(target), c.modeAfter);
        if (c.refusal) {
            EXPECT_TRUE(console.lines().contains("[Backend] " + *c.refusal)) << console.text().toStdString();
        }
    }
}

// The names are a contract with whatever else opens these files, so a rename must fail here. The
// object is built straight from a path, without resolve(), so /r does not need to exist.
TEST(CoachRuntimeDir, NamesEachFileInsideTheDirectory)
{
    const CoachRuntimeDir dir(QStringLiteral("/r"));
    const std::vector<std::pair<QString, const char *>> files = {
        {dir.heartbeatPath(), "/r/heartbeat.json"},
        {dir.sessionPath(), "/r/session.json"},
        {dir.sentinelBeaconPath(), "/r/sentinel.json"},
        {dir.episodePath(), "/r/episode.json"},
        {dir.faulthandlerDumpPath(), "/r/faulthandler.dump"},
        {dir.flightRecorderPath(), "/r/flight_recorder.bin"},
        {dir.flightRecorderPrevPath(), "/r/flight_recorder.bin.prev"},
        {dir.flightRecorderNdjsonPath(), "/r/flight_recorder.ndjson"},
        {dir.spoolDirPath(), "/r/spool"},
        {dir.outboxDirPath(), "/r/outbox"},
        {dir.shutdownExpectedHintPath(), "/r/shutdown_expected.marker"},
        {dir.cleanExitMarkerPath(), "/r/clean_exit.marker"},
        {dir.forensicsDonePath(), "/r/forensics_done.json"},
        {dir.coachControlPath(), "/r/coach_control.json"},
    };
    for (const auto &[actual, expected] : files)
        EXPECT_EQ(actual, QString::fromUtf8(expected));
}

} // namespace
