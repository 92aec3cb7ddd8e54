/*
 * Covers the search for the game from a home folder down: Steam roots, the libraries each root
 * lists, the manifest that names the game folder, and the final check that the folder holds the
 * game. The parsing tests work on plain text and the rest on a temporary tree. Results are real
 * paths, so expected values go through real() before comparison. Damaged or odd input must cost as
 * little as possible: what was read before a fault is kept, and an unusable entry is skipped in
 * favour of the next place.
 */
#include "core/services/coach/gsi/steam_library.h"

#include "fake_steam_tree.h"

#include <QFileInfo>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// These three are relative to the root of the fake tree and lie inside its home.
const QString kNative = QStringLiteral("home/.local/share/Steam");
const QString kFlatpak = QStringLiteral("home/.var/app/com.valvesoftware.Steam/.local/share/Steam");
const QString kFlatpakOld = QStringLiteral("home/.var/app/com.valvesoftware.Steam/data/Steam");

// Resolves links, as the search does. It gives an empty string for a missing path, so the folder
// must be created first.
QString real(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

class SteamLibraryTest : public ::testing::Test {
protected:
    // Searches just this tree's home and collects the progress lines in trace.
    std::optional<QString> find()
    {
        return SteamLibrary::findDotaInstallation({tree.home()},
                                                  [this](const QString &line) { trace.append(line); });
    }

    FakeSteamTree tree;
    QStringList trace;
};

} // namespace

TEST(SteamLibraryParse, ReadsLibraryPathsInBothFormsWithEscapes)
{
    struct Case {
        const char *name;
        QString text;
        QStringList paths;
        bool error = false;
    };
    // Just keys made up of digits name libraries, so "1a" and "-1" are passed over. A doubled
    // backslash becomes one and an escaped quote becomes a quote, while a backslash before another
    // character stays: "/a\nb" keeps its backslash and its letter n. In the cut-off row "/b" has
    // no closing quote and is dropped, but the finished "/a" remains and the error is set.
    const std::vector<Case> cases = {
        {"new form",
         R"("libraryfolders" { "0" { "path" "/a" "label" "" "apps" { "570" "1" } } "1" { "path" "/b" } })",
         {"/a", "/b"}},
        {"old form",
         R"("LibraryFolders" { "TimeNextStatsReport" "1" "ContentStatsID" "-2" "1" "/a" "2" "/b" })",
         {"/a", "/b"}},
        {"keys in any capitals",
         R"("LIBRARYFOLDERS" { "0" { "Path" "/a" } "1" { "PATH" "/b" } })",
         {"/a", "/b"}},
        {"numeric keys only",
         R"("libraryfolders" { "contentstatsid" "/x" "1a" "/y" "-1" "/z" "2" "/b" })",
         {"/b"}},
        {"escaped backslash and quote",
         R"("libraryfolders" { "0" { "path" "/mnt/a\\b" } "1" { "path" "/q\"x" } })",
         {"/mnt/a\\b", "/q\"x"}},
        {"other backslashes kept", R"("libraryfolders" { "0" { "path" "/a\nb" } })", {"/a\\nb"}},
        {"comments and bare words", "// made by Steam\nlibraryfolders\n{\n 0 { path /a }\n}\n", {"/a"}},
        {"entry without a path",
         R"("libraryfolders" { "0" { "label" "x" } "1" { "path" { } } "2" "/b" })",
         {"/b"}},
        {"another top-level object", R"("somethingelse" { "0" "/a" })", {}},
        {"cut off keeps what was read",
         R"("libraryfolders" { "0" { "path" "/a" } "1" { "path" "/b)",
         {"/a"},
         true},
        {"stray closing brace", R"("libraryfolders" { "0" "/a" } } "x" "y")", {"/a"}, true},
        {"empty text", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto list = SteamLibrary::parseLibraryFolders(c.text);
        EXPECT_EQ(list.paths, c.paths);
        EXPECT_EQ(list.error.has_value(), c.error);
    }
}

