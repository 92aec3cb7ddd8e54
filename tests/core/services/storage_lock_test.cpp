/*
 * Checks that one store at a time can hold the lock file of a storage folder, and that other
 * trouble with that file is told apart from a second running copy. The cross-process test starts
 * this same executable again with a filter for the child test and passes the folder and the
 * expected outcome in environment variables. The child reports back through its exit code and its
 * printed text. The remaining tests stay in one process and either compete for the lock, feed in
 * error numbers, or put something unusual at the lock's path.
 */
#include "core/errors/file_system_exception.h"
#include "core/services/file_key_value_box.h"
#include "core/services/storage_lock.h"
#include "core/services/storage_service.h"
#include "core/utils/process_runner.h"
#include "fake_services.h"
#include "temp_dir.h"
#include "wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

constexpr char kChildDirVariable[] = "KESTREVAN_LOCK_CHILD_DIR";
constexpr char kChildExpectVariable[] = "KESTREVAN_LOCK_CHILD_EXPECT"; // "held" or "free"

// %1 becomes the platform's number for EWOULDBLOCK; on Linux that is 11, so the text ends in
// "errno=11)".
const QString kHeldText =
    QStringLiteral("StorageLockException(box=kestrevan.lock, attempts=1, errno=%1)").arg(EWOULDBLOCK);

// Runs this test executable again as a second copy of the application on `directory`.
ProcessOutcome runSecondCopy(const QString &directory, const char *expect)
{
    ProcessSpec spec;
    spec.program = QCoreApplication::applicationFilePath();
    // Has to match the suite and test name of the child test below. After a rename the filter
    // would select nothing, and the parent would miss the text it looks for.
    spec.arguments = {"--gtest_filter=StorageLockChild.OpensTheStoreAsASecondCopy"};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildDirVariable, directory);
    environment.insert(kChildExpectVariable, expect);
    spec.environment = environment;
    // Shorter than the 90 s wait below, so a hanging child comes back as an outcome of the runner
    // and not as the empty default.
    spec.timeout = 60s;

    QObject context;
    std::optional<ProcessOutcome> outcome;
    ProcessRunner::instance().run(spec, &context, [&](const ProcessOutcome &o) { outcome = o; });
    waitUntil([&] { return outcome.has_value(); }, 90s);
    return outcome.value_or(ProcessOutcome{});
}

} // namespace

// Only does something when started by the test below, as the second copy.
TEST(StorageLockChild, OpensTheStoreAsASecondCopy)
{
    RecordingErrorSink errors;
    if (!qEnvironmentVariableIsSet(kChildDirVariable))
        GTEST_SKIP() << "runs only as the child process of StorageLock.ASecondProcessIsTurnedAway";
    const QString expect = qEnvironmentVariable(kChildExpectVariable);
    StorageService store(errors, {qEnvironmentVariable(kChildDirVariable), {}});
    try {
        store.initialize();
        // The parent searches the child's output for this word or for the exception text. That
        // tells a real run from a skipped one, which would also exit with 0.
        printf("opened\n");
        EXPECT_EQ(expect, "free");
        store.cacheString("child", "was here");
    } catch (const StorageLockException &e) {
        printf("%s\n", e.what());
        EXPECT_EQ(expect, "held");
        EXPECT_EQ(e.cause().osErrorCode(), EWOULDBLOCK);
        EXPECT_FALSE(store.isInitialized());
    }
    fflush(stdout);
}

TEST(StorageLock, ASecondProcessIsTurnedAway)
{
    RecordingErrorSink errors;
    TempDir dir;
    // Held by pointer so that the test can destroy the store midway, which releases the lock for
    // the second child.
    auto first = std::make_unique<StorageService>(errors, StorageService::Options{dir.path(), {}});
    first->initialize();

    const ProcessOutcome held = runSecondCopy(dir.path(), "held");
    EXPECT_EQ(held.status, ProcessOutcome::Status::Finished) << held.errorText.toStdString();
    EXPECT_EQ(held.exitCode, 0) << held.standardOutput.toStdString() << held.standardError.toStdString();
    EXPECT_TRUE(held.standardOutput.contains(kHeldText.toUtf8())) << held.standardOutput.toStdString();

    // The first copy keeps working.
    first->setCoachInBotLobbies(true);
    EXPECT_TRUE(first->coachInBotLobbies());
    // The child stores this key only after a successful initialize(), so a copy that was turned
    // away must leave no trace of it here.
    EXPECT_EQ(first->getCachedString("child"), std::nullopt);

    // Once it is gone, the lock is free again.
    first.reset();
    const ProcessOutcome free = runSecondCopy(dir.path(), "free");
    EXPECT_EQ(free.exitCode, 0) << free.standardOutput.toStdString() << free.standardError.toStdString();
    EXPECT_TRUE(free.standardOutput.contains("opened"));
}

