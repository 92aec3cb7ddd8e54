/*
 * Runs the lifecycle log against a temporary folder and a manual clock, then compares whole files
 * byte for byte. An entry is queued by record() and written off the calling thread, so the tests
 * wait on flush() before they read a file. The folder is asked for through a callback, which lets
 * a test swap it, block it or point it at something unusable. The cases cover entry order,
 * rotation at the size limit, redaction, recovery after a failed write, and a flush that stops
 * waiting at its time limit.
 */
#include "core/services/coach/logs/coach_lifecycle_log.h"

#include "console_capture.h"
#include "core/errors/error_log.h"
#include "core/utils/secret_redactor.h"
#include "manual_clock.h"
#include "temp_dir.h"
#include "wait.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kThreshold = CoachLifecycleLog::kRotationThreshold;

class CoachLifecycleLogTest : public ::testing::Test {
protected:
    // Registered secrets are static state shared by the whole test process, so one left behind
    // would redact text in later tests.
    void TearDown() override { SecretRedactor::clearSecrets(); }

    // Waits for the writer, so a test may read the file as soon as this returns.
    void record(CoachLifecycleLog &log, const QString &message, const QString &tag = QStringLiteral("coach"))
    {
        log.record(message, tag);
        log.flush().waitForFinished();
    }
    QByteArray file() const { return dir.read(QString::fromLatin1(CoachLifecycleLog::kFileName)); }
    QByteArray rotated() const { return dir.read(QString::fromLatin1(CoachLifecycleLog::kRotatedFileName)); }
    // Matches an entry's stamp only while the clock has not moved since that entry was recorded.
    QByteArray stamp() const { return localIsoTimestamp(clock.wallNow()).toUtf8(); }

    // The order of these members matters: the override refers to the clock, and the log's callback
    // reads the folder. Destruction runs in reverse, so the log goes first while both still exist.
    test::ManualClock clock;
    test::ScopedClockOverride clockOverride{clock};
    test::TempDir dir;
    CoachLifecycleLog log{[this] { return dir.path(); }};
};

