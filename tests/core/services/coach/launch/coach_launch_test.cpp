/*
 * Checks the pieces used around starting the coach: the bounded buffer for its output, the tokens
 * passed in its environment, the spawn plan, the version read from its bundle and the preparation
 * of its folders. They are tested apart from one another, without starting a coach, on strings or
 * temporary folders. The state they share is the redactor's list of secrets, which generating
 * tokens adds to and the token fixture clears.
 */
#include "core/services/coach/launch/coach_launch.h"
#include "core/services/coach/launch/coach_launch_auth.h"
#include "core/services/coach/launch/coach_output_buffer.h"
#include "core/utils/secret_redactor.h"

#include "temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

// Both ends are included and there is no final newline, so callers add one when the last line has
// to be complete.
QString numberedLines(int from, int to)
{
    QStringList lines;
    for (int i = from; i <= to; ++i)
        lines.append(QString::number(i));
    return lines.join('\n');
}

// Two limits apply: 500 lines, and 4096 characters within one line, whether or not that line is
// finished. Dropping anything by either limit puts the same prefix in front, even when fewer than
// 500 lines were written.
TEST(BoundedOutputBufferTest, KeepsTheTailOfTheStream)
{
    struct Row {
        const char *name;
        QStringList chunks;
        QString text;
    };
    const QString prefix = QStringLiteral("(truncated to last 500 lines)\n");
    // 5000 characters with a distinct end: the last 4096 are 3096 times 'a' and then the 1000 'b',
    // so a buffer that kept the beginning would fail the comparison.
    const QString longLine = QString(4000, 'a') + QString(1000, 'b');
    // Chunks need not end at line breaks, so "ab" and "c\n" must join into one line. Of 600
    // complete lines the first 100 go, leaving 101 to 600.
    const Row rows[] = {
        {"nothing", {}, {}},
        {"lines and a partial one", {"one\ntwo\nthr", "ee"}, "one\ntwo\nthree"},
        {"a line split across chunks", {"ab", "c\n", "d"}, "abc\nd"},
        {"a trailing newline leaves no partial line", {"x\n"}, "x"},
        {"600 lines keep the last 500", {numberedLines(1, 600) + "\n"}, prefix + numberedLines(101, 600)},
        {"a long complete line keeps its end", {longLine + "\nnext"}, prefix + longLine.right(4096) + "\nnext"},
        {"a long partial line keeps its end", {longLine}, prefix + longLine.right(4096)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        BoundedOutputBuffer buffer;
        for (const QString &chunk : row.chunks)
            buffer.write(chunk);
        EXPECT_EQ(buffer.toString(), row.text);
        EXPECT_EQ(buffer.isNotEmpty(), !row.chunks.isEmpty());
    }
}

class CoachLaunchAuthTest : public ::testing::Test {
protected:
    // The redactor's secrets are static and outlive a test, so they are cleared here to keep these
    // tokens from changing what later tests see redacted.
    ~CoachLaunchAuthTest() override { SecretRedactor::clearSecrets(); }
};

TEST_F(CoachLaunchAuthTest, SetsTheTokensAndDropsAGameStateTokenItDoesNotHave)
{
    QProcessEnvironment parent;
    // Stands for a token inherited from the parent process. It must be overwritten by a given
    // token or removed, never passed on, or the coach would hold one that this launch did not
    // choose.
    parent.insert("KESTREVAN_GSI_AUTH_TOKEN", "from-the-parent-environment");
    parent.insert("OTHER", "kept");

    // No token and an empty one must behave alike: the variable is absent, not set to an empty
    // value.
    for (const std::optional<QString> &gsi : {std::optional<QString>(), std::optional<QString>(""),
                                              std::optional<QString>("gsi-token-0123456789")}) {
        const CoachLaunchAuth auth = CoachLaunchAuth::generate(gsi);
        const QProcessEnvironment applied = auth.applyTo(parent);
        EXPECT_EQ(applied.value("KESTREVAN_COACH_CONTROL_TOKEN"), auth.controlToken());
        EXPECT_EQ(applied.value("KESTREVAN_APP_WEBHOOK_TOKEN"), auth.webhookToken());
        EXPECT_EQ(applied.value("OTHER"), "kept");
        if (gsi && !gsi->isEmpty()) {
            EXPECT_EQ(applied.value("KESTREVAN_GSI_AUTH_TOKEN"), *gsi);
            EXPECT_EQ(auth.toString(), "CoachLaunchAuth(control: <redacted>, webhook: <redacted>, gsi: <redacted>)");
        } else {
            EXPECT_FALSE(applied.contains("KESTREVAN_GSI_AUTH_TOKEN"));
            EXPECT_EQ(auth.toString(), "CoachLaunchAuth(control: <redacted>, webhook: <redacted>, gsi: none)");
        }
        // Registered with the redactor as they were made.
        EXPECT_EQ(SecretRedactor::redact("token " + auth.controlToken()), "token [REDACTED]");
        EXPECT_EQ(SecretRedactor::redact("token " + auth.webhookToken()), "token [REDACTED]");
    }
}

// 43 characters are what 32 bytes take in base64url without padding: 256 bits at 6 per character
// is 42.7, rounded up. The pattern also rules out '+', '/' and '=', which the plain alphabet would
// bring.
TEST(LocalTokenTest, IsFortyThreeBase64UrlCharactersAndNeverRepeats)
{
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString token = generateLocalToken();
        EXPECT_EQ(token.size(), 43);
        EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9_-]+$").match(token).hasMatch()) << qPrintable(token);
        seen.insert(token);
    }
    // The set merges equal tokens, so a size of 200 means that none of the 200 was repeated.
    EXPECT_EQ(seen.size(), 200);
}