TEST(SteamLibraryParse, NestingPastAnySteamFileIsAnErrorNotACrash)
{
    QString text = QStringLiteral("\"libraryfolders\" { \"0\" \"/a\" ");
    // Opens 100000 blocks and closes none. A parser that recursed once per level without a limit
    // could exhaust the stack; the path read before the nesting must still be returned.
    for (int i = 0; i < 100000; ++i)
        text += QStringLiteral("\"k\" { ");
    const auto list = SteamLibrary::parseLibraryFolders(text);
    EXPECT_EQ(list.paths, QStringList({"/a"}));
    EXPECT_TRUE(list.error.has_value());
}

TEST(SteamLibraryParse, InstallDirIsOnePlainFolderName)
{
    struct Case {
        const char *name;
        QString text;
        std::optional<QString> installDir;
    };
    // The name gets joined to the library's "common" folder, so anything with a slash, and the
    // special names "." and "..", could lead somewhere else and counts as no name.
    const std::vector<Case> cases = {
        {"usual", R"("AppState" { "appid" "570" "name" "Dota 2" "installdir" "dota 2 beta" })",
         "dota 2 beta"},
        {"capitals", R"("appstate" { "InstallDir" "Dota" })", "Dota"},
        {"missing", R"("AppState" { "appid" "570" })", std::nullopt},
        {"outside AppState", R"("installdir" "dota 2 beta")", std::nullopt},
        {"empty", R"("AppState" { "installdir" "" })", std::nullopt},
        {"parent", R"("AppState" { "installdir" ".." })", std::nullopt},
        {"dot", R"("AppState" { "installdir" "." })", std::nullopt},
        {"a path", R"("AppState" { "installdir" "../../../.config" })", std::nullopt},
        {"absolute", R"("AppState" { "installdir" "/etc" })", std::nullopt},
        {"an object", R"("AppState" { "installdir" { } })", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SteamLibrary::installDirFromManifest(c.text), c.installDir);
    }
}

TEST_F(SteamLibraryTest, InstallCheckAcceptsOnlyTheGameFolderItself)
{
    const QString dota = tree.makeDota(kNative + "/steamapps/common/dota 2 beta");
    // Each of these decoys misses one requirement: the first has no executable, the second has a
    // folder in its place, and the last has the executable but no game/dota.
    tree.write("noexe/game/dota/x", "");
    tree.makeFolder("exedir/game/dota");
    tree.makeFolder("exedir/game/bin/linuxsteamrt64/dota2");
    tree.write("nodota/game/bin/linuxsteamrt64/dota2", "");

    struct Case {
        const char *name;
        QString folder;
        bool installed;
    };
    const std::vector<Case> cases = {
        {"the game folder", dota, true},
        {"through a trailing slash", dota + "/", true},
        {"its parent", QFileInfo(dota).absolutePath(), false},
        {"the steamapps folder", tree.path(kNative + "/steamapps"), false},
        {"its game sub-folder", dota + "/game", false},
        {"no executable", tree.path("noexe"), false},
        {"executable is a folder", tree.path("exedir"), false},
        {"no game/dota", tree.path("nodota"), false},
        {"missing", tree.path("nothing"), false},
        {"empty", QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SteamLibrary::isDotaInstalled(c.folder), c.installed);
    }
}

TEST_F(SteamLibraryTest, RootsAreDeduplicatedByTheirRealPaths)
{
    const QString native = tree.makeFolder(kNative);
    tree.link(native, "home/.steam/steam");
    tree.link(native, "home/.steam/root");
    const QString flatpak = tree.makeFolder(kFlatpak);

    // Both links lead to the native folder and the home is given twice, yet each real root appears
    // once, in the order it was found.
    EXPECT_EQ(SteamLibrary::findRoots({tree.home(), tree.home()}),
              QStringList({real(native), real(flatpak)}));
}

