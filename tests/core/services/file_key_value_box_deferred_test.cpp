/*
 * Exercises a box whose writes are deferred: a change shows in memory at once and reaches the file
 * when a delay runs out, on a flush or on close. The fixture drives the delay with a manual clock
 * and can stop a write just before its rename, so that a test can make changes while the write is
 * under way. Flushed writes run off the test's thread, so tests wait on a future, a semaphore or a
 * poll before judging the file.
 */
#include "core/services/file_key_value_box.h"
#include "manual_clock.h"
#include "read_only_folder.h"
#include "temp_dir.h"
#include "wait.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// A missing file, an unreadable one and broken JSON all give an empty object, so tests ask
// QFile::exists where the difference matters.
QJsonObject onDisk(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A deferred box on a manual clock in a temporary folder, counting its failure reports.
struct DeferredBox {
    explicit DeferredBox(const QString &name = QStringLiteral("gsi_box"))
    {
        FileKeyValueBox::WriteOptions options;
        options.writes = FileKeyValueBox::Writes::Deferred;
        options.clock = &clock;
        options.onWriteFailed = [this](const QString &error) { failures << error; };
        box = FileKeyValueBox::open(dir.path(), name, options);
    }

    // The first write stops before its rename: `entered` says it got there, `release` lets it go.
    void holdFirstWrite()
    {
        box->setBeforeReplaceHookForTesting([this] {
            // fetch_add returns the old count, so only the first write blocks and later ones are
            // just counted. The counter is atomic because the hook can run on another thread than
            // the test reading it.
            if (writes.fetch_add(1) == 0) {
                entered.release();
                release.acquire();
            }
        });
    }

    TempDir dir;
    ManualClock clock;
    QStringList failures;
    QSemaphore entered, release;
    std::atomic<int> writes{0};
    // Declared last so that it is destroyed first, while the clock, the failure list and the
    // semaphores its callbacks use are still alive.
    std::unique_ptr<FileKeyValueBox> box;
};

} // namespace

TEST(FileKeyValueBoxDeferred, AReadRightAfterAWriteSeesItBeforeTheFileDoesWhichFollowsWithinTheDelay)
{
    DeferredBox d;
    d.box->put("ui_scale", 1.25);
    d.box->remove({"never-there"});
    EXPECT_EQ(d.box->get("ui_scale"), QJsonValue(1.25));
    EXPECT_FALSE(QFile::exists(d.box->filePath()));

    // Later changes do not push the write back: it starts one delay after the first.
    advanceSettling(d.clock, FileKeyValueBox::kFlushDelay / 2);
    d.box->put("coach_in_bot_lobbies", true);
    // Half a delay, then half less 1 ms, leaves the clock 1 ms short of the deadline set by the
    // first put. Had the second put restarted the delay, the last 1 ms would not be enough.
    advanceSettling(d.clock, FileKeyValueBox::kFlushDelay / 2 - 1ms);
    EXPECT_FALSE(QFile::exists(d.box->filePath()));
    d.clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return !onDisk(d.box->filePath()).isEmpty(); }));
    EXPECT_EQ(onDisk(d.box->filePath()), (QJsonObject{{"ui_scale", 1.25}, {"coach_in_bot_lobbies", true}}));
}

TEST(FileKeyValueBoxDeferred, ChangesMadeWhileAWriteRunsAreWrittenTogetherAsTheNewestState)
{
    DeferredBox d;
    // The first write stops before its rename until the test lets it go.
    d.holdFirstWrite();
    d.box->put("n", 1);
    QFuture<void> first = d.box->flush();
    // Waits until the first write stands at the hook. Without this the changes below could still
    // get into that write, and the count of two would not hold.
    d.entered.acquire();

    for (int n = 2; n <= 50; ++n)
        d.box->put("n", n);
    d.box->remove({"n"});
    d.box->put("n", 51);
    QFuture<void> second = d.box->flush();
    EXPECT_FALSE(first.isFinished());
    d.release.release();

    EXPECT_TRUE(settles(first));
    EXPECT_TRUE(settles(second));
    EXPECT_EQ(d.writes.load(), 2) << "the fifty changes made meanwhile are one write";
    EXPECT_EQ(onDisk(d.box->filePath()), (QJsonObject{{"n", 51}}));
    EXPECT_TRUE(settles(d.box->flush())) << "nothing left: at once";
    EXPECT_EQ(d.writes.load(), 2);
}

