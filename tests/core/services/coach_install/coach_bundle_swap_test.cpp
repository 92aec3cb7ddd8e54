/*
 * Runs the swap of a staged coach bundle into place on a real temporary folder, and with it the
 * repair of an interrupted swap, the rollback, the carrying over of config.json and the redaction
 * of messages. makeBundle() puts a marker into a bundle and markerOf() reads it back, which shows
 * which one ended up as current, staging or previous. Failures are injected through
 * faultForTesting, which returns an errno for a chosen step or nothing to let it proceed. A swap
 * answers through a callback, so tests must run the event loop until it arrives.
 */
#include "core/services/coach_install/coach_bundle_swap.h"

#include "console_capture.h"
#include "core/errors/file_system_exception.h"
#include "core/services/coach/launch/coach_launch.h"
#include "manual_clock.h"
#include "temp_dir.h"
#include "wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <cerrno>

namespace kestrevan {
namespace {

using Step = SwapOptions::Step;
using namespace std::chrono_literals;

// A bundle folder whose executable is the test helper, so a test can show it starts.
void makeBundle(const QString &folder, const QByteArray &marker)
{
    const QString coach = folder + QStringLiteral("/Kestrevan Coach");
    QDir().mkpath(coach + QStringLiteral("/_internal"));
    // QFile::copy() does not overwrite, so the folder should not hold a bundle yet. Tests that
    // reuse the paths clear the directory first.
    QFile::copy(QStringLiteral(KESTREVAN_TEST_HELPER), coach + QStringLiteral("/Kestrevan Coach"));
    QFile version(coach + QStringLiteral("/_internal/VERSION"));
    version.open(QIODevice::WriteOnly);
    version.write("2.0.0\n");
    QFile mark(coach + QStringLiteral("/_internal/marker"));
    mark.open(QIODevice::WriteOnly);
    mark.write(marker);
}

QByteArray markerOf(const QString &folder)
{
    QFile mark(folder + QStringLiteral("/Kestrevan Coach/_internal/marker"));
    // A missing marker reads as empty, so a bundle that is not there fails the comparison instead
    // of stopping the test.
    return mark.open(QIODevice::ReadOnly) ? mark.readAll() : QByteArray();
}

// The helper started from the bundle exits with the code it is given: the bundle runs.
bool bundleStarts(const QString &folder)
{
    const QString executable = coach_bundle::executableIn(folder);
    try {
        verifyCoachExecutable(executable);
    } catch (const std::exception &) {
        return false;
    }
    QProcess process;
    process.start(executable, {QStringLiteral("exit"), QStringLiteral("7")});
    // Seven is not a code a program returns by default, so seeing it shows that the helper really
    // ran and read its arguments.
    return process.waitForFinished(10000) && process.exitCode() == 7;
}

class CoachBundleSwapTest : public ::testing::Test {
protected:
    CoachBundleSwapTest() : paths(CoachSwapPaths::forPlatform(dir.path())) {}

    SwapResult swap(const SwapOptions &options = {})
    {
        std::optional<SwapResult> result;
        swapStagingIntoCurrent(paths, &context, [&](const SwapResult &r) { result = r; }, options);
        EXPECT_TRUE(test::waitUntil([&] { return result.has_value(); }));
        // The EXPECT above does not stop the test, so after a timeout a default result is returned
        // instead of reading an empty optional.
        return result.value_or(SwapResult{});
    }

    // dir must stay ahead of paths, which the constructor derives from it.
    test::TempDir dir;
    CoachSwapPaths paths;
    QObject context;
};

TEST_F(CoachBundleSwapTest, SwapsStagingInAndKeepsTheOldBundleAsPrevious)
{
    makeBundle(paths.current, "old");
    makeBundle(paths.staging, "new");
    // An older previous is already in the way. It has to be removed so that the old current can
    // take its name.
    makeBundle(paths.previous, "older");

    const SwapResult result = swap();
    EXPECT_TRUE(result.ok);
    EXPECT_FALSE(result.message);
    EXPECT_TRUE(result.canRollback);
    EXPECT_FALSE(result.currentIntact);
    EXPECT_EQ(markerOf(paths.current), QByteArray("new"));
    EXPECT_EQ(markerOf(paths.previous), QByteArray("old"));
    EXPECT_FALSE(QFileInfo::exists(paths.staging));
}

TEST_F(CoachBundleSwapTest, StagingThatIsMissingOrEmptyChangesNothing)
{
    makeBundle(paths.current, "old");
    SwapResult result = swap();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, QStringLiteral("staging directory missing — Phase 2 must run first"));
    EXPECT_FALSE(result.canRollback);
    // False although current was not touched. Here the flag does not mean that the old bundle is
    // gone, so it has to be read together with the message.
    EXPECT_FALSE(result.currentIntact);

