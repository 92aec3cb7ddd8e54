/*
 * Checks a cache that keeps its entries in one folder and evicts by entry count, byte size and
 * order of use. Most tests drive a CacheStore through the Cache helper: put and get act at once,
 * flush() brings the disk up to date, and reopen() plays a restart over the same folder. The last
 * test reaches the store through StorageService, to show that a damaged entry costs neither its
 * neighbour nor the other settings.
 */
#include "core/services/cache_store.h"
#include "core/services/storage_service.h"
#include "fake_services.h"
#include "manual_clock.h"
#include "read_only_folder.h"
#include "temp_dir.h"
#include "wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// Copies with a suffix after .entry don't match, so only finished entries are counted.
QStringList entryFiles(const QString &directory)
{
    return QDir(directory).entryList({QStringLiteral("*.entry")}, QDir::Files | QDir::Hidden, QDir::Name);
}

struct Cache {
    // Inside the initialiser `folder` means the parameter. `dir` is declared before the member
    // `folder`, so its path is ready for the default.
    explicit Cache(CacheBounds bounds, QString folder = {}) : folder(folder.isEmpty() ? dir.filePath("cache") : folder)
    {
        reopen(bounds);
    }
    void reopen(CacheBounds bounds)
    {
        // The old store must be gone before the new one opens the folder, or two stores would work
        // on the same files. The clock and the failure lists carry over.
        store.reset();
        CacheStore::Options options;
        options.directory = folder;
        options.bounds = bounds;
        options.clock = &clock;
        options.reportWriteFailure = [this](const QString &error) { writeFailures << error; };
        options.reportCorruptEntry = [this](const QString &error, const QString &key) { corrupt << key + ": " + error; };
        store = std::make_unique<CacheStore>(std::move(options));
    }

    TempDir dir;
    QString folder;
    ManualClock clock;
    QStringList writeFailures;
    QStringList corrupt;
    // Declared last and so destroyed first, while the clock, lists and folder it uses still exist.
    std::unique_ptr<CacheStore> store;
};

} // namespace

