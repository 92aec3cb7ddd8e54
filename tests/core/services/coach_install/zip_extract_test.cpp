/*
 * Runs archives built in memory through the real extraction into a temporary staging folder, then
 * checks the error, the reports, the returned executable path and the resulting file tree. Hostile
 * names, symlinks and oversized archives must fail with a specific message, send one report and
 * leave neither staging nor archive behind. Harmless archives must land where their names resolve,
 * with permissions reduced to two fixed forms. The fixture writes the archive, starts the task and
 * waits for its callback, so the tests look only at a finished outcome.
 */
#include "core/services/coach_install/zip_extract_task.h"

#include "temp_dir.h"
#include "wait.h"
#include "zip_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QObject>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace kestrevan {
namespace {

using test::TempDir;
using test::ZipFixture;

// One call of the report callback, kept for later checks.
struct Report {
    QString message;
    QMap<QString, QString> tags;
    QVariantMap extras;
};

// The finished flag is separate because a success without an executable leaves both binary and
// error empty, which would look the same as no callback yet.
struct Outcome {
    bool finished = false;
    std::optional<QString> binary;
    std::exception_ptr error;
    QList<Report> reports;
};

// Every file and folder under `root`, relative, sorted.
QStringList listTree(const QString &root)
{
    // Hidden and system entries are included so that a leftover dot file cannot go unnoticed. The
    // result is sorted because the iterator promises no order.
    QStringList names;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(QDir(root).relativeFilePath(it.next()));
    names.sort();
    return names;
}

class ZipExtractTest : public ::testing::Test {
protected:
    // Staging and archive sit side by side under work/, so one listing of the temporary folder
    // shows everything that an extraction left.
    QString staging() const { return dir.filePath(QStringLiteral("work/bundle.staging")); }
    QString zipPath() const { return dir.filePath(QStringLiteral("work/bundle.zip")); }

    // Writes the archive first and then runs the task on it; the folder is created here because
    // some tests delete it between runs.
    Outcome extract(const ZipFixture &archive, const ZipExtractLimits &limits = {}, const QString &tag = {})
    {
        QDir().mkpath(dir.filePath(QStringLiteral("work")));
        archive.writeTo(zipPath());
        return extractFile(limits, tag);
    }

    // Extracts whatever already lies at zipPath(), which lets a test supply raw bytes that are no
    // valid archive.
    Outcome extractFile(const ZipExtractLimits &limits = {}, const QString &tag = {})
    {
        Outcome outcome;
        ZipExtractOptions options;
        // An empty tag leaves the option at its default instead of setting it to an empty string.
        if (!tag.isEmpty())
            options.sentryTag = tag;
        options.limits = limits;
        options.report = [&outcome](const QString &message, const QMap<QString, QString> &tags,
                                    const QVariantMap &extras) { outcome.reports.append({message, tags, extras}); };
        // The callbacks fill the local outcome by reference, so the wait below has to finish
        // before this function returns.
        QObject context;
        extractZipToDir(
            staging(), zipPath(), &context,
            [&outcome](const std::optional<QString> &binary, const std::exception_ptr &error) {
                outcome.finished = true;
                outcome.binary = binary;
                outcome.error = error;
            },
            options);
        // 50,000 entries take a while under the sanitizers.
        EXPECT_TRUE(test::waitUntil([&] { return outcome.finished; }, std::chrono::seconds{90}));
        return outcome;
    }

    QString stagingFile(const QString &relative) const { return staging() + QLatin1Char('/') + relative; }