    QDir().mkpath(paths.staging);
    result = swap();
    EXPECT_EQ(result.message, QStringLiteral("staging directory is empty — extraction must have failed"));
    EXPECT_EQ(markerOf(paths.current), QByteArray("old"));
    EXPECT_FALSE(QFileInfo::exists(paths.previous));
}

TEST_F(CoachBundleSwapTest, AFirstInstallHasNoRollbackInsurance)
{
    makeBundle(paths.staging, "new");
    test::ConsoleCapture console;
    const SwapResult result = swap();
    EXPECT_TRUE(result.ok);
    // With no current there was nothing to move to previous, so the swap succeeds but leaves
    // nothing to return to.
    EXPECT_FALSE(result.canRollback);
    EXPECT_EQ(markerOf(paths.current), QByteArray("new"));
    EXPECT_TRUE(console.text().contains(QStringLiteral("no rollback insurance")));
}

TEST_F(CoachBundleSwapTest, ARenameFailureMidWayPutsThePreviousBundleBack)
{
    makeBundle(paths.current, "old");
    makeBundle(paths.staging, "new");
    SwapOptions options;
    // The fault hits the second rename, when the old bundle already stands at previous and current
    // is empty. Recovery renames it back, which uses up previous; that is why canRollback is false
    // while currentIntact is true. EXDEV is the 18 in the message.
    options.faultForTesting = [](Step step) -> std::optional<int> {
        return step == Step::renameStagingToCurrent ? std::optional(EXDEV) : std::nullopt;
    };

    const SwapResult result = swap(options);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, QStringLiteral("swap failed mid-way but auto-recovered to previous version: "
                                             "swap: FileSystemException (errno 18)"));
    EXPECT_TRUE(result.currentIntact);
    EXPECT_FALSE(result.canRollback);
    EXPECT_EQ(markerOf(paths.current), QByteArray("old"));
    EXPECT_TRUE(bundleStarts(paths.current));
}

TEST_F(CoachBundleSwapTest, TheRestoreRetriesABusyFolderOnTheClock)
{
    struct Row {
        const char *label;
        int restoreFailures;
        int error;
        std::chrono::milliseconds settledAfter; // when the outcome is known
        bool restored;
    };
    // The settling times show the growing waits: 200 ms after one failure, 600 after two, 3,000
    // after four, as doubling gives with 200 + 400 + 800 + 1,600. The fifth attempt is the last,
    // so four failures still end well and a fifth does not. EXDEV is not a passing condition, so
    // it settles at once.
    const QList<Row> rows = {
        {"busy twice", 2, EBUSY, 600ms, true},
        {"text file busy once", 1, ETXTBSY, 200ms, true},
        {"denied four times", 4, EACCES, 3000ms, true},
        {"denied five times", 5, EACCES, 3000ms, false},
        {"not retried", 1, EXDEV, 0ms, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        // The rows share one temporary folder, so what the previous row left is removed first.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        makeBundle(paths.current, "old");
        makeBundle(paths.staging, "new");
        test::ManualClock clock;
        int failures = 0;
        SwapOptions options;
        options.clock = &clock;
        options.faultForTesting = [&](Step step) -> std::optional<int> {
            // Fails in every row, because the restore is reached only after the second rename has
            // gone wrong.
            if (step == Step::renameStagingToCurrent)
                return EXDEV;
            if (step == Step::restorePrevious && failures < row.restoreFailures) {
                ++failures;
                return row.error;
            }
            return std::nullopt;
        };
        std::optional<SwapResult> result;
        swapStagingIntoCurrent(paths, &context, [&](const SwapResult &r) { result = r; }, options);
        // The renames run on a worker; the first restore attempt follows at once.
        ASSERT_TRUE(test::waitUntil([&] { return failures > 0; }));
        if (row.settledAfter > 0ms) {
            // One millisecond before the expected time the result must still be missing, and the
            // next one must bring it, so waits that are too short or too long both fail.
            test::advanceSettling(clock, row.settledAfter - 1ms);
            EXPECT_FALSE(result) << "settled before its last wait";
            test::advanceSettling(clock, 1ms);
        }
        test::drainEvents();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->currentIntact, row.restored);
        EXPECT_EQ(QFileInfo::exists(paths.current), row.restored);
        if (!row.restored) {
            EXPECT_TRUE(result->message->startsWith(QStringLiteral("swap failed: swap: FileSystemException")));
            // The restore failed, but the old bundle still stands at previous, so a later rollback
            // remains possible.
            EXPECT_TRUE(result->canRollback);
        }
    }
}

