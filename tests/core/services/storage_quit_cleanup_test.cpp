/*
 * Checks what clearCacheOnQuit() leaves in the cache box. The first test fills a store, cleans it
 * up, destroys it and opens another on the same folder, so the result comes from disk and not from
 * memory. It expects the distinct id, a non-empty volume and the tour flags that are true to stay,
 * and the other cached entries to go. The second test swaps in memory boxes to make the delete
 * fail.
 */
#include "core/services/file_key_value_box.h"
#include "core/services/storage_service.h"
#include "fake_services.h"
#include "in_memory_key_value_box.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// The window-close clean-up on real box files: what survives is read back by a new store on
// the same folder, as the next launch would.
class StorageQuitCleanupTest : public ::testing::Test {
protected:
    // Builds a new store on the shared folder. The folder's lock admits one store at a time, so a
    // caller has to destroy the previous one before calling this again.
    std::unique_ptr<StorageService> open()
    {
        StorageService::Options options;
        options.directory = dir.path();
        auto storage = std::make_unique<StorageService>(errors, options);
        storage->initialize();
        return storage;
    }

    QStringList cacheKeysOnDisk()
    {
        // Reads the box file directly, beside the open store. The keys are sorted so that
        // Case::kept can be a fixed, alphabetical list.
        auto box = FileKeyValueBox::open(dir.path(), QString::fromLatin1(StorageService::kCacheBox));
        QStringList keys = box->keys();
        keys.sort();
        return keys;
    }

    RecordingErrorSink errors;
    TempDir dir;
};

TEST_F(StorageQuitCleanupTest, AfterARestartTheCacheHoldsExactlyThePreservedKeys)
{
    struct Case {
        const char *name;
        QString volume;
        bool tourCompleted;
        bool sessionEndSeen;
        bool paused;
        QStringList kept;
    };
    const Case cases[] = {
        {"everything preserved", "70", true, true, true,
         {"kestro_volume", "posthog_distinct_id", "welcome_tour_completed", "welcome_tour_paused_at_session_end",
          "welcome_tour_session_end_seen"}},
        {"false flags and an empty volume go", "", false, true, false,
         {"posthog_distinct_id", "welcome_tour_session_end_seen"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            auto storage = open();
            // The cases share one folder, so what the previous one kept has to go before this one
            // is arranged.
            storage->clearCache();
            storage->cacheString("posthog_distinct_id", "anon-1");
            storage->cacheString("kestro_volume", c.volume);
            storage->cacheString("game_analysis_42", "{}");
            storage->cacheString("static_data:meta", "{}");
            storage->setWelcomeTourCompleted(c.tourCompleted);
            storage->setWelcomeTourSessionEndSeen(c.sessionEndSeen);
            storage->setWelcomeTourPausedAtSessionEnd(c.paused);
            storage->setAutoHideDuringMatches(false); // another box: untouched
            storage->clearCacheOnQuit();
        }
        // Possible only because the block above has ended and its store is gone, which frees the
        // lock.
        auto next = open();
        EXPECT_EQ(cacheKeysOnDisk(), c.kept);
        EXPECT_EQ(next->getCachedString("posthog_distinct_id"), QString("anon-1"));
        EXPECT_EQ(next->isWelcomeTourCompleted(), c.tourCompleted);
        EXPECT_EQ(next->getCachedString("game_analysis_42"), std::nullopt);
        EXPECT_FALSE(next->autoHideDuringMatches());
    }
    EXPECT_TRUE(errors.errors.isEmpty());
}

TEST_F(StorageQuitCleanupTest, AFailedDeleteIsReportedAndThrownAndKeepsTheBoxWhole)
{
    // Borrowed pointer: the store owns the box, and initialize() fills this in through openBox.
    InMemoryKeyValueBox *cache = nullptr;
    StorageService::Options options;
    options.directory = dir.path();
    options.openBox = [&cache](const QString &, const QString &name) {
        auto box = std::make_unique<InMemoryKeyValueBox>(name);
        if (name == QLatin1String(StorageService::kCacheBox))
            cache = box.get();
        return box;
    };
    StorageService storage(errors, options);
    storage.initialize();
    storage.cacheString("posthog_distinct_id", "anon-1");
    storage.cacheString("game_analysis_42", "{}");
    // Switched on after both values are stored, so that the clean-up is the first call to meet the
    // failure.
    cache->setFailWrites(true);
    EXPECT_ANY_THROW(storage.clearCacheOnQuit());
    ASSERT_EQ(errors.errors.size(), 1);
    EXPECT_EQ(errors.errors[0].reason, QStringLiteral("Local Storage Error - StorageService.clearCacheOnQuit"));
    cache->setFailWrites(false);
    EXPECT_EQ(storage.getCachedString("posthog_distinct_id"), QString("anon-1"));
    // The entry due for deletion is still there along with the one to keep, so the failed delete
    // removed nothing.
    EXPECT_EQ(storage.getCachedString("game_analysis_42"), QString("{}"));
}

} // namespace
