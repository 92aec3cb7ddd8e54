#include "core/errors/file_system_exception.h"
#include "core/services/file_key_value_box.h"
#include "fake_services.h"
#include "core/services/storage_service.h"
#include "temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <stdexcept>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

QJsonObject fileContent(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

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

    auto reopened = FileKeyValueBox::open(dir.path(), "gsi_box");
    EXPECT_EQ(reopened->keys(), (QStringList{"auto_hide_during_matches", "nested", "ui_scale"}));
    EXPECT_EQ(reopened->get("ui_scale"), QJsonValue(1.25));
    EXPECT_EQ(reopened->get("nested"), QJsonValue(QJsonObject{{"a", QJsonArray{1, "two"}}}));
    EXPECT_EQ(reopened->get("gone"), std::nullopt);

    // Boxes hold tokens: owner-only.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(box->filePath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    reopened->clear();
    EXPECT_TRUE(FileKeyValueBox::open(dir.path(), "gsi_box")->keys().isEmpty());
}

TEST(FileKeyValueBox, AWorldReadableBoxFileBecomesOwnerOnlyAtTheNextWrite)
{
    TempDir dir;
    const QString path = dir.write("auth_box.box.json", R"({"steam_id":"765"})");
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

    box->setBeforeReplaceHookForTesting([] { throw std::runtime_error("power cut"); });
    EXPECT_THROW(box->put("steam_id", "999"), std::runtime_error);
    EXPECT_THROW(box->clear(), std::runtime_error);

    EXPECT_EQ(box->get("steam_id"), QJsonValue("765")); // memory matches the file
    EXPECT_EQ(fileContent(box->filePath()), (QJsonObject{{"steam_id", "765"}}));
    EXPECT_EQ(boxSiblings(dir), before); // no temporary file left behind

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
        box->put("k", "v");
        EXPECT_EQ(fileContent(path), (QJsonObject{{"k", "v"}}));
    }
}

TEST(FileKeyValueBox, AFileThatCannotBeReadIsAnError)
{
    TempDir dir;
    QDir(dir.path()).mkpath("eula_box.box.json/inner");
    try {
        FileKeyValueBox::open(dir.path(), "eula_box");
        FAIL() << "expected FileSystemException";
    } catch (const FileSystemException &e) {
        EXPECT_EQ(e.path(), dir.filePath("eula_box.box.json"));
    }
}

TEST(StorageServiceFiles, SettingsPersistAcrossRestartsAndCorruptBoxesAreReported)
{
    TempDir dir;
    RecordingErrorSink errors;
    {
        StorageService first(errors, {dir.path(), {}});
        first.initialize();
        first.setAutoHideDuringMatches(false);
        first.cacheString("kestro_volume", "70");
        first.saveAuthMetadata("uid", "765");
        first.updateSettingsBox().put("track", "staging");
    } // a destroyed store releases its lock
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
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].reason, QStringLiteral("Local Storage Error - StorageService.initialize"));
    EXPECT_TRUE(reports[0].error.contains("eula_box.box.json")) << reports[0].error.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList({"eula_box.box.json.corrupt-*"}, QDir::Files).size(), 1);
}
