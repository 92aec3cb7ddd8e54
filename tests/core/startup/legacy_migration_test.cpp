#include "core/startup/legacy_migration.h"

#include "manual_clock.h"
#include "temp_dir.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace kestrevan {
namespace {

// S = <root>/Kestrevan beside L = <root>/com.example.kestrevan.
class LegacyMigrationTest : public ::testing::Test {
protected:
    QString support() const { return root.filePath("Kestrevan"); }
    QString legacy() const { return root.filePath(LegacyMigration::kFormerIdentifier); }
    QString marker() const { return QDir(support()).filePath(LegacyMigration::kMarkerName); }

    void migrate()
    {
        LegacyMigration::Options options;
        options.supportDirectory = support();
        options.clock = &clock;
        options.print = [this](const QString &line) { lines.append(line); };
        bool done = false;
        LegacyMigration::run(options, &context, [&done] { done = true; });
        ASSERT_TRUE(test::waitUntil([&done] { return done; }));
    }

    test::TempDir root;
    test::ManualClock clock;
    test::ScopedClockOverride clockOverride{clock};
    QObject context;
    QStringList lines;
};

TEST_F(LegacyMigrationTest, CopiesEverythingIntoAnEmptyFolderAndWritesTheMarker)
{
    root.write(QString(LegacyMigration::kFormerIdentifier) + "/gsi_box.box.json", "{\"a\":1}");
    root.write(QString(LegacyMigration::kFormerIdentifier) + "/.hidden", "h");
    root.write(QString(LegacyMigration::kFormerIdentifier) + "/kestrevan_backend/deep/file.bin", "bin");
    root.write("outside.txt", "secret outside");
    ASSERT_EQ(::symlink("../outside.txt", QFile::encodeName(legacy() + "/link").constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(legacy() + "/pipe").constData(), 0600), 0);

    migrate();

    EXPECT_EQ(root.read("Kestrevan/gsi_box.box.json"), "{\"a\":1}");
    EXPECT_EQ(root.read("Kestrevan/.hidden"), "h");
    EXPECT_EQ(root.read("Kestrevan/kestrevan_backend/deep/file.bin"), "bin");
    // The link is a link again, with the same target text; nothing behind it was copied.
    const QFileInfo link(support() + "/link");
    EXPECT_TRUE(link.isSymLink());
    EXPECT_EQ(QFile::symLinkTarget(support() + "/link"), root.filePath("outside.txt"));
    EXPECT_FALSE(QFileInfo::exists(support() + "/pipe"));
    ASSERT_TRUE(QFileInfo::exists(marker()));
    EXPECT_EQ(root.read(QString("Kestrevan/") + LegacyMigration::kMarkerName),
              clock.wallNow().toUTC().toString(Qt::ISODateWithMs).toUtf8());
    // The old folder stays as a safety net.
    EXPECT_TRUE(QFileInfo::exists(legacy() + "/gsi_box.box.json"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("[Migration] macOS: copied AppData from " + legacy() + " → " + support()));
}

TEST_F(LegacyMigrationTest, SkipsWhenTheNewFolderAlreadyHoldsData)
{
    root.write(QString(LegacyMigration::kFormerIdentifier) + "/old", "old");
    root.write("Kestrevan/new", "new");
    root.write("Kestrevan/.other", "x");

    migrate();

    EXPECT_FALSE(QFileInfo::exists(support() + "/old"));
    EXPECT_FALSE(QFileInfo::exists(marker()));
    EXPECT_EQ(lines, QStringList{"[Migration] macOS: new AppData dir already has 2 entries — skipping copy to "
                                 "avoid clobber. Manually clean if needed."});
}

TEST_F(LegacyMigrationTest, DoesNothingWithoutALegacyFolderOrOnceMarked)
{
    migrate();
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(support()));

    root.write(QString(LegacyMigration::kFormerIdentifier) + "/old", "old");
    root.write(QString("Kestrevan/") + LegacyMigration::kMarkerName, "2026-01-01T00:00:00.000Z");
    migrate();
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(support() + "/old"));
}

TEST_F(LegacyMigrationTest, AFailedCopyWritesNoMarkerSoTheNextStartTriesAgain)
{
    root.write(QString(LegacyMigration::kFormerIdentifier) + "/old", "old");
    // The support path is taken by a file: nothing can be copied into it.
    root.write("Kestrevan", "not a folder");

    migrate();

    EXPECT_FALSE(QFileInfo(marker()).exists());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("[Migration] macOS: copy failed: ")) << lines[0].toStdString();
}

TEST_F(LegacyMigrationTest, AnAbandonedCopyStopsWithAnError)
{
    root.write("from/a", "a");
    auto abandon = std::make_shared<std::atomic_bool>(true);
    EXPECT_FALSE(LegacyMigration::copyContents(root.filePath("from"), root.filePath("to"), abandon).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(root.filePath("to/a")));
}

} // namespace
} // namespace kestrevan