TEST_F(SteamLibraryTest, FindsDotaInASecondLibrary)
{
    // The first library exists but holds no game, so the search has to move on to the second.
    tree.makeFolder(kNative + "/steamapps/common");
    const QString second = tree.makeFolder("drive/SteamLibrary");
    tree.writeLibraryFolders(kNative, {tree.path(kNative), second});
    const QString dota = tree.makeDota("drive/SteamLibrary/steamapps/common/dota 2 beta");

    EXPECT_EQ(find(), real(dota));
    EXPECT_TRUE(trace.contains("✅ [GSI] Dota 2 found at: " + real(dota)));
}

TEST_F(SteamLibraryTest, LibraryPathWithEscapedBackslashesIsFound)
{
    tree.makeFolder(kNative + "/steamapps");
    const QString dota = tree.makeDota(R"(drive/back\slash\lib/steamapps/common/dota 2 beta)");
    QString listed = tree.path(R"(drive/back\slash\lib)");
    // The list stores a backslash doubled; without this the parser would not be made to undo the
    // escape.
    listed.replace(u'\\', QStringLiteral("\\\\"));
    tree.writeLibraryFolders(kNative, {listed});

    EXPECT_EQ(find(), real(dota));
}

TEST_F(SteamLibraryTest, MissingAndRelativeLibrariesAreSkipped)
{
    const QString root = tree.makeFolder(kNative);
    const QString second = tree.makeFolder("drive/lib");
    tree.writeLibraryFolders(kNative, {tree.path("gone/lib"), "relative/lib", second});

    // The Steam folder comes first although the list does not name it. Of the three listed paths
    // one is missing and one is relative, which leaves one.
    EXPECT_EQ(SteamLibrary::librariesOf(real(root)), QStringList({real(root), real(second)}));
}

TEST_F(SteamLibraryTest, AMissingListLeavesOnlyTheSteamFolder)
{
    tree.makeFolder(kNative + "/steamapps");
    // Without a list the Steam folder itself still counts as a library, which is enough to find a
    // game installed in it.
    EXPECT_EQ(SteamLibrary::librariesOf(real(tree.path(kNative))), QStringList({real(tree.path(kNative))}));
    const QString dota = tree.makeDota(kNative + "/steamapps/common/dota 2 beta");
    EXPECT_EQ(find(), real(dota));
}

TEST_F(SteamLibraryTest, AMalformedListKeepsTheLibrariesBeforeTheFault)
{
    const QString root = tree.makeFolder(kNative);
    const QString first = tree.makeFolder("drive/first");
    // The second path breaks off in the middle of its string, after the first entry is complete.
    tree.write(kNative + "/steamapps/libraryfolders.vdf",
               "\"libraryfolders\" { \"1\" { \"path\" \"" + first.toUtf8() + "\" } \"2\" { \"path\" \"/x");
    QStringList lines;
    EXPECT_EQ(SteamLibrary::librariesOf(real(root), [&](const QString &line) { lines.append(line); }),
              QStringList({real(root), real(first)}));
    // The fault is reported once, and the search carries on with what it has.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith("   ❌ Error parsing VDF: "));
}

TEST_F(SteamLibraryTest, FlatpakRootsAreSearched)
{
    for (const QString &root : {kFlatpak, kFlatpakOld}) {
        SCOPED_TRACE(root.toStdString());
        // A new tree for each root, so that a game found under the first cannot satisfy the
        // second.
        FakeSteamTree fresh;
        const QString dota = fresh.makeDota(root + "/steamapps/common/dota 2 beta");
        EXPECT_EQ(SteamLibrary::findDotaInstallation({fresh.home()}), real(dota));
    }
}

TEST_F(SteamLibraryTest, TheManifestNamesTheGameFolder)
{
    tree.write(kNative + "/steamapps/appmanifest_570.acf",
               R"("AppState" { "appid" "570" "installdir" "Dota Two" })");
    // Both folders are complete installs, so the result shows that the manifest's name is
    // preferred to the fixed one.
    tree.makeDota(kNative + "/steamapps/common/dota 2 beta");
    const QString named = tree.makeDota(kNative + "/steamapps/common/Dota Two");

    EXPECT_EQ(find(), real(named));
}