TEST_F(CoachBundleSwapTest, AnOldPreviousThatCannotBeDeletedStopsTheSwapBeforeAnythingMoves)
{
    makeBundle(paths.current, "old");
    makeBundle(paths.staging, "new");
    makeBundle(paths.previous, "older");
    SwapOptions options;
    // Clearing the old previous comes before the renames. If it cannot be done, current has
    // nowhere to go, so the swap stops with the three folders as they were.
    options.faultForTesting = [](Step step) -> std::optional<int> {
        return step == Step::deletePrevious ? std::optional(EACCES) : std::nullopt;
    };
    const SwapResult result = swap(options);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.message->startsWith(QStringLiteral(
        "swap preparation failed (rollback unsafe): failed to clear old previous/ before swap")));
    EXPECT_FALSE(result.canRollback);
    EXPECT_TRUE(result.currentIntact);
    EXPECT_EQ(markerOf(paths.current), QByteArray("old"));
    EXPECT_EQ(markerOf(paths.staging), QByteArray("new"));
    EXPECT_EQ(markerOf(paths.previous), QByteArray("older"));
}

// The folders a process killed at each point of a swap leaves, and what the next start makes of them.
TEST_F(CoachBundleSwapTest, AnInterruptedSwapIsFinishedIntoABundleThatStarts)
{
    struct Row {
        const char *label;
        std::function<void(const CoachSwapPaths &)> leftBehind;
        // What finishInterruptedSwap() must return: true when it had to put a bundle in place,
        // false when current was already there.
        bool finished;
        QByteArray current;
    };
    const QList<Row> rows = {
        {"between the renames",
         [](const CoachSwapPaths &p) { makeBundle(p.previous, "old"), makeBundle(p.staging, "new"); }, true, "new"},
        {"during extraction, with the old bundle moved aside",
         [](const CoachSwapPaths &p) {
             // This staging has the executable but no VERSION, so it counts as half extracted and
             // previous is used. In the row before, staging is complete and wins over previous.
             makeBundle(p.previous, "old");
             QDir().mkpath(p.staging + QStringLiteral("/Kestrevan Coach"));
             QFile::copy(QStringLiteral(KESTREVAN_TEST_HELPER), coach_bundle::executableIn(p.staging));
         },
         true, "old"},
        {"only previous left", [](const CoachSwapPaths &p) { makeBundle(p.previous, "old"); }, true, "old"},
        {"before anything moved",
         [](const CoachSwapPaths &p) { makeBundle(p.current, "old"), makeBundle(p.staging, "new"); }, false, "old"},
        {"after the swap", [](const CoachSwapPaths &p) { makeBundle(p.current, "new"), makeBundle(p.previous, "old"); },
         false, "new"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        row.leftBehind(paths);
        EXPECT_EQ(finishInterruptedSwap(paths), row.finished);
        EXPECT_EQ(markerOf(paths.current), row.current);
        EXPECT_TRUE(bundleStarts(paths.current));
    }
    // A half-extracted staging is never promoted: it is gone.
    QDir(dir.path()).removeRecursively();
    QDir().mkpath(dir.path());
    // Neither current nor previous exists here. The repair then returns false and leaves no
    // current at all rather than one that cannot start.
    QDir().mkpath(paths.staging + QStringLiteral("/Kestrevan Coach/_internal"));
    EXPECT_FALSE(finishInterruptedSwap(paths));
    EXPECT_FALSE(QFileInfo::exists(paths.staging));
    EXPECT_FALSE(QFileInfo::exists(paths.current));
}

TEST_F(CoachBundleSwapTest, RollbackPutsPreviousBackAndReplacesAnOlderFailedBundle)
{
    // Without a previous there is nothing to go back to, and the call says so by returning false.
    EXPECT_FALSE(rollbackSwap(paths));
    makeBundle(paths.current, "new");
    makeBundle(paths.previous, "old");
    // An earlier rollback has left its failed bundle under this name. It must give way, or the new
    // one could not be moved there.
    makeBundle(paths.current + QStringLiteral(".failed"), "failed before");
    EXPECT_TRUE(rollbackSwap(paths));
    EXPECT_EQ(markerOf(paths.current), QByteArray("old"));
    EXPECT_EQ(markerOf(paths.current + QStringLiteral(".failed")), QByteArray("new"));
    EXPECT_FALSE(QFileInfo::exists(paths.previous));
}

TEST_F(CoachBundleSwapTest, ConfigJsonIsCarriedOverByteForByte)
{
    makeBundle(paths.current, "old");
    makeBundle(paths.staging, "new");
    // The explicit length carries the text past its NUL byte, where a plain C string would end.
    // Together with the uneven line breaks it reveals any parsing or rewriting of the settings on
    // the way.
    const QByteArray settings("{\"voice\": \"b\",\n \"volume\": 7}\r\n\x00tail", 32);
    dir.write(QDir(dir.path()).relativeFilePath(configJsonPathFor(paths.current)), settings);

    // The snapshot has to be taken before the swap: afterwards paths.current is the new bundle,
    // which brings no config.json of its own.
    const auto snapshot = snapshotConfigJson(paths.current);
    ASSERT_TRUE(swap().ok);
    restoreConfigJson(paths.current, snapshot);
    QFile restored(configJsonPathFor(paths.current));
    ASSERT_TRUE(restored.open(QIODevice::ReadOnly));
    EXPECT_EQ(restored.readAll(), settings);

    // After the swap staging is gone, so there is nothing to snapshot, and restoring an empty
    // snapshot must not create a file.
    EXPECT_FALSE(snapshotConfigJson(paths.staging));
    restoreConfigJson(paths.staging, std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(configJsonPathFor(paths.staging)));
}

TEST(SwapText, UserPathsAndErrorsAreRedacted)
{
    // The user's folder becomes ~ in macOS and Linux paths and %USERPROFILE% in Windows ones,
    // there with either slash and in lower case too. One text may hold several paths, and a path
    // outside a user's folder stays as it is.
    const QList<std::pair<QString, QString>> rows = {
        {"/Users/alex/Library/x", "~/Library/x"},
        {"failed at /home/bob/.local/share/x and /home/eve/y", "failed at ~/.local/share/x and ~/y"},
        {"C:\\Users\\Bob\\AppData\\x", "%USERPROFILE%\\AppData\\x"},
        {"c:/users/bob/x", "%USERPROFILE%/x"},
        {"/tmp/x", "/tmp/x"},
    };
    for (const auto &[text, redacted] : rows)
        EXPECT_EQ(redactUserPaths(text), redacted) << text.toStdString();

    // A file system exception is reduced to its type and, if it has one, its errno (EACCES is 13);
    // its message and path are left out. Other exceptions keep their text with the user's folder
    // redacted.
    EXPECT_EQ(describeSwapError(std::make_exception_ptr(FileSystemException("m", "/home/bob/x", EACCES))),
              QStringLiteral("swap: FileSystemException (errno 13)"));
    EXPECT_EQ(describeSwapError(std::make_exception_ptr(FileSystemException("m", "/home/bob/x"))),
              QStringLiteral("swap: FileSystemException"));
    EXPECT_EQ(describeSwapError(std::make_exception_ptr(std::runtime_error("cannot open /home/bob/x"))),
              QStringLiteral("swap: cannot open ~/x"));
}

} // namespace
} // namespace kestrevan
