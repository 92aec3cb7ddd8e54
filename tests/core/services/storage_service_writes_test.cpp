#include "core/services/cache_store.h"
#include "core/services/file_key_value_box.h"
#include "core/services/storage_service.h"
#include "fake_services.h"
#include "manual_clock.h"
#include "read_only_folder.h"
#include "temp_dir.h"
#include "wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

QJsonObject boxOnDisk(const TempDir &dir, const QString &box)
{
    QFile file(dir.filePath(box + ".box.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The error of `future` once it has finished on the event loop; null when it succeeded.
std::exception_ptr outcome(QFuture<void> future)
{
    EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }));
    try {
        future.waitForFinished();
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

} // namespace

class StorageServiceWrites : public ::testing::Test {
protected:
    StorageService &open()
    {
        store = std::make_unique<StorageService>(errors, StorageService::Options{dir.path(), {}, {}, &clock});
        store->initialize();
        return *store;
    }

    TempDir dir;
    ManualClock clock;
    RecordingErrorSink errors;
    std::unique_ptr<StorageService> store;
};

TEST_F(StorageServiceWrites, ASetterReturnsBeforeTheDiskAndFlushTellsWhenItIsThere)
{
    StorageService &storage = open();
    storage.saveAuthMetadata("uid-1", "765");
    storage.setTelemetrySelected(true);
    EXPECT_EQ(storage.getAuthSteamId(), QString("765"));
    EXPECT_TRUE(storage.isTelemetrySelected());
    EXPECT_TRUE(boxOnDisk(dir, "auth_box").isEmpty());

    EXPECT_EQ(outcome(storage.flush()), nullptr);
    EXPECT_EQ(boxOnDisk(dir, "auth_box"), (QJsonObject{{"steam_id", "765"}, {"firebase_uid", "uid-1"}}));
    EXPECT_EQ(boxOnDisk(dir, "eula_box"), (QJsonObject{{"telemetry_selected", true}}));

    // Without a flush, the delay on the store's clock is enough.
    storage.setCoachInBotLobbies(true);
    advanceSettling(clock, FileKeyValueBox::kFlushDelay);
    EXPECT_TRUE(waitUntil([&] { return boxOnDisk(dir, "gsi_box").contains("coach_in_bot_lobbies"); }));
    EXPECT_TRUE(errors.errors.isEmpty());
}

TEST_F(StorageServiceWrites, AFailingDiskIsReportedOnceAsAFlushAndTheValuesStayInMemory)
{
    StorageService &storage = open();
    ReadOnlyFolder readOnly(dir.path());
    if (!readOnly.isReadOnly())
        GTEST_SKIP() << "this system lets the process create files in a folder it made read-only";

    // A setter whose failure used to reach its caller returns: the write happens later.
    storage.saveAuthMetadata("uid-1", "765");
    storage.setAutoHideDuringMatches(false);
    EXPECT_NE(outcome(storage.flush()), nullptr);
    storage.cacheString("kestro_volume", "70");
    advanceSettling(clock, FileKeyValueBox::kFlushDelay);
    EXPECT_NE(outcome(storage.flush()), nullptr);

    // One report per failing box, not per attempt.
    QStringList failedFiles;
    for (const auto &error : errors.errors) {
        EXPECT_EQ(error.reason, QStringLiteral("Local Storage Error - StorageService.flush"));
        failedFiles << QFileInfo(error.error.section('\'', 1, 1)).fileName();
    }
    failedFiles.sort();
    EXPECT_EQ(failedFiles, (QStringList{"auth_box.box.json", "cache_box.box.json", "gsi_box.box.json"}));
    EXPECT_EQ(storage.getAuthSteamId(), QString("765"));
    EXPECT_FALSE(storage.autoHideDuringMatches());
    EXPECT_EQ(storage.voiceVolume(), QString("70"));

    readOnly.restore();
    EXPECT_EQ(outcome(storage.flush()), nullptr);
    store.reset();
    StorageService &reopened = open();
    EXPECT_EQ(reopened.getAuthSteamId(), QString("765"));
    EXPECT_FALSE(reopened.autoHideDuringMatches());
    EXPECT_EQ(reopened.voiceVolume(), QString("70"));
    EXPECT_EQ(errors.errors.size(), 3);
}

TEST_F(StorageServiceWrites, TheFeatureCachesAreEmptiedWithTheCache)
{
    const std::pair<const char *, std::function<void(StorageService &)>> cases[] = {
        {"clearCache", [](StorageService &s) { s.clearCache(); }},
        {"clearAuthSession", [](StorageService &s) { s.clearAuthSession(); }},
        {"clearCacheOnQuit", [](StorageService &s) { s.clearCacheOnQuit(); }},
    };
    for (const auto &[name, clear] : cases) {
        SCOPED_TRACE(name);
        StorageService &storage = open();
        CacheStore &history = storage.featureCache("match_history", {5});
        history.put("game_analysis_765", "[]");
        ASSERT_EQ(outcome(storage.flush()), nullptr);
        clear(storage);
        EXPECT_TRUE(history.keys().isEmpty());
        ASSERT_EQ(outcome(storage.flush()), nullptr);
        EXPECT_TRUE(QDir(history.directory()).entryList({"*.entry"}, QDir::Files).isEmpty());
        EXPECT_EQ(&storage.featureCache("match_history", {1}), &history) << "one cache per feature";
        store.reset();
    }
}

TEST_F(StorageServiceWrites, AGrowingFeatureCacheLeavesTheSharedBoxesSmall)
{
    StorageService &storage = open();
    storage.setWelcomeTourCompleted(true);
    storage.setAnalyticsDistinctId("distinct-1");
    CacheStore &analyses =
        storage.featureCache("analyses", {15, 8 * 1024 * 1024, CacheBounds::Recency::Written});
    for (int match = 0; match < 30; ++match)
        analyses.put(QStringLiteral("pga_details_765_%1").arg(match), QByteArray(1024 * 1024, char('a' + match % 26)));
    EXPECT_EQ(analyses.keys().size(), 8) << "the byte bound holds";
    EXPECT_EQ(analyses.keys().first(), "pga_details_765_22");
    store.reset(); // closing writes everything

    EXPECT_LT(QFileInfo(dir.filePath("cache_box.box.json")).size(), 1024);
    StorageService &reopened = open();
    EXPECT_TRUE(reopened.isWelcomeTourCompleted());
    EXPECT_EQ(reopened.analyticsDistinctId(), QString("distinct-1"));
    EXPECT_EQ(reopened.featureCache("analyses", {15, 8 * 1024 * 1024}).keys().size(), 8);
    EXPECT_TRUE(errors.errors.isEmpty());
}

TEST(StorageServiceWritesBeforeInitialize, FlushIsReadyAndAFeatureCacheIsAProgrammingError)
{
    RecordingErrorSink errors;
    StorageService storage(errors);
    EXPECT_TRUE(storage.flush().isFinished());
    EXPECT_THROW(storage.featureCache("analyses", {1}), std::logic_error);
}