TEST_F(SteamLibraryTest, AManifestPointingOutsideTheLibraryIsNotFollowed)
{
    tree.makeDota("home/elsewhere");
    // Five steps up from steamapps/common pass steamapps, Steam, share and .local and end in the
    // home, so this path would reach the complete install at home/elsewhere if it were followed.
    tree.write(kNative + "/steamapps/appmanifest_570.acf",
               R"("AppState" { "installdir" "../../../../../elsewhere" })");
    tree.makeFolder(kNative + "/steamapps/common");

    EXPECT_EQ(find(), std::nullopt);
    const QString dota = tree.makeDota(kNative + "/steamapps/common/dota 2 beta");
    // The manifest is unchanged; its unusable name does not prevent the fixed folder from being
    // tried.
    EXPECT_EQ(find(), real(dota));
}

TEST_F(SteamLibraryTest, OlderCapitalisedSteamAppsFolder)
{
    const QString second = tree.makeFolder("drive/old");
    // On a case-sensitive file system "SteamApps" is a different folder from "steamapps", so the
    // spelling matters both for finding the list and for finding the game in the library.
    tree.write(kNative + "/SteamApps/libraryfolders.vdf",
               "\"LibraryFolders\" { \"1\" \"" + second.toUtf8() + "\" }");
    const QString dota = tree.makeDota("drive/old/SteamApps/common/dota 2 beta");

    EXPECT_EQ(find(), real(dota));
}

TEST_F(SteamLibraryTest, FallsBackToTheFixedFolderWhenTheManifestNamesAMissingOne)
{
    // The name has a valid form but no such folder exists, which is a different path to the
    // fallback from a refused name.
    tree.write(kFlatpak + "/steamapps/appmanifest_570.acf", R"("AppState" { "installdir" "gone" })");
    const QString dota = tree.makeDota(kFlatpak + "/steamapps/common/dota 2 beta");

    EXPECT_EQ(find(), real(dota));
}

TEST_F(SteamLibraryTest, NothingInstalledIsReported)
{
    // The folder has the expected name but contains just an empty "game", so the name alone must
    // not count as an install.
    tree.makeFolder(kNative + "/steamapps/common/dota 2 beta/game");
    EXPECT_EQ(find(), std::nullopt);
    EXPECT_EQ(trace.last(), "❌ [GSI] Dota 2 not found in any location");
}

TEST_F(SteamLibraryTest, EachHomeIsSearchedInTurn)
{
    FakeSteamTree other;
    const QString dota = other.makeDota(kNative + "/steamapps/common/dota 2 beta");
    EXPECT_EQ(SteamLibrary::findDotaInstallation({tree.home(), other.home()}), real(dota));
    // An empty home is skipped, and the search goes on to the next one.
    EXPECT_EQ(SteamLibrary::findDotaInstallation({QString(), tree.home()}), std::nullopt);
}

TEST_F(SteamLibraryTest, APipeInPlaceOfTheListDoesNotBlock)
{
    const QString root = tree.makeFolder(kNative + "/steamapps");
    // Opening a pipe for reading normally waits until something opens it for writing. Nothing does
    // here, so a plain open would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/libraryfolders.vdf").constData(), 0600), 0);
    EXPECT_EQ(SteamLibrary::librariesOf(real(tree.path(kNative))), QStringList({real(tree.path(kNative))}));
}

TEST(SteamLibraryHome, ThePasswordDatabaseHomeIsNotHOME)
{
    TempHome home;
    const QString passwd = SteamLibrary::passwdHomeDirectory();
    EXPECT_FALSE(passwd.isEmpty());
    // A value taken from the environment would equal the temporary home, so the two must differ.
    EXPECT_NE(passwd, home.dir().filePath("home"));
}
