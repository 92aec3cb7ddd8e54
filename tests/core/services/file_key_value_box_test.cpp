/*
 * Checks boxes that write on each change, then the storage service built on such files. A write
 * prepares a temporary copy and renames it over the box file, which is why a cut-off write leaves
 * the old content, a link is replaced and not followed, and the new file is owner-only. Content
 * that cannot be used is moved aside under a ".corrupt-" name and the box starts empty. The
 * service does the same for its boxes at initialize, reports each one moved to the error sink and
 * clears away stale temporary copies.
 */
#include "core/errors/file_system_exception.h"
#include "core/services/file_key_value_box.h"
#include "fake_services.h"
#include "core/services/storage_service.h"
#include "temp_dir.h"
#include "wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <functional>

#include <stdexcept>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// Gives an empty object for a missing or broken file as well, so comparing with a non-empty object
// also proves that the file exists and parses.
QJsonObject fileContent(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Includes hidden files, so a temporary copy would show up whatever its name, and sorts by name so
// that two listings can be compared directly.
QStringList boxSiblings(const TempDir &dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

TEST(FileKeyValueBox, ChangesReachTheFileAndSurviveReopening)
{
    TempDir dir;
    auto box = FileKeyValueBox::open(dir.path(), "gsi_box");
    EXPECT_TRUE(box->keys().isEmpty());
    box->put("auto_hide_during_matches", false);
    box->put("ui_scale", 1.25);
    box->put("nested", QJsonObject{{"a", QJsonArray{1, "two"}}});
    box->put("gone", "x");
    box->remove({"gone", "never-there"});

    // Opened while the first box is still alive and without a flush, so the values can only come
    // from what each put already wrote.
    auto reopened = FileKeyValueBox::open(dir.path(), "gsi_box");
    // The keys come back sorted, not in the order of the puts: "nested" was put after "ui_scale"
    // but is listed before it.
    EXPECT_EQ(reopened->keys(), (QStringList{"auto_hide_during_matches", "nested", "ui_scale"}));
    EXPECT_EQ(reopened->get("ui_scale"), QJsonValue(1.25));
    EXPECT_EQ(reopened->get("nested"), QJsonValue(QJsonObject{{"a", QJsonArray{1, "two"}}}));
    EXPECT_EQ(reopened->get("gone"), std::nullopt);

    // Boxes hold tokens: owner-only.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(box->filePath()).constData(), &info), 0);
    // The mask drops the file type bits and leaves the permissions alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    reopened->clear();
    EXPECT_TRUE(FileKeyValueBox::open(dir.path(), "gsi_box")->keys().isEmpty());
}

TEST(FileKeyValueBox, AWorldReadableBoxFileBecomesOwnerOnlyAtTheNextWrite)
{
    TempDir dir;
    const QString path = dir.write("auth_box.box.json", R"({"steam_id":"765"})");
    // Set explicitly, because the mode of a freshly created file depends on the umask of the
    // process running the test.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    auto box = FileKeyValueBox::open(dir.path(), "auth_box");
    box->put("firebase_uid", "uid-1");

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(FileKeyValueBox, AWriteCutShortBeforeTheRenameLeavesThePreviousContent)
{
    TempDir dir;
    auto box = FileKeyValueBox::open(dir.path(), "auth_box");
    box->put("steam_id", "765");
    const QStringList before = boxSiblings(dir);

    // The hook runs when the new content is prepared but not yet renamed into place, so throwing
    // here stands for a crash at the last moment before the change counts. The exception has to
    // pass through put and clear to the caller, and both must undo their change in memory.
    box->setBeforeReplaceHookForTesting([] { throw std::runtime_error("power cut"); });
    EXPECT_THROW(box->put("steam_id", "999"), std::runtime_error);
    EXPECT_THROW(box->clear(), std::runtime_error);

    EXPECT_EQ(box->get("steam_id"), QJsonValue("765")); // memory matches the file
    EXPECT_EQ(fileContent(box->filePath()), (QJsonObject{{"steam_id", "765"}}));
    EXPECT_EQ(boxSiblings(dir), before); // no temporary file left behind

    // An empty hook takes the failure away; the same put then goes through, so the failed attempts
    // left the box usable.
    box->setBeforeReplaceHookForTesting({});
    box->put("steam_id", "999");
    EXPECT_EQ(fileContent(box->filePath()), (QJsonObject{{"steam_id", "999"}}));
}

TEST(FileKeyValueBox, AnUnreadableBoxIsMovedAsideAndStartsEmpty)
{
    struct Case {
        QByteArray content;
        bool movedAside;
    };
    // The first three hold data that is not a JSON object: cut short, an array, and binary. Empty
    // or blank files hold nothing worth keeping, so they count as an empty box and stay in place.
    // The binary case gives its length, 9, because it begins with a zero byte and would otherwise
    // be taken as an empty string.
    const Case cases[] = {
        {"{\"steam_id\": \"76", true},
        {"[1, 2, 3]", true},
        {QByteArray("\x00\x01garbage", 9), true},
        {"", false},
        {"  \n", false},
    };
    for (const Case &c : cases) {
        TempDir dir;
        const QString path = dir.write("cache_box.box.json", c.content);
        auto box = FileKeyValueBox::open(dir.path(), "cache_box");
        EXPECT_TRUE(box->keys().isEmpty());
        EXPECT_EQ(box->recoveredFrom().has_value(), c.movedAside) << c.content.toStdString();
        if (c.movedAside) {
            ASSERT_TRUE(QFile::exists(*box->recoveredFrom()));
            EXPECT_TRUE(box->recoveredFrom()->startsWith(path + ".corrupt-"));
            QFile aside(*box->recoveredFrom());
            ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
            EXPECT_EQ(aside.readAll(), c.content); // kept byte for byte for inspection
        }
        // Whichever way the box started, the next write goes to the original path and not to the
        // file moved aside.
        box->put("k", "v");
        EXPECT_EQ(fileContent(path), (QJsonObject{{"k", "v"}}));
    }
}

TEST(FileKeyValueBox, AFileThatCannotBeInspectedIsAnError)
{
    // The store's folder is a file: nothing can be said about the box, so nothing is moved or made.
    TempDir dir;
    const QString notADirectory = dir.write("store", "not a folder");
    try {
        FileKeyValueBox::open(notADirectory, "eula_box");
        FAIL() << "expected FileSystemException";
    } catch (const FileSystemException &e) {
        // The exception names the box file that was looked for, not the folder. Treating this
        // failure as "no box yet" would hide a broken store behind an empty one.
        EXPECT_EQ(e.path(), notADirectory + "/eula_box.box.json");
        EXPECT_EQ(e.osErrorCode(), ENOTDIR);
    }
    EXPECT_EQ(dir.read("store"), "not a folder");
}

TEST(FileKeyValueBox, AWriteReplacesASymlinkedBoxItselfNotItsTarget)
{
    // The box turns into a link while the application runs: the tokens must not follow it.
    TempDir dir;
    TempDir elsewhere;
    const QString target = elsewhere.write("precious.txt", "keep me");
    auto box = FileKeyValueBox::open(dir.path(), "auth_box");
    box->put("steam_id", "765");
    // The file is swapped behind the back of the open box, which still has "steam_id" in memory.
    // The next put writes the whole box from there, so both keys are expected although the old
    // file is gone.
    ASSERT_TRUE(QFile::remove(box->filePath()));
    ASSERT_TRUE(QFile::link(target, box->filePath()));

    box->put("api_key", "secret-token");

    EXPECT_EQ(elsewhere.read("precious.txt"), "keep me");
    EXPECT_FALSE(QFileInfo(box->filePath()).isSymLink());
    EXPECT_EQ(fileContent(box->filePath()), (QJsonObject{{"steam_id", "765"}, {"api_key", "secret-token"}}));
    struct stat info {};
    // lstat describes the entry at the path itself; stat would follow a link and could report the
    // mode of its target.
    ASSERT_EQ(::lstat(QFile::encodeName(box->filePath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(FileKeyValueBox, ABoxFileOfTheBoundSizeIsRead)
{
    TempDir dir;
    QByteArray content = R"({"steam_id":"765"})";
    // Trailing spaces are legal in JSON, so the padding changes only the size. The object takes 18
    // bytes and the spaces make up the rest, to exactly kMaxFileBytes; the limit itself is still
    // allowed.
    content.append(QByteArray(FileKeyValueBox::kMaxFileBytes - content.size(), ' '));
    dir.write("auth_box.box.json", content);
    auto box = FileKeyValueBox::open(dir.path(), "auth_box");
    EXPECT_FALSE(box->recoveredFrom().has_value());
    EXPECT_EQ(box->get("steam_id"), QJsonValue("765"));
}

TEST(StorageServiceFiles, SettingsPersistAcrossRestartsAndCorruptBoxesAreReported)
{
    TempDir dir;
    RecordingErrorSink errors;
    {
        // Nothing is flushed by hand in this block, so the settings must be on disk by the time
        // the store is destroyed.
        StorageService first(errors, {dir.path(), {}});
        first.initialize();
        first.setAutoHideDuringMatches(false);
        first.cacheString("kestro_volume", "70");
        first.saveAuthMetadata("uid", "765");
        first.updateSettingsBox().put("track", "staging");
    } // a destroyed store releases its lock
    // Broken between the two runs, when no store has the folder open, so the second one meets the
    // damage at start-up.
    dir.write("eula_box.box.json", "{broken");
    {
        StorageService second(errors, {dir.path(), {}});
        second.initialize();
        EXPECT_FALSE(second.autoHideDuringMatches());
        EXPECT_EQ(second.getCachedString("kestro_volume"), QString("70"));
        EXPECT_EQ(second.getAuthSteamId(), QString("765"));
        EXPECT_EQ(second.updateSettingsBox().get("track"), QJsonValue("staging"));
        EXPECT_FALSE(second.isTelemetrySelected());
    }
    const auto reports = errors.errors;
    // One damaged box gives one report that names it, and the values read above show that the
    // other boxes still load.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].reason, QStringLiteral("Local Storage Error - StorageService.initialize"));
    EXPECT_TRUE(reports[0].error.contains("eula_box.box.json")) << reports[0].error.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList({"eula_box.box.json.corrupt-*"}, QDir::Files).size(), 1);
}

namespace {

// What lies at `path` itself, links not followed.
mode_t entryKind(const QString &path)
{
    struct stat info {};
    // Only the type bits are kept, for comparison with S_IFREG, S_IFLNK and the like; 0 means that
    // nothing could be examined at the path.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

} // namespace

TEST(StorageServiceFiles, ABoxThatIsNotAPlainFileWithinTheBoundIsMovedAsideUnread)
{
    // Each must neither block start-up, nor be read through a link, nor stop the store.
    struct Case {
        const char *name;
        std::function<void(const QString &box, const TempDir &outside)> make;
        mode_t kind; // what stays at the moved-aside path
    };
    // Valid box content with a recognisable value: if the store ever followed the link or read the
    // oversized file, getAuthSteamId would return "not ours".
    const QByteArray foreign = R"({"steam_id":"not ours"})";
    // Several of these would do harm if simply opened and read: a fifo with no writer blocks the
    // reader, and /dev/zero never ends. The type therefore has to be known before any read. The
    // kind given for each case is that of the entry itself, since moving it aside is a rename and
    // must not turn a link into a copy of its target.
    const Case cases[] = {
        {"symlink to a file",
         [&](const QString &box, const TempDir &outside) {
             ASSERT_TRUE(QFile::link(outside.write("target.json", foreign), box));
         },
         S_IFLNK},
        {"dangling symlink",
         [](const QString &box, const TempDir &outside) {
             ASSERT_TRUE(QFile::link(outside.filePath("missing.json"), box));
         },
         S_IFLNK},
        {"directory",
         [](const QString &box, const TempDir &) {
             ASSERT_TRUE(QDir().mkpath(box + "/inner"));
         },
         S_IFDIR},
        {"fifo", [](const QString &box, const TempDir &) { ASSERT_EQ(::mkfifo(QFile::encodeName(box), 0600), 0); },
         S_IFIFO},
        {"symlink to /dev/zero",
         [](const QString &box, const TempDir &) { ASSERT_TRUE(QFile::link("/dev/zero", box)); }, S_IFLNK},
        {"a valid box past the size bound",
         [&](const QString &box, const TempDir &) {
             QFile file(box);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // Brings the file to kMaxFileBytes + 1 while keeping it valid JSON, so its size is
             // the only reason to refuse it.
             const QByteArray padding(FileKeyValueBox::kMaxFileBytes + 1 - foreign.size(), ' ');
             ASSERT_EQ(file.write(foreign + padding), FileKeyValueBox::kMaxFileBytes + 1);
         },
         S_IFREG},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        TempDir outside;
        const QString boxPath = dir.filePath("auth_box.box.json");
        c.make(boxPath, outside);
        // Taken after the case is set up and before the store starts, so a later difference can
        // only come from the store.
        const QStringList outsideBefore = QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        RecordingErrorSink errors;
        StorageService store(errors, {dir.path(), {}});
        store.initialize();
        ASSERT_TRUE(store.isInitialized());
        EXPECT_EQ(store.getAuthSteamId(), std::nullopt); // starts empty

        // QDir::System is needed here: without it Qt leaves fifos and dangling links out of the
        // listing, and those cases would find nothing.
        const QStringList aside = QDir(dir.path()).entryList({"auth_box.box.json.corrupt-*"}, QDir::AllEntries | QDir::System);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(entryKind(dir.filePath(aside[0])), c.kind);
        ASSERT_EQ(errors.errors.size(), 1);
        EXPECT_EQ(errors.errors[0].reason, QStringLiteral("Local Storage Error - StorageService.initialize"));
        EXPECT_TRUE(errors.errors[0].error.contains(aside[0])) << errors.errors[0].error.toStdString();

        // The box works again, as a plain file of its own; nothing outside was read into it or changed.
        store.saveAuthMetadata("uid", "765");
        // Saving does not promise that the file is written yet, so the test flushes and waits
        // before it looks at the disk.
        const QFuture<void> written = store.flush();
        ASSERT_TRUE(waitUntil([&] { return written.isFinished(); }));
        EXPECT_EQ(entryKind(boxPath), mode_t(S_IFREG));
        EXPECT_EQ(fileContent(boxPath).value("steam_id"), QJsonValue("765"));
        EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), outsideBefore);
        // Only the first case creates this file. The listing compares names alone, so its content
        // is checked separately.
        if (outsideBefore.contains("target.json")) {
            EXPECT_EQ(outside.read("target.json"), foreign);
        }
    }
}

TEST(StorageServiceFiles, StaleTemporaryCopiesAreRemovedAtStart)
{
    // A write killed between creating its temporary copy and renaming it leaves "<box file>.XXXXXX".
    TempDir dir;
    // The suffix is exactly six characters after a full box file name. No "cache_box.box.json"
    // exists here, so the name alone decides and the box itself need not be present.
    const QStringList stale{"auth_box.box.json.aB3xZ9", "cache_box.box.json.QwErTy"};
    // Near misses that must survive: suffixes of three and seven characters, a quarantined copy,
    // and a six-character suffix on a file that is not a box.
    const QStringList kept{"auth_box.box.json", "auth_box.box.json.corrupt-20240101-120000",
                           "cache_box.box.json.abc",    "cache_box.box.json.abcdefg",
                           "notes.txt.aB3xZ9",          "kestrevan.lock"};
    for (const QString &name : stale + kept)
        dir.write(name, name == "auth_box.box.json" ? R"({"steam_id":"765"})" : "{\"token\":\"x\"}");

    RecordingErrorSink errors;
    StorageService store(errors, {dir.path(), {}});
    store.initialize();

    for (const QString &name : stale)
        EXPECT_FALSE(dir.exists(name)) << name.toStdString();
    for (const QString &name : kept)
        EXPECT_TRUE(dir.exists(name)) << name.toStdString();
    // The real box beside the stale copy is read as usual, and the clean-up counts as routine, so
    // nothing is reported.
    EXPECT_EQ(store.getAuthSteamId(), QString("765"));
    EXPECT_TRUE(errors.errors.isEmpty());
}