TEST_F(CoachLifecycleLogTest, EntriesOfOneTurnReachTheFileInCallOrder)
{
    test::ConsoleCapture console;
    // Nothing waits between the calls, so the entries pile up behind the writer and their order in
    // the file is really put to the test.
    for (int i = 0; i < 50; ++i)
        log.record(QStringLiteral("install step %1").arg(i));
    log.record(QStringLiteral("quitting"), QStringLiteral("quit"));
    log.flush().waitForFinished();

    QByteArray expected;
    for (int i = 0; i < 50; ++i)
        expected += "[" + stamp() + "] [coach] install step " + QByteArray::number(i) + "\n";
    expected += "[" + stamp() + "] [quit] quitting\n";
    EXPECT_EQ(file().toStdString(), expected.toStdString());
    EXPECT_TRUE(console.lines().contains(QStringLiteral("[quit] quitting")));
    // Masks out everything but the group and other bits; an empty result means that only the owner
    // can read or write the file.
    EXPECT_EQ(QFileInfo(dir.filePath(CoachLifecycleLog::kFileName)).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}

TEST_F(CoachLifecycleLogTest, RotatesOnlyAFileLargerThanOneMebibyte)
{
    struct Case {
        const char *name;
        qint64 size;
        bool rotates;
    };
    // The size is compared before the new entry is added. A file of exactly the threshold
    // therefore still takes the entry and ends up larger than the limit.
    const std::vector<Case> cases = {
        {"below", kThreshold - 1, false},
        {"exactly 1 MiB", kThreshold, false},
        {"one byte over", kThreshold + 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray old(c.size, 'o');
        // Both files are written anew for each case, since the case before has changed them. The
        // older rotation shows that a rotation replaces that file and that no rotation leaves it
        // alone.
        dir.write(CoachLifecycleLog::kFileName, old);
        dir.write(CoachLifecycleLog::kRotatedFileName, "older rotation\n");

        record(log, QStringLiteral("next"));

        const QByteArray entry = "[" + stamp() + "] [coach] next\n";
        if (c.rotates) {
            EXPECT_EQ(file(), entry);
            EXPECT_EQ(rotated(), old);
        } else {
            EXPECT_EQ(file(), old + entry);
            EXPECT_EQ(rotated(), "older rotation\n");
        }
    }
}

TEST_F(CoachLifecycleLogTest, TheEntryThatCrossesTheLimitStaysWholeInTheRotatedFile)
{
    // Uncaught-error entries share the file and count toward the limit.
    dir.write(CoachLifecycleLog::kFileName, QByteArray(kThreshold - 40, 'e'));
    // The file starts 40 bytes short of the limit and this message alone is 59 bytes, so the entry
    // is sure to cross it.
    const QString crossing = QStringLiteral("updater replaced the bundle and this line crosses the limit");

    record(log, crossing);
    // Without this the next entry would not rotate, and the checks below would fail for a
    // misleading reason.
    ASSERT_GT(file().size(), kThreshold);
    record(log, QStringLiteral("after"));

    EXPECT_TRUE(rotated().endsWith("[" + stamp() + "] [coach] " + crossing.toUtf8() + "\n"));
    EXPECT_EQ(file(), "[" + stamp() + "] [coach] after\n");
}

TEST_F(CoachLifecycleLogTest, SecretsAreRedactedBeforeTheEntryIsWritten)
{
    SecretRedactor::registerSecret(QStringLiteral("manifest-key-abcdef"));
    // Entries are echoed to the console too, so the secret must be gone from both outputs.
    test::ConsoleCapture console;
    record(log, QStringLiteral("update failed with manifest-key-abcdef"));

    EXPECT_EQ(file(), "[" + stamp() + "] [coach] update failed with [REDACTED]\n");
    EXPECT_FALSE(console.text().contains(QStringLiteral("manifest-key-abcdef")));
}

TEST_F(CoachLifecycleLogTest, AFailedWriteIsPrintedAndLaterEntriesStillTry)
{
    // A regular file cannot contain a folder, so a path below it makes the write fail.
    const QString blocker = dir.write(QStringLiteral("blocker"), "x");
    // Atomic because the folder callback runs on the writer's side while the test thread changes
    // the flag.
    std::atomic<bool> broken{true};
    CoachLifecycleLog flaky([&] { return broken ? blocker + QStringLiteral("/sub") : dir.path(); });
    test::ConsoleCapture console;

    flaky.record(QStringLiteral("lost"));
    flaky.flush().waitForFinished();
    broken = false;
    flaky.record(QStringLiteral("kept"));
    flaky.flush().waitForFinished();

    // One failure line for two entries: the lost entry is reported once and not tried again, and
    // the file holds just the later one.
    const QStringList failures = console.lines().filter(QStringLiteral("[CoachLifecycleLog] write failed: "));
    EXPECT_EQ(failures.size(), 1);
    EXPECT_EQ(file(), "[" + stamp() + "] [coach] kept\n");
}

TEST_F(CoachLifecycleLogTest, FlushWithinGivesUpOnAStuckWriterAtTheLimit)
{
    QSemaphore release;
    // The writer blocks inside the folder callback until the semaphore is released, which keeps
    // the entry pending for as long as the test wants.
    CoachLifecycleLog stuck([&] {
        release.acquire();
        return dir.path();
    });
    // Lets the writer go however the test ends, before `stuck` waits for it.
    struct Release {
        QSemaphore &semaphore;
        ~Release() { semaphore.release(); }
    } releaseAtEnd{release};
    stuck.record(QStringLiteral("stuck"));
    // Taken before the clock moves. The entry is written after the clock has gone on by 2000 ms,
    // yet it must carry the time of the record() call.
    const QByteArray recordedAt = stamp();

    QObject context;
    std::optional<bool> answer;
    stuck.flushWithin(2000ms, &context, [&](bool flushed) { answer = flushed; });
    test::drainEvents();
    // 1999 ms is one short of the limit, so there must be no answer yet; the next millisecond
    // brings it to 2000 and the answer is false.
    clock.advance(1999ms);
    test::drainEvents();
    EXPECT_FALSE(answer.has_value());
    clock.advance(1ms);
    EXPECT_EQ(answer, false);

    release.release();
    std::optional<bool> second;
    // The manual clock stands still from here on, so this limit cannot run out and only the
    // finished write can answer.
    stuck.flushWithin(2000ms, &context, [&](bool flushed) { second = flushed; });
    EXPECT_TRUE(test::waitUntil([&] { return second.has_value(); }));
    EXPECT_EQ(second, true);
    EXPECT_EQ(answer, false); // the first answered once only
    EXPECT_EQ(file(), "[" + recordedAt + "] [coach] stuck\n");
}

} // namespace