TEST(StorageLock, ASecondStoreInTheSameProcessIsTurnedAwayBeforeOpeningBoxes)
{
    RecordingErrorSink errors;
    TempDir dir;
    StorageService first(errors, {dir.path(), {}});
    first.initialize();
    // Both stores live in one process, so a lock owned per process, as POSIX fcntl record locks
    // are, would let the second one in. The counting factory shows that the lock is tried before a
    // box is opened.
    int opened = 0;
    StorageService second(errors, {dir.path(), [&](const QString &d, const QString &name) {
                               ++opened;
                               return std::unique_ptr<KeyValueBox>(FileKeyValueBox::open(d, name));
                           }});
    EXPECT_THROW(second.initialize(), StorageLockException);
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(second.isInitialized());
    EXPECT_TRUE(second.autoHideDuringMatches()); // still the default
}

TEST(StorageLock, OnlyWouldBlockMeansAnotherCopy)
{
    struct Case {
        int error;
        bool lockException;
    };
    const Case cases[] = {{EWOULDBLOCK, true}, {ENOLCK, false}, {EBADF, false}, {EINVAL, false}};
    for (const Case &c : cases) {
        try {
            // The errno is passed in, so rare codes such as ENOLCK need not be provoked on a real
            // file. EWOULDBLOCK has to arrive as StorageLockException, the other three as
            // FileSystemException with their number unchanged.
            SingleInstanceLock::throwLockFailure(c.error, "/store/kestrevan.lock");
        } catch (const StorageLockException &e) {
            EXPECT_TRUE(c.lockException) << c.error;
            EXPECT_EQ(e.toString(), kHeldText);
            // box() gives the last part of the path, while the cause keeps the full path.
            EXPECT_EQ(e.box(), "kestrevan.lock");
            EXPECT_EQ(e.attempts(), 1);
            EXPECT_EQ(e.cause().path(), "/store/kestrevan.lock");
        } catch (const FileSystemException &e) {
            EXPECT_FALSE(c.lockException) << c.error;
            EXPECT_EQ(e.osErrorCode(), c.error);
        }
    }
}

TEST(StorageLock, ALockFileThatCannotBeOpenedIsAFileSystemError)
{
    RecordingErrorSink errors;
    TempDir dir;
    // A directory at the lock's path cannot be opened for writing; the system answers EISDIR.
    QDir(dir.path()).mkpath("kestrevan.lock");
    StorageService store(errors, {dir.path(), {}});
    try {
        store.initialize();
        FAIL() << "expected FileSystemException";
    } catch (const StorageLockException &) {
        FAIL() << "not a lock held by another copy";
    } catch (const FileSystemException &e) {
        EXPECT_EQ(e.osErrorCode(), EISDIR);
    }
}

TEST(StorageLock, ALockPathThatIsNotAPlainFileIsRefusedAndLeftAlone)
{
    struct Case {
        const char *name;
        std::function<void(const QString &lock, const TempDir &outside)> make;
    };
    const Case cases[] = {
        {"symlink to a file",
         [](const QString &lock, const TempDir &outside) {
             ASSERT_TRUE(QFile::link(outside.write("precious.txt", "keep me"), lock));
         }},
        {"dangling symlink",
         [](const QString &lock, const TempDir &outside) {
             ASSERT_TRUE(QFile::link(outside.filePath("created.txt"), lock));
         }},
        {"fifo", [](const QString &lock, const TempDir &) { ASSERT_EQ(::mkfifo(QFile::encodeName(lock), 0600), 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingErrorSink errors;
        TempDir dir;
        TempDir outside;
        const QString lock = dir.filePath("kestrevan.lock");
        c.make(lock, outside);
        struct stat before {};
        // lstat looks at the entry itself. stat would follow the links, and on the dangling one it
        // would fail.
        ASSERT_EQ(::lstat(QFile::encodeName(lock).constData(), &before), 0);
        // A reader on the fifo, so that opening it for writing could not hang even if it were tried.
        const int reader = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

        StorageService store(errors, {dir.path(), {}});
        try {
            store.initialize();
            // ADD_FAILURE lets the test go on. FAIL would return at once, leaving reader open and
            // skipping the checks after the catch blocks.
            ADD_FAILURE() << "expected FileSystemException";
        } catch (const StorageLockException &) {
            ADD_FAILURE() << "not a lock held by another copy";
        } catch (const FileSystemException &e) {
            EXPECT_EQ(e.path(), lock);
            EXPECT_TRUE(e.toString().contains("kestrevan.lock")) << e.toString().toStdString();
        }
        // The dangling link leads to nothing that could be opened, so reader is -1 in that case.
        if (reader >= 0)
            ::close(reader);
        EXPECT_FALSE(store.isInitialized());
        struct stat after {};
        ASSERT_EQ(::lstat(QFile::encodeName(lock).constData(), &after), 0);
        EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT); // still there, as it was
        // Present only in the first case, where unchanged content shows that nothing was written
        // through the link.
        if (QFileInfo::exists(outside.filePath("precious.txt"))) {
            EXPECT_EQ(outside.read("precious.txt"), "keep me");
        }
        // In the second case, an open that follows the link and creates its target would have made
        // this file outside the store.
        EXPECT_FALSE(outside.exists("created.txt"));
    }
}
