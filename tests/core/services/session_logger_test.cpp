/*
 * Checks the session log by driving KestrevanLogger against a temporary folder and reading the
 * written files back from disk. The fixture puts a manual clock in place, so a test can predict a
 * file name and then advance the clock to get a different one. Calling initialize() is expected to
 * start a new file with a four-line header, unless the folder cannot be made, and secrets must be
 * masked by the time a line reaches the file.
 */
#include "core/utils/kestrevan_logger.h"
#include "core/utils/secret_redactor.h"
#include "manual_clock.h"
#include "temp_dir.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

class SessionLoggerTest : public ::testing::Test {
protected:
    // Registered secrets are static state, so without this a value from one test would still be
    // masked in the next.
    void TearDown() override { SecretRedactor::clearSecrets(); }

    static QStringList linesOf(const QString &path)
    {
        // Text that ends in a line feed gives one extra, empty last element: a file holding one
        // line splits into that line and "".
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return QString::fromUtf8(file.readAll()).split('\n');
    }

    TempDir dir;
    ManualClock clock{QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9, 123), Qt::UTC)};
    ScopedClockOverride useClock{clock};
    // Declared last, so that the clock override is in place before the logger is built and is
    // still there when it is destroyed.
    KestrevanLogger logger{dir.filePath("Documents")};
};

const QString kRule = QString(35, QChar(0x2550));

} // namespace

TEST_F(SessionLoggerTest, EachInitializeStartsANewFileWithTheHeader)
{
    EXPECT_EQ(logger.getLogFilePath(), std::nullopt);
    logger.log("before any file"); // console only
    EXPECT_FALSE(QDir(dir.filePath("Documents")).exists());

    logger.initialize();
    const auto first = logger.getLogFilePath();
    ASSERT_TRUE(first);
    const QString stamp = clock.wallNow().toLocalTime().toString("yyyy-MM-ddTHH-mm-ss.zzz");
    EXPECT_EQ(*first, dir.filePath("Documents/kestrevan_logs/kestrevan_" + stamp + ".log"));

    logger.log("Game launch failed: no Steam", QStringLiteral("ERROR"));
    logger.log("plain line");

    // The file name carries milliseconds, so moving the clock by 1500 ms is enough to make it
    // differ.
    clock.advance(1500ms);
    logger.initialize();
    const auto second = logger.getLogFilePath();
    ASSERT_TRUE(second);
    EXPECT_NE(*first, *second);
    logger.log("in the second file");

    const QString time = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3})";
    const QStringList lines = linesOf(*first);
    ASSERT_EQ(lines.size(), 7) << lines.join('\n').toStdString(); // six lines and the last line feed
    EXPECT_TRUE(QRegularExpression("^" + time + " " + kRule + "$").match(lines[0]).hasMatch());
    EXPECT_TRUE(QRegularExpression("^" + time + " Kestrevan Session Started$").match(lines[1]).hasMatch());
    EXPECT_TRUE(QRegularExpression("^" + time + R"( Time: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}$)")
                    .match(lines[2])
                    .hasMatch())
        << lines[2].toStdString();
    EXPECT_TRUE(lines[3].endsWith(" " + kRule));
    EXPECT_TRUE(QRegularExpression("^" + time + R"( \[ERROR\] Game launch failed: no Steam$)")
                    .match(lines[4])
                    .hasMatch())
        << lines[4].toStdString();
    EXPECT_TRUE(QRegularExpression("^" + time + " plain line$").match(lines[5]).hasMatch());
    EXPECT_EQ(lines[6], "");

    const QStringList secondLines = linesOf(*second);
    EXPECT_TRUE(secondLines[1].endsWith("Kestrevan Session Started"));
    // Index 4 is the first line after the header, which takes 0 to 3.
    EXPECT_TRUE(secondLines[4].endsWith(" in the second file"));
}

TEST_F(SessionLoggerTest, AFolderThatCannotBeMadeKeepsTheCurrentFile)
{
    logger.initialize();
    const auto current = logger.getLogFilePath();
    ASSERT_TRUE(current);

    // A file where the log folder should be.
    ASSERT_TRUE(QDir(dir.filePath("Documents/kestrevan_logs")).removeRecursively());
    dir.write("Documents/kestrevan_logs", "not a folder");
    clock.advance(1s);
    // The folder cannot be created now because a plain file has its name, so the logger has to
    // hold on to the path it had.
    logger.initialize();
    EXPECT_EQ(logger.getLogFilePath(), current);

    KestrevanLogger withoutDocuments{QString()};
    withoutDocuments.initialize();
    EXPECT_EQ(withoutDocuments.getLogFilePath(), std::nullopt);
}

TEST_F(SessionLoggerTest, LinesHoldNoSecret)
{
    SecretRedactor::registerSecret(QStringLiteral("session-api-key-123"));
    logger.initialize();
    // Two rules are exercised: the registered value is masked where it stands, while abc was never
    // registered and is masked because it follows token=.
    logger.log("configured with session-api-key-123, token=abc", QStringLiteral("BACKEND"));
    const QString text = linesOf(*logger.getLogFilePath()).join('\n');
    EXPECT_TRUE(text.contains("[BACKEND] configured with [REDACTED], token=[REDACTED]"))
        << text.toStdString();
    EXPECT_FALSE(text.contains("session-api-key-123"));
}