TEST(FileKeyValueBoxDeferred, AFailingFolderIsReportedOnceKeepsTheValueAndIsRetriedAtTheNextFlush)
{
    DeferredBox d;
    d.box->put("steam_id", "765");
    // Puts one good state on disk first, which the failed writes below must leave as it is.
    ASSERT_TRUE(settles(d.box->flush()));
    ReadOnlyFolder readOnly(d.dir.path());
    if (!readOnly.isReadOnly())
        GTEST_SKIP() << "this system lets the process create files in a folder it made read-only";

    d.box->put("firebase_uid", "uid-1");
    EXPECT_FALSE(settles(d.box->flush()));
    d.box->put("firebase_uid", "uid-2");
    // The delay running out must not add a second report either.
    advanceSettling(d.clock, FileKeyValueBox::kFlushDelay);
    EXPECT_FALSE(settles(d.box->flush()));
    ASSERT_EQ(d.failures.size(), 1) << "reported once, however often it is retried";
    EXPECT_TRUE(d.failures[0].contains(d.box->filePath())) << d.failures[0].toStdString();
    // The put had already returned when its write failed, so the value stays in memory, ahead of
    // the file, until a flush succeeds.
    EXPECT_EQ(d.box->get("firebase_uid"), QJsonValue("uid-2"));
    EXPECT_EQ(onDisk(d.box->filePath()), (QJsonObject{{"steam_id", "765"}}));

    readOnly.restore();
    EXPECT_TRUE(settles(d.box->flush()));
    EXPECT_EQ(onDisk(d.box->filePath()), (QJsonObject{{"steam_id", "765"}, {"firebase_uid", "uid-2"}}));
    EXPECT_EQ(d.failures.size(), 1);
}

TEST(FileKeyValueBoxDeferred, CloseWritesWhatIsPendingAndLaterChangesAtOnce)
{
    DeferredBox d;
    d.holdFirstWrite();
    d.box->put("a", 1);
    QFuture<void> running = d.box->flush();
    d.entered.acquire();
    d.box->put("b", 2); // waits behind the running write
    // Has to come before close, which waits for the running write; the other way round the test
    // would hang.
    d.release.release();
    d.box->close(); // the running write ends, then "b" is written here

    EXPECT_EQ(onDisk(d.box->filePath()), (QJsonObject{{"a", 1}, {"b", 2}}));
    EXPECT_EQ(d.writes.load(), 2);
    d.box->put("c", 3);
    // Once closed, the box needs neither flush nor clock: put has written the file by the time it
    // returns.
    EXPECT_EQ(onDisk(d.box->filePath()).value("c"), QJsonValue(3));
    EXPECT_TRUE(settles(running));
}

TEST(FileKeyValueBoxDeferred, ACompactionOrClearIsWrittenAsTheWholeBox)
{
    DeferredBox d;
    d.box->put("api_key", "legacy");
    d.box->put("steam_id", "765");
    ASSERT_TRUE(settles(d.box->flush()));

    d.box->remove({"api_key"});
    d.box->compact();
    ASSERT_TRUE(settles(d.box->flush()));
    // Looks at the raw bytes, since a parsed object would not show an old value left over
    // elsewhere in the file.
    QFile raw(d.box->filePath());
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_FALSE(raw.readAll().contains("legacy"));
    EXPECT_EQ(onDisk(d.box->filePath()), (QJsonObject{{"steam_id", "765"}}));

    d.box->clear();
    ASSERT_TRUE(settles(d.box->flush()));
    EXPECT_TRUE(onDisk(d.box->filePath()).isEmpty());
    // Clearing leaves a file holding an empty box; the check above would pass for a deleted file
    // too.
    EXPECT_TRUE(QFile::exists(d.box->filePath()));
}