TEST(CacheStore, OverItsBoundsTheLeastRecentlyUsedEntriesGoFirst)
{
    using Recency = CacheBounds::Recency;
    struct Step {
        char op; // 'p' put, 'g' get
        const char *key;
        int bytes;
    };
    struct Case {
        const char *name;
        CacheBounds bounds;
        QList<Step> steps;
        QStringList kept; // least recently used first
    };
    // Bounds are entries, bytes and what renews an entry; 0 bytes sets no byte limit. In the first
    // case reading a turns a, b, c into b, c, a, so d pushes out b; when only writes renew, a is
    // pushed out instead. In the byte case 4 + 4 + 4 = 12 exceeds 10, so a goes and 8 bytes
    // remain.
    const Case cases[] = {
        {"entry bound, reads renew", {3, 0, Recency::Used},
         {{'p', "a", 1}, {'p', "b", 1}, {'p', "c", 1}, {'g', "a", 0}, {'p', "d", 1}}, {"c", "a", "d"}},
        {"entry bound, only writes renew", {3, 0, Recency::Written},
         {{'p', "a", 1}, {'p', "b", 1}, {'p', "c", 1}, {'g', "a", 0}, {'p', "d", 1}}, {"b", "c", "d"}},
        {"a rewrite renews", {2, 0, Recency::Written}, {{'p', "a", 1}, {'p', "b", 1}, {'p', "a", 2}, {'p', "c", 1}},
         {"a", "c"}},
        {"byte bound", {10, 10, Recency::Used}, {{'p', "a", 4}, {'p', "b", 4}, {'p', "c", 4}}, {"b", "c"}},
        {"a value over the byte bound is not kept, nor the one it replaces", {10, 10, Recency::Used},
         {{'p', "a", 4}, {'p', "b", 4}, {'p', "a", 11}}, {"b"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Cache cache(c.bounds);
        for (const Step &step : c.steps) {
            // Each value is filled with its key's first letter, which lets the count below catch a
            // value returned for the wrong key.
            if (step.op == 'p')
                cache.store->put(step.key, QByteArray(step.bytes, step.key[0]));
            else
                EXPECT_TRUE(cache.store->get(step.key).has_value());
        }
        EXPECT_EQ(cache.store->keys(), c.kept);
        ASSERT_TRUE(settles(cache.store->flush()));
        QStringList expectedFiles;
        for (const QString &key : c.kept)
            expectedFiles << QFileInfo(cache.store->filePath(key)).fileName();
        // `kept` is in order of use, while the folder listing is sorted by name.
        expectedFiles.sort();
        EXPECT_EQ(entryFiles(cache.folder), expectedFiles) << "evicted entries leave the disk";
        for (const QString &key : c.kept) {
            const QByteArray value = cache.store->get(key).value_or("missing");
            EXPECT_EQ(value.count(key[0].toLatin1()), value.size()) << key.toStdString();
        }
    }
}

TEST(CacheStore, TheOrderOfUseSurvivesARestartAndStaleCopiesAreRemoved)
{
    Cache cache({3, 0, CacheBounds::Recency::Used});
    cache.store->put("a", "first");
    // The clock moves between uses so that their times differ: b at 1 s, c at 2 s and the read of
    // a at 3 s. After the restart this must give b, c, a.
    cache.clock.advance(1s);
    cache.store->put("b", "second");
    cache.clock.advance(1s);
    cache.store->put("c", "third");
    cache.clock.advance(1s);
    EXPECT_EQ(cache.store->get("a"), QByteArray("first"));
    cache.store->close();
    // Named like an entry with an extra suffix, as a leftover temporary copy would be. Opening it
    // for writing is enough to create it.
    const QString stale = cache.store->filePath("b") + ".Ab12Cd";
    QFile(stale).open(QIODevice::WriteOnly);

    cache.reopen({3, 0, CacheBounds::Recency::Used});
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_EQ(cache.store->keys(), (QStringList{"b", "c", "a"}));
    cache.store->put("d", "fourth");
    EXPECT_EQ(cache.store->keys(), (QStringList{"c", "a", "d"}));

    // A smaller bound at the next start evicts at once.
    cache.store->close();
    cache.reopen({1, 0, CacheBounds::Recency::Used});
    EXPECT_EQ(cache.store->keys(), QStringList{"d"});
    // keys() already shows the eviction, but the files are only certain to be gone after a flush.
    ASSERT_TRUE(settles(cache.store->flush()));
    EXPECT_EQ(entryFiles(cache.folder).size(), 1);
    EXPECT_TRUE(cache.writeFailures.isEmpty());
}

TEST(CacheStore, KeysOfAnyTextStayInsideTheFolder)
{
    Cache cache({10});
    // Covers a path that climbs out, a separator, text beyond ASCII and a key of exactly the
    // longest allowed size. One more k, a single byte in UTF-8, is refused, as is the empty key.
    const QStringList keys{"../escape", "a/b", "pga_details_765_8123", QString::fromUtf8("é✓"),
                           QString(CacheStore::kMaxKeyBytes, 'k')};
    for (const QString &key : keys)
        cache.store->put(key, key.toUtf8());
    EXPECT_THROW(cache.store->put("", "x"), std::invalid_argument);
    EXPECT_THROW(cache.store->put(QString(CacheStore::kMaxKeyBytes + 1, 'k'), "x"), std::invalid_argument);
    cache.store->close();

    // As many files as keys means that no two keys share a file; the next line shows that nothing
    // landed beside the folder.
    EXPECT_EQ(entryFiles(cache.folder).size(), keys.size());
    EXPECT_EQ(QDir(cache.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"cache"});
    cache.reopen({10});
    for (const QString &key : keys)
        EXPECT_EQ(cache.store->get(key), key.toUtf8()) << key.toStdString();
}

TEST(CacheStore, AReadSeesAPendingWriteAndAFailedWriteIsKeptReportedOnceAndRetried)
{
    Cache cache({4});
    // Flushed while the folder is still writable, so the later remove() has a real file it can't
    // delete yet.
    cache.store->put("kept", "on disk");
    ASSERT_TRUE(settles(cache.store->flush()));
    ReadOnlyFolder readOnly(cache.folder);
    // Root, for example, isn't held back by folder permissions, and the writes below would then
    // succeed.
    if (!readOnly.isReadOnly())
        GTEST_SKIP() << "this system lets the process create files in a folder it made read-only";

    cache.store->put("new", "in memory");
    EXPECT_EQ(cache.store->get("new"), QByteArray("in memory"));
    EXPECT_FALSE(settles(cache.store->flush()));
    cache.store->put("newer", "also");
    cache.store->remove("kept");
    EXPECT_FALSE(settles(cache.store->flush()));
    // Two flushes have failed by now, but the failure is reported once.
    EXPECT_EQ(cache.writeFailures.size(), 1);
    EXPECT_EQ(cache.store->get("new"), QByteArray("in memory"));
    EXPECT_EQ(cache.store->get("kept"), std::nullopt);

    readOnly.restore();
    // The retry has to write both values and also carry out the pending removal. If the removal
    // were forgotten, "kept" would come back from its file after the reopen.
    EXPECT_TRUE(settles(cache.store->flush()));
    cache.store->close();
    cache.reopen({4});
    EXPECT_EQ(cache.store->get("new"), QByteArray("in memory"));
    EXPECT_EQ(cache.store->get("newer"), QByteArray("also"));
    EXPECT_EQ(cache.store->get("kept"), std::nullopt);
}

TEST(CacheStore, ACorruptEntryIsDroppedAloneAndTheBoxesAreUntouched)
{
    struct Case {
        const char *name;
        std::function<QByteArray(QByteArray)> damage;
    };
    const Case cases[] = {
        {"empty", [](QByteArray) { return QByteArray(); }},
        {"header cut short", [](QByteArray file) { return file.left(5); }},
        {"value cut short", [](QByteArray file) { return file.left(file.size() - 3); }},
        {"a byte of the value changed",
         [](QByteArray file) {
             // Flips a single bit and leaves the length alone, so a size check can't notice it;
             // the content itself has to be verified.
             file[file.size() / 2] = char(file[file.size() / 2] ^ 0x20);
             return file;
         }},
        {"another program's file", [](QByteArray file) { return file.replace(0, 8, "notours!"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ManualClock clock;
        RecordingErrorSink errors;
        const StorageService::Options options{dir.path(), {}, {}, &clock};
        // Two values of 3000 bytes are far below 15 entries and 8 MiB, so a missing entry can't be
        // the result of eviction.
        const CacheBounds bounds{15, 8 << 20, CacheBounds::Recency::Written};
        QString damaged;
        {
            // The block ends this store's life before the file is damaged, so it can't write over
            // the damage later. `damaged` is declared outside to outlive it.
            StorageService store(errors, options);
            store.initialize();
            store.setWelcomeTourCompleted(true);
            store.setAnalyticsDistinctId("distinct-1");
            CacheStore &analyses = store.featureCache("analyses", bounds);
            analyses.put("pga_details_1", QByteArray(3000, 'a'));
            analyses.put("pga_details_2", QByteArray(3000, 'b'));
            damaged = analyses.filePath("pga_details_1");
        }
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray broken = c.damage(file.readAll());
        file.close();
        // Truncating matters for the shortened cases, where the old tail would otherwise stay in
        // the file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(broken);
        file.close();

        StorageService store(errors, options);
        store.initialize();
        CacheStore &analyses = store.featureCache("analyses", bounds);
        EXPECT_EQ(analyses.get("pga_details_1"), std::nullopt);
        EXPECT_EQ(analyses.get("pga_details_2"), QByteArray(3000, 'b'));
        EXPECT_EQ(analyses.keys(), QStringList{"pga_details_2"});
        // The sink is shared by both stores, so one error also means that the first store reported
        // none and that get() and keys() didn't report the same entry again.
        ASSERT_EQ(errors.errors.size(), 1);
        EXPECT_EQ(errors.errors[0].reason, QStringLiteral("Local Storage Error - StorageService.featureCache"));
        ASSERT_FALSE(errors.customKeys.isEmpty());
        EXPECT_EQ(errors.customKeys.last(), (std::pair<QString, QJsonValue>{"cache_key", "pga_details_1"}));
        EXPECT_TRUE(store.isWelcomeTourCompleted());
        EXPECT_EQ(store.analyticsDistinctId(), QString("distinct-1"));
        ASSERT_TRUE(settles(store.flush()));
        EXPECT_FALSE(QFile::exists(damaged));
        // The damaged file is deleted, not set aside under a .corrupt- name.
        EXPECT_TRUE(QDir(dir.path()).entryList({"*.corrupt-*"}, QDir::AllEntries).isEmpty());
    }
}