// Both values of the flag must give the same plan. The path contains a space and has to stay one
// executable, with nothing split off into the arguments.
TEST(CoachSpawnPlanTest, RunsTheExecutableDirectlyWhateverTheDeathToolSays)
{
    for (bool available : {false, true}) {
        const CoachSpawnPlan plan = resolveCoachSpawnPlan("/b/Kestrevan Coach", available);
        EXPECT_EQ(plan.toString(),
                  "CoachSpawnPlan(executable: /b/Kestrevan Coach, arguments: [], parentDeathProtected: false)");
    }
}

// The same version must come out from the bundle folder and from the executable's path inside it.
// Just the VERSION file is written, so the executable does not have to exist. Blanks around the
// text are trimmed and the build part is kept; text that is blank or 4096 bytes long gives no
// version.
TEST(CoachBundleTest, ReadsTheVersionOfTheBundleTwoFoldersAboveTheExecutable)
{
    struct Row {
        const char *name;
        std::optional<QByteArray> content;
        std::optional<QString> version;
    };
    const Row rows[] = {
        {"plain", "2.1.0", "2.1.0"},
        {"with a build and blanks", "  1.8.3+45\n", "1.8.3+45"},
        {"empty", "  \n", std::nullopt},
        {"missing", std::nullopt, std::nullopt},
        {"implausibly large", QByteArray(4096, '1'), std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        test::TempDir dir;
        const QString bundle = dir.filePath("kestrevan-coach-linux");
        if (row.content)
            dir.write("kestrevan-coach-linux/Kestrevan Coach/_internal/VERSION", *row.content);
        EXPECT_EQ(readBundledCoachVersion(bundle), row.version);
        EXPECT_EQ(coachVersionFor(coach_bundle::executableIn(bundle)), row.version);
    }
}

TEST(CoachBundleTest, PreparationMakesTheExecutable0755AndTheCoachFolders)
{
    test::TempDir dir;
    const QString executable = dir.write("Kestrevan Coach/Kestrevan Coach", "#!/bin/true\n");
    // Starts at 0600, without execute rights, so that the preparation has something to change and
    // prints its first line.
    QFile::setPermissions(executable, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString workingDirectory = QFileInfo(executable).absolutePath();
    // Made in advance, so "data" must be missing from the printed lines below while still being
    // present at the end.
    QDir(workingDirectory).mkdir("data");

    QStringList printed;
    prepareCoachBundle(executable, workingDirectory, [&](const QString &line) { printed.append(line); });

    // Qt also reports what the current user may do, in separate bits that depend on who runs the
    // tests. Masking them leaves owner, group and others to compare with 0755.
    const QFileDevice::Permissions mode = QFile::permissions(executable) & ~QFileDevice::Permissions(0x0700); // no "user" bits
    EXPECT_EQ(mode, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    for (const char *folder : {"logs", "data", "config"})
        EXPECT_TRUE(QFileInfo(workingDirectory + "/" + folder).isDir()) << folder;
    EXPECT_EQ(printed, (QStringList{"✅ Made binary executable", "Created logs directory", "Created config directory"}));
}

} // namespace