    TempDir dir;
};

// The two refusal types are read through toString(), which puts the type name in front of the
// message; others give their what() text. The pointer must not be null. Calls streamed after an
// assertion are safe in that respect, since gtest evaluates them only when the assertion has
// failed.
QString errorMessage(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ZipSlipException &e) {
        return e.toString();
    } catch (const ZipLimitException &e) {
        return e.toString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

// One refused archive with the text, tag and entry name it must produce. The archive is a
// function, so each one is built only when its row runs.
struct HostileRow {
    const char *label;
    std::function<ZipFixture()> archive;
    ZipExtractLimits limits;
    QString message; // the whole text form
    QString reportTag;
    QString entryName; // empty: a limit refusal, which names none
};

TEST_F(ZipExtractTest, HostileArchivesAreRefusedWithTheirReasonAndLeaveNothingBehind)
{
    // Puts an ordinary 28-byte entry ahead of the bad one, so a refusal also has to deal with good
    // content in the same archive. That entry counts towards the limits.
    const auto withBenign = [](std::function<void(ZipFixture &)> add) {
        // The callback is captured by value because the outer parameter is gone by the time the
        // row runs.
        return [add] {
            ZipFixture zip;
            zip.file("ok/first.txt", "written before the bad entry");
            add(zip);
            return zip;
        };
    };
    // Limits are given as expanded bytes, then entries. {1000, 2} fails on the count, as the
    // ordinary entry plus two makes 3. {100, 10} fails on size, as 28 + 80 = 108. The last row
    // declares 10 bytes but holds 4,000, so it passes the declared sizes and is caught while
    // expanding.
    const QList<HostileRow> rows = {
        {"parent", withBenign([](ZipFixture &z) { z.file("../x", "out"); }), {},
         QStringLiteral("ZipSlipException: entry escapes staging dir: ../x → "), "zip_slip_rejected", "../x"},
        {"climbs out of a folder", withBenign([](ZipFixture &z) { z.file("a/../../x", "out"); }), {},
         QStringLiteral("ZipSlipException: entry escapes staging dir: a/../../x → "), "zip_slip_rejected", "a/../../x"},
        {"absolute", withBenign([](ZipFixture &z) { z.file("/tmp/kestrevan-zip-slip-probe", "out"); }), {},
         QStringLiteral("ZipSlipException: absolute path entry: /tmp/kestrevan-zip-slip-probe"), "zip_slip_rejected",
         "/tmp/kestrevan-zip-slip-probe"},
        {"etc", withBenign([](ZipFixture &z) { z.file("/etc/x", "out"); }), {},
         QStringLiteral("ZipSlipException: absolute path entry: /etc/x"), "zip_slip_rejected", "/etc/x"},
        {"drive letter", withBenign([](ZipFixture &z) { z.file("C:x", "out"); }), {},
         QStringLiteral("ZipSlipException: absolute path entry: C:x"), "zip_slip_rejected", "C:x"},
        // The backslashes become slashes first, so the name is absolute by then.
        {"leading backslashes", withBenign([](ZipFixture &z) { z.file("\\\\server\\share\\x", "out"); }), {},
         QStringLiteral("ZipSlipException: absolute path entry: //server/share/x"), "zip_slip_rejected",
         "//server/share/x"},
        {"backslash parent", withBenign([](ZipFixture &z) { z.file("..\\x", "out"); }), {},
         QStringLiteral("ZipSlipException: entry escapes staging dir: ../x → "), "zip_slip_rejected", "../x"},
        {"symlink inside", withBenign([](ZipFixture &z) { z.symlink("ok/link", "first.txt"); }), {},
         QStringLiteral("ZipSlipException: symlink entry not allowed: ok/link"), "zip_symlink_rejected", "ok/link"},
        {"too many entries", withBenign([](ZipFixture &z) { z.file("b", "1").file("c", "2"); }), {1000, 2},
         QStringLiteral("ZipLimitException: archive has 3 entries, limit 2"), "zip_limit_rejected", {}},
        {"declares too much", withBenign([](ZipFixture &z) { z.file("big", QByteArray(80, 'x')); }), {100, 10},
         QStringLiteral("ZipLimitException: archive declares more than 100 expanded bytes"), "zip_limit_rejected", {}},
        {"expands past its declared size",
         withBenign([](ZipFixture &z) { z.entry({"liar", QByteArray(4000, 'y'), 0100644, true, 10u}); }), {},
         QStringLiteral("ZipLimitException: entry liar expands past its declared 10 bytes"), "zip_limit_rejected", {}},
    };

    for (const HostileRow &row : rows) {
        SCOPED_TRACE(row.label);
        QDir(dir.filePath(QStringLiteral("work"))).removeRecursively(); // each row starts afresh
        const Outcome outcome = extract(row.archive(), row.limits, QStringLiteral("backend_extract"));

        ASSERT_TRUE(outcome.error);
        // Compared as a prefix because the escape messages go on with the resolved path, which
        // depends on the temporary folder.
        EXPECT_TRUE(errorMessage(outcome.error).startsWith(row.message)) << errorMessage(outcome.error).toStdString();
        ASSERT_EQ(outcome.reports.size(), 1);
        // The caller's tag becomes the key, and the kind of refusal is its value.
        EXPECT_EQ(outcome.reports[0].tags.value(QStringLiteral("backend_extract")), row.reportTag);
        if (!row.entryName.isEmpty()) {
            EXPECT_EQ(outcome.reports[0].extras.value(QStringLiteral("entry_name")).toString(), row.entryName);
        }
        EXPECT_FALSE(outcome.reports[0].extras.value(QStringLiteral("reason")).toString().isEmpty());
        // Staging and archive gone, and nothing written anywhere else.
        EXPECT_EQ(listTree(dir.path()), QStringList{QStringLiteral("work")});
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/kestrevan-zip-slip-probe")));
    }
}

// The third constructor argument marks a symlink and selects the message. A format error gives no
// report at all, as a damaged archive is not a refusal.
TEST_F(ZipExtractTest, RefusalReportsNameTheirKind)
{
    const auto report = [](const std::exception_ptr &error) { return zipRefusalReport(error, QStringLiteral("t")); };
    EXPECT_EQ(report(std::make_exception_ptr(ZipSlipException("m", "n", true)))->message,
              QStringLiteral("Coach bundle contains symlink entry — rejected"));
    EXPECT_EQ(report(std::make_exception_ptr(ZipSlipException("m", "n", false)))->message,
              QStringLiteral("Coach bundle Zip-Slip attempt — rejected"));
    EXPECT_EQ(report(std::make_exception_ptr(ZipLimitException("m")))->message,
              QStringLiteral("Coach bundle exceeds extraction limits — rejected"));
    EXPECT_FALSE(report(std::make_exception_ptr(ZipFormatException("bad"))));
}

// "a/../b" must become "b" without creating a folder "a", which is why the listing has none.
TEST_F(ZipExtractTest, NamesThatStayInsideAreWrittenWhereTheyResolve)
{
    ZipFixture zip;
    zip.file("a/../b", "climbs back in")
        .file("dir\\sub\\nested.txt", "backslashes are folders")
        .folder("empty/")
        .file("./dot", "dot");
    const Outcome outcome = extract(zip, {}, {});

    ASSERT_FALSE(outcome.error) << errorMessage(outcome.error).toStdString();
    // No entry is named like the coach executable, so a successful extraction still returns no
    // path.
    EXPECT_FALSE(outcome.binary);
    EXPECT_EQ(listTree(staging()), (QStringList{"b", "dir", "dir/sub", "dir/sub/nested.txt", "dot", "empty"}));
    EXPECT_EQ(dir.read(QStringLiteral("work/bundle.staging/b")), QByteArray("climbs back in"));
    // The archive is removed after success too, not just after a refusal.
    EXPECT_FALSE(QFileInfo::exists(zipPath()));
    EXPECT_TRUE(outcome.reports.isEmpty());
}

// Both entries match although their case differs, and the later one wins.
TEST_F(ZipExtractTest, TheLastCoachExecutableInArchiveOrderIsTheResult)
{
    ZipFixture zip;
    zip.file("old/Kestrevan Coach", "first", 0100755).file("Kestrevan Coach/KESTREVAN COACH", "second", 0100755);
    const Outcome outcome = extract(zip);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.binary);
    // The expected path starts from the canonical staging folder, since the temporary folder may
    // itself be reached through a symlink.
    EXPECT_EQ(*outcome.binary, QFileInfo(staging()).canonicalFilePath() + QStringLiteral("/Kestrevan Coach/KESTREVAN COACH"));
}

// The first file is a regular one with set-user-ID and 0777 and must come out as 0755. The others,
// 0666 and sticky 0644, lack the owner execute bit and become 0644.
TEST_F(ZipExtractTest, OnlyTheOwnerExecuteBitComesFromTheArchive)
{
    ZipFixture zip;
    zip.file("setuid-exe", "x", 0104777).file("world-writable", "x", 0100666).file("sticky", "x", 0101644);
    const Outcome outcome = extract(zip);
    ASSERT_FALSE(outcome.error);
    // The mask drops the flags that Qt adds for the current user, which would otherwise upset an
    // exact comparison.
    const auto mode = [this](const char *name) {
        return QFileInfo(stagingFile(QString::fromLatin1(name))).permissions() &
               (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther |
                QFileDevice::ExeOther);
    };
    const auto exe = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                     QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    const auto plain = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    EXPECT_EQ(mode("setuid-exe"), exe);
    EXPECT_EQ(mode("world-writable"), plain);
    EXPECT_EQ(mode("sticky"), plain);
    // Qt's permission flags have no set-user-ID bit, so the raw mode is read; the mask 07777 keeps
    // the three special bits visible.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(stagingFile("setuid-exe")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
}

// Both limits are inclusive: 5 entries pass a limit of 5, and 60 + 40 bytes pass a limit of 100,
// while one more of either is refused.
TEST_F(ZipExtractTest, LimitsHoldAtTheirBoundaries)
{
    const auto entries = [](int count) {
        ZipFixture zip;
        for (int i = 0; i < count; ++i)
            zip.file(QByteArray("f") + QByteArray::number(i), "1");
        return zip;
    };
    EXPECT_FALSE(extract(entries(5), {1000, 5}).error);
    EXPECT_TRUE(extract(entries(6), {1000, 5}).error);

    const auto sized = [](int first, int second) {
        ZipFixture zip;
        // The size limit applies to the sum over the archive, as neither file exceeds 100 bytes
        // alone; the folder entry adds nothing to it.
        zip.file("a", QByteArray(first, 'a')).folder("d/").file("d/b", QByteArray(second, 'b'));
        return zip;
    };
    EXPECT_FALSE(extract(sized(60, 40), {100, 10}).error);
    const Outcome over = extract(sized(60, 41), {100, 10});
    ASSERT_TRUE(over.error);
    EXPECT_EQ(errorMessage(over.error), QStringLiteral("ZipLimitException: archive declares more than 100 expanded bytes"));
}

TEST_F(ZipExtractTest, TheDefaultEntryLimitRefusesBeforeWriting)
{
    ZipFixture zip;
    // Empty files keep the byte limit out of play, so the entry count alone decides.
    for (int i = 0; i < int(ZipExtractLimits::kDefaultMaxEntries); ++i)
        zip.file(QByteArray("e/") + QByteArray::number(i), {});
    const Outcome exact = extract(zip);
    ASSERT_FALSE(exact.error) << errorMessage(exact.error).toStdString();

    // Added to the same fixture, this makes 50,001 entries.
    zip.file("one-more", "x");
    const Outcome over = extract(zip);
    ASSERT_TRUE(over.error);
    EXPECT_EQ(errorMessage(over.error), QStringLiteral("ZipLimitException: archive has 50001 entries, limit 50000"));
    // The first run left a full staging folder here, so the refusal must also clear that older
    // content.
    EXPECT_FALSE(QFileInfo::exists(staging()));
}

TEST_F(ZipExtractTest, OldStagingContentIsClearedFirst)
{
    // Without the clearing step this file would survive and be taken for part of the new bundle.
    dir.write(QStringLiteral("work/bundle.staging/stale/old.txt"), "from an earlier attempt");
    ZipFixture zip;
    zip.file("new.txt", "fresh");
    ASSERT_FALSE(extract(zip).error);
    EXPECT_EQ(listTree(staging()), QStringList{"new.txt"});
}

// A file that is not an archive and an archive without entries must both end in
// ZipFormatException, with staging and archive removed.
TEST_F(ZipExtractTest, UnreadableArchivesFailInTheReaderWithoutAReport)
{
    struct Row {
        const char *label;
        QByteArray bytes;
    };
    const QList<Row> rows = {
        {"not a zip", QByteArray("this is plain text, not an archive at all")},
        {"no entries", ZipFixture().bytes()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        dir.write(QStringLiteral("work/bundle.zip"), row.bytes);
        const Outcome outcome = extractFile();
        ASSERT_TRUE(outcome.error);
        // The inner handler swallows the expected type; any other exception escapes it and fails
        // the check.
        EXPECT_NO_THROW({
            try {
                std::rethrow_exception(outcome.error);
            } catch (const ZipFormatException &) {
            }
        });
        EXPECT_TRUE(outcome.reports.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(staging()));
        EXPECT_FALSE(QFileInfo::exists(zipPath()));
    }
}

// The root does not exist on disk, so the paths are resolved as text alone. "a/.." may resolve to
// the root itself, but a name that is empty from the start, or just "./", is refused.
TEST(SafeJoinUnderDest, ResolvesLexicallyUnderTheDestination)
{
    const QString root = QStringLiteral("/base/stage");
    EXPECT_EQ(safeJoinUnderDest(root, "a/b").path, QStringLiteral("/base/stage/a/b"));
    EXPECT_EQ(safeJoinUnderDest(root, "a/../b").path, QStringLiteral("/base/stage/b"));
    EXPECT_EQ(safeJoinUnderDest(root, "a/..").path, root);
    EXPECT_EQ(safeJoinUnderDest(root, "").reason, QStringLiteral("empty or root entry name"));
    EXPECT_EQ(safeJoinUnderDest(root, "./").reason, QStringLiteral("empty or root entry name"));
    // A sibling whose name starts with the destination's is still outside.
    EXPECT_EQ(safeJoinUnderDest(root, "../stage2/x").reason,
              QStringLiteral("entry escapes staging dir: ../stage2/x → /base/stage2/x"));
}

} // namespace
} // namespace kestrevan
