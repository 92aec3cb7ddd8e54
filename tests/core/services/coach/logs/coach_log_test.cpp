/*
 * Checks the backend log, which is started afresh by open() and takes stamped lines until close().
 * Lines are read back straight after write(), even while the log is open, so each one must have
 * reached the file by then. The tests cover truncation at each launch, redaction, writes with no
 * open log, and folders or paths that make open() throw. A manual clock makes the stamps exact.
 */
#include "core/services/coach/logs/coach_log.h"

#include "core/errors/error_log.h"
#include "core/errors/file_system_exception.h"
#include "core/utils/secret_redactor.h"
#include "manual_clock.h"
#include "temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

class CoachLogTest : public ::testing::Test {
protected:
    void TearDown() override { SecretRedactor::clearSecrets(); }

    // Splitting at line ends gives an empty last element when the file ends in a newline. A banner
    // and one line therefore count as three elements.
    QStringList lines() const
    {
        return QString::fromUtf8(dir.read(QString::fromLatin1(CoachLog::kFileName))).split(u'\n');
    }
    QString stamp() const { return localIsoTimestamp(clock.wallNow()); }

    test::ManualClock clock;
    test::ScopedClockOverride clockOverride{clock};
    test::TempDir dir;
    CoachLog log{[this] { return dir.path(); }};
};

TEST_F(CoachLogTest, EachLaunchTruncatesTheLogAndStartsItWithTheBanner)
{
    log.open();
    log.write(QStringLiteral("first launch"));

    // Moves the stamp on, so the banner of the second launch can be told from the first. The log
    // is opened again without a close() in between.
    clock.advance(1500ms);
    log.open();
    const QString second = stamp();
    log.write(QStringLiteral("second launch"));
    log.close();

    EXPECT_EQ(lines(), (QStringList{
                           "[" + second + "] === Kestrevan Backend Log started at " + second + " ===",
                           "[" + second + "] second launch",
                           "",
                       }));
    const QFileInfo info(log.filePath());
    EXPECT_EQ(info.fileName(), QStringLiteral("kestrevan_backend.log"));
    // Clears the owner and user read and write bits; whatever is left would be an execute bit or
    // access for others, and there must be none.
    EXPECT_EQ(info.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFile::Permissions());
}

TEST_F(CoachLogTest, SecretsInLinesComeOutRedacted)
{
    // Two ways of redacting meet here: this value is known because it was registered, while the
    // api_key value below was not and is caught by the text around it.
    SecretRedactor::registerSecret(QStringLiteral("launch-token-0123456789"));
    log.open();
    log.write(QStringLiteral("env KESTREVAN_COACH_CONTROL_TOKEN launch-token-0123456789"));
    log.write(QStringLiteral("coach said api_key=abcdef0123456789\nsecond line"));

    const QStringList written = lines();
    // Banner, first message, the two lines of the second message, and the empty element after the
    // last newline.
    ASSERT_EQ(written.size(), 5);
    EXPECT_EQ(written[1], "[" + stamp() + "] env KESTREVAN_COACH_CONTROL_TOKEN [REDACTED]");
    // A message of several lines is written as it is, with each line redacted.
    EXPECT_EQ(written[2], "[" + stamp() + "] coach said api_key=[REDACTED]");
    EXPECT_EQ(written[3], "second line");
    // Both secrets end in these digits, so one search covers them both.
    EXPECT_FALSE(QString::fromUtf8(dir.read(QString::fromLatin1(CoachLog::kFileName))).contains("0123456789"));
}

TEST_F(CoachLogTest, LinesWithNoOpenLogAreDropped)
{
    // A write before open() must not create the file either.
    log.write(QStringLiteral("before the first launch"));
    EXPECT_FALSE(dir.exists(QString::fromLatin1(CoachLog::kFileName)));

    log.open();
    log.write(QStringLiteral("during"));
    log.close();
    log.write(QStringLiteral("after the stop"));
    EXPECT_FALSE(log.isOpen());

    const QStringList written = lines();
    // Banner, the one line written while open, and the empty end; the lines before and after left
    // nothing.
    ASSERT_EQ(written.size(), 3);
    EXPECT_TRUE(written[1].endsWith("] during"));
}

TEST_F(CoachLogTest, AFolderThatCannotHoldTheLogFailsTheOpen)
{
    const QString blocker = dir.write(QStringLiteral("blocker"), "x");
    // Two folders that cannot work: no path at all, and a path that is a regular file.
    for (const QString &folder : {QString(), blocker}) {
        SCOPED_TRACE(folder.toStdString());
        CoachLog broken([folder] { return folder; });
        EXPECT_THROW(broken.open(), FileSystemException);
        EXPECT_FALSE(broken.isOpen());
        // After a failed open the log counts as closed, so this line is dropped without throwing.
        broken.write(QStringLiteral("dropped"));
    }
}

TEST_F(CoachLogTest, ALogPathTakenByAFolderFailsTheOpen)
{
    // A folder under the log's own name leaves the parent usable but makes it impossible to open
    // the file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromLatin1(CoachLog::kFileName)));
    EXPECT_THROW(log.open(), FileSystemException);
    EXPECT_FALSE(log.isOpen());
}

} // namespace
