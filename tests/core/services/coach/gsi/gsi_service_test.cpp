/*
 * Runs the service against real files in a temporary tree: finding the game, writing the config,
 * choosing the token, and checking the port of an existing config. The token normally comes from
 * storage; when storage cannot keep one, a valid token in the config file is used, and failing
 * that one made for the run. Writing goes through a temporary file beside the config, followed by
 * a rename, and the failure tests check that the old config survives and the temporary one is
 * gone. Other tests check that guards and links leading out of the game folder stop a write before
 * anything changes.
 */
#include "core/errors/file_system_exception.h"
#include "core/services/coach/launch/coach_launch_auth.h"
#include "core/services/coach/launch/coach_ports.h"
#include "core/utils/secret_redactor.h"

#include "console_capture.h"
#include "gsi_service_fixture.h"

#include <QDir>
#include <QThreadPool>

#include <sys/stat.h>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

class GsiServiceTest : public GsiServiceFixture {
protected:
    // Resolves links first, so that the path equals the one the service reports.
    // canonicalFilePath() is empty for a missing folder, so the install has to exist before this
    // is called.
    QString configOf(const QString &install)
    {
        return GsiConstants::configFileFor(QFileInfo(install).canonicalFilePath());
    }
    std::optional<QString> storedToken() { return storage->gsiAuthToken(); }
};

// Keeps the permission bits and drops the file type. The struct starts zeroed, so a failed stat
// gives 0, which cannot pass for 0600.
mode_t modeOf(const QString &path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

} // namespace

TEST_F(GsiServiceTest, DetectionAnswersLaterFromTheHomeInThePasswordDatabaseOrHOME)
{
    FakeSteamTree other;
    const QString dota = other.makeDota(kInstall);
    // The service was already built with HOME pointing at the empty tree, so finding the game here
    // also shows that HOME is read when detection runs, not at construction.
    env.set("HOME", QFile::encodeName(other.home())); // only HOME has Steam

    // The outer optional tells whether the callback ran, the inner one whether a folder was found.
    std::optional<std::optional<QString>> answer;
    service->detectDotaInstallation([&](const std::optional<QString> &found) { answer = found; });
    EXPECT_FALSE(answer.has_value()); // the scan runs on a worker
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, QFileInfo(dota).canonicalFilePath());

    env.set("HOME", QFile::encodeName(tree.home()));
    // Unlike HOME, this is an option passed to the constructor, so it needs remake() to take
    // effect.
    options.passwdHome = other.home(); // only the password database's home has Steam
    remake();
    EXPECT_EQ(await<std::optional<QString>>([&](auto done) { service->detectDotaInstallation(done); }),
              QFileInfo(dota).canonicalFilePath());
}

TEST_F(GsiServiceTest, DetectionRefusedByTheGuardFindsNothing)
{
    tree.makeDota(kInstall);
    // The game is really there, so an empty answer can come from the guard alone.
    options.detectionAllowed = [] { return false; };
    remake();
    EXPECT_EQ(await<std::optional<QString>>([&](auto done) { service->detectDotaInstallation(done); }),
              std::nullopt);
}

TEST_F(GsiServiceTest, SetupWritesThePrivateConfigWithThisInstallationsToken)
{
    // No game exists yet. The same service succeeds further down once the folder appears, so a
    // failed search must not be remembered.
    EXPECT_EQ(await<GsiResult>([&](auto done) { service->performGsiSetup(done); }).error,
              QStringLiteral("Dota 2 installation not found."));

    const QString dota = QFileInfo(tree.makeDota(kInstall)).canonicalFilePath();
    const GsiResult result = await<GsiResult>([&](auto done) { service->performGsiSetup(done); });

    ASSERT_TRUE(result.success) << result.error.value_or(QString()).toStdString();
    EXPECT_EQ(result.dotaPath, dota);
    EXPECT_EQ(result.configPath,
              dota + "/game/dota/cfg/gamestate_integration/gamestate_integration_kestrevan.cfg");
    // The test stored no token, so setup must have made one and saved it, and the file must carry
    // that same token.
    ASSERT_TRUE(storedToken().has_value());
    EXPECT_EQ(readAll(*result.configPath),
              GsiConstants::gsiConfigContentFor(*storedToken(), CoachPorts::gsi()));
    // The file contains the token, so other users of the machine must not be able to read it.
    EXPECT_EQ(modeOf(*result.configPath), mode_t(0600));
    EXPECT_FALSE(QFileInfo::exists(*result.configPath + ".kestrevan-tmp"));
}

TEST_F(GsiServiceTest, APickedFolderMustBeTheGameFolderItself)
{
    const QString dota = tree.makeDota(kInstall);
    // The library's "common" folder, one level above the game; a likely wrong pick in a folder
    // dialog.
    const QString common = QFileInfo(dota).absolutePath();
    auto validate = [&](const QString &folder) {
        return await<bool>([&](auto done) { service->validateDotaPath(folder, done); });
    };
    EXPECT_TRUE(validate(dota));
    EXPECT_FALSE(validate(common));
    EXPECT_FALSE(validate(dota + "/game"));

    // Even asked directly, nothing is written outside a game folder.
    for (const QString &folder : {common, dota + "/game", tree.path("nowhere"), QString()}) {
        SCOPED_TRACE(folder.toStdString());
        const GsiResult result = create(folder);
        EXPECT_FALSE(result.success);
        EXPECT_TRUE(result.error->startsWith("Error creating GSI config: ")) << result.error->toStdString();
    }
    // These are the folders that would appear if the config path were simply appended to the wrong
    // picks and created.
    EXPECT_FALSE(QFileInfo::exists(common + "/game"));
    EXPECT_FALSE(QFileInfo::exists(dota + "/game/game"));
}

TEST_F(GsiServiceTest, TheSameTokenTwiceGivesTheSameFile)
{
    const QString dota = tree.makeDota(kInstall);
    ASSERT_TRUE(create(dota).success);
    const QByteArray first = readAll(configOf(dota));
    // Drops whatever the old service held in memory, so the second token has to come from storage.
    remake();
    ASSERT_TRUE(create(dota).success);
    EXPECT_EQ(readAll(configOf(dota)), first);
}

TEST_F(GsiServiceTest, AStoredTokenOfTheWrongFormIsReplaced)
{
    const QString dota = tree.makeDota(kInstall);
    const QString valid = generateLocalToken();
    // One token is too short and two contain "+" or "/", which are outside the allowed set. The
    // valid one comes last and shows that a good token is kept.
    for (const QString &stored : {QString(15, u'a'), QStringLiteral("aaaaaaaaaaaaaaaa+aaa"),
                                  QStringLiteral("aaaaaaaaaaaaaaaa/aaa"), valid}) {
        SCOPED_TRACE(stored.toStdString());
        ASSERT_TRUE(storage->setGsiAuthToken(stored));
        ASSERT_TRUE(create(dota).success);
        const auto now = storedToken();
        ASSERT_TRUE(now && GsiConstants::isValidAuthToken(*now));
        // True on both sides for the valid token and false on both sides for the other three:
        // replaced exactly when the form was wrong.
        EXPECT_EQ(*now == stored, stored == valid);
        EXPECT_EQ(GsiConstants::readAuthToken(QString::fromUtf8(readAll(configOf(dota)))), now);
    }
}

TEST_F(GsiServiceTest, AStoreThatCannotKeepATokenFallsBackToTheFileThenToOnePerRun)
{
    const QString dota = tree.makeDota(kInstall);
    const QString config = configOf(dota);
    // Has to come before the first create(), which would otherwise save a new token and never
    // reach the fallbacks.
    gsiBox().setFailWrites(true);

    // The file's token, when it has a valid one.
    const QString inFile = generateLocalToken();
    tree.write(QDir(tree.path()).relativeFilePath(config), GsiConstants::gsiConfigContentFor(inFile, 19151));
    {
        ConsoleCapture console;
        ASSERT_TRUE(create(dota).success);
        EXPECT_TRUE(console.lines().contains("[GSI] token store unavailable; keeping the cfg token"));
        // The log may say which source was used, but must not print the token itself.
        EXPECT_FALSE(console.text().contains(inFile));
    }
    EXPECT_EQ(GsiConstants::readAuthToken(QString::fromUtf8(readAll(config))), inFile);

    // Otherwise one token for the rest of the run.
    tree.write(QDir(tree.path()).relativeFilePath(config), "\"auth\" { \"token\" \"short\" }");
    // "short" has five characters, below the minimum of 16, so the file cannot supply a token this
    // time.
    ASSERT_TRUE(create(dota).success);
    const auto fallback = GsiConstants::readAuthToken(QString::fromUtf8(readAll(config)));
    ASSERT_TRUE(fallback && GsiConstants::isValidAuthToken(*fallback));
    // The token seen in the file earlier is not remembered once the file stops holding it.
    EXPECT_NE(fallback, inFile);
    // With the file gone and storage refusing writes, the same token can come back only from
    // memory kept during this run.
    QFile::remove(config);
    ASSERT_TRUE(create(dota).success);
    EXPECT_EQ(GsiConstants::readAuthToken(QString::fromUtf8(readAll(config))), fallback);

    EXPECT_EQ(storedToken(), std::nullopt);
    // A token that was never stored must be masked by the redactor too.
    EXPECT_EQ(SecretRedactor::redact(*fallback), QStringLiteral("[REDACTED]"));
}

TEST_F(GsiServiceTest, AStoreNotYetOpenWritesAFileAllTheSame)
{
    // Its boxes are not opened, so the service has to cope with a store that can neither read nor
    // save a token.
    const auto closedStorage = makeStorage(); // never initialised
    LocalGsiAuthTokenStore closed(*closedStorage);
    GsiService early(
        closed, [] { return false; }, *closedStorage, options);
    const QString dota = tree.makeDota(kInstall);

    const GsiResult result = await<GsiResult>([&](auto done) { early.createGsiConfig(dota, done); });
    ASSERT_TRUE(result.success);
    EXPECT_TRUE(GsiConstants::isValidAuthToken(
        GsiConstants::readAuthToken(QString::fromUtf8(readAll(*result.configPath))).value_or(QString())));
}

TEST_F(GsiServiceTest, AWriteRefusedByTheGuardWritesNothing)
{
    const QString dota = tree.makeDota(kInstall);
    QStringList asked;
    // Records the path it is asked about, which shows that the guard sees the final config path,
    // and sees it once.
    options.cfgWriteAllowed = [&asked](const QString &path) {
        asked.append(path);
        return false;
    };
    remake();

    EXPECT_EQ(create(dota).error, QStringLiteral("GSI config write refused under the test harness."));
    EXPECT_EQ(asked, QStringList({configOf(dota)}));
    // The folder for the config is missing as well, so the guard must be asked before any folder
    // is made.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(configOf(dota)).absolutePath()));

    // The static writer checks its own guard and throws, while the service call above turns a
    // refusal into an error in its result. The two messages differ.
    try {
        GsiService::writeCfgAtomically(configOf(dota), "x",
                                       CfgWriteOptions{[](const QString &) { return false; }, {}});
        ADD_FAILURE() << "no error";
    } catch (const FileSystemException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("GSI cfg write refused under the test harness"));
        EXPECT_EQ(e.path(), configOf(dota));
    }
}

TEST_F(GsiServiceTest, AFailedWriteLeavesNoTemporaryFileAndTheOldConfigIntact)
{
    const QString dota = tree.makeDota(kInstall);
    const QString config = configOf(dota);
    // Uses another token and port 19000, so it differs from what create() would write and any
    // replacement would show.
    const QByteArray old = GsiConstants::gsiConfigContentFor(generateLocalToken(), 19000);

    struct Case {
        CfgWriteOptions::Step step;
        const char *error;
    };
    const std::vector<Case> cases = {
        {CfgWriteOptions::Step::write,
         "Error creating GSI config: FileSystemException: Cannot write the GSI cfg"},
        {CfgWriteOptions::Step::flush,
         "Error creating GSI config: FileSystemException: Cannot flush the GSI cfg"},
        {CfgWriteOptions::Step::rename,
         "Error creating GSI config: FileSystemException: Cannot replace the GSI cfg"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.step));
        tree.write(QDir(tree.path()).relativeFilePath(config), old);
        // Fails the chosen step with "no space left" and lets the others run for real. With the
        // rename case, for example, the temporary file has already been written and flushed, so
        // the cleanup has something to remove.
        options.writeFaultForTesting = [step = c.step](CfgWriteOptions::Step now) {
            return now == step ? std::optional<int>(ENOSPC) : std::nullopt;
        };
        remake();

        const GsiResult result = create(dota);
        EXPECT_FALSE(result.success);
        EXPECT_TRUE(result.error->startsWith(QString::fromUtf8(c.error))) << result.error->toStdString();
        EXPECT_EQ(readAll(config), old);
        EXPECT_FALSE(QFileInfo::exists(config + ".kestrevan-tmp"));
        // Lists the whole folder, hidden files included, to catch a leftover under some other name
        // too.
        EXPECT_EQ(QDir(QFileInfo(config).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                  QStringList({"gamestate_integration_kestrevan.cfg"}));
    }
}

TEST_F(GsiServiceTest, ALeftoverTemporaryLinkIsReplacedNotFollowed)
{
    const QString dota = tree.makeDota(kInstall);
    const QString config = configOf(dota);
    const QString outside = tree.write("outside.txt", "keep me");
    // A link sits at the very path of the temporary file. Opening that path for writing without
    // removing the link would overwrite outside.txt.
    tree.link(outside, QDir(tree.path()).relativeFilePath(config + ".kestrevan-tmp"));

    ASSERT_TRUE(create(dota).success);
    EXPECT_EQ(readAll(outside), "keep me");
    // Renaming the link itself into place would also leave outside.txt intact, so the config must
    // be checked to be no link.
    EXPECT_FALSE(QFileInfo(config).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(config + ".kestrevan-tmp"));
}

TEST_F(GsiServiceTest, ARenameThatFailsForRealCleansUp)
{
    const QString dota = tree.makeDota(kInstall);
    const QString config = configOf(dota);
    // Creates a non-empty folder at the config's own path. Renaming a file over a folder fails in
    // the system call itself, so this failure needs no injected fault.
    tree.write(QDir(tree.path()).relativeFilePath(config + "/inside"), "a folder where the file belongs");

    const GsiResult result = create(dota);
    EXPECT_FALSE(result.success);
    EXPECT_TRUE(QFileInfo(config).isDir());
    EXPECT_FALSE(QFileInfo::exists(config + ".kestrevan-tmp"));
}

TEST_F(GsiServiceTest, ConfiguredAndTargetedPort)
{
    const QString dota = tree.makeDota(kInstall);
    const QString relative = QDir(tree.path()).relativeFilePath(configOf(dota));
    struct Case {
        const char *name;
        std::optional<QByteArray> content; // none: no file
        int port;
        bool configured;
        bool targets;
    };
    // Names the right port but is larger than 64 KiB, so the negative answer about the port comes
    // from the size. The file still counts as configured because it exists.
    const QByteArray oversized = "\"uri\" \"http://localhost:19151/\"" + QByteArray(65536, ' ');
    // A file that exists counts as configured whatever its port. The port has to match as a whole
    // number: 19151 is the start of 191510, and 1915 is the start of 19151, so a search without
    // the closing slash would accept both wrongly.
    const std::vector<Case> cases = {
        {"no file", std::nullopt, 19151, false, false},
        {"the port", R"("uri" "http://localhost:19151/")", 19151, true, true},
        {"another port", R"("uri" "http://localhost:19152/")", 19151, true, false},
        {"a longer port", R"("uri" "http://localhost:191510/")", 19151, true, false},
        {"a shorter port given", R"("uri" "http://localhost:19151/")", 1915, true, false},
        {"no slash after it", R"("uri" "http://localhost:19151")", 19151, true, false},
        {"too large to read", oversized, 19151, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous row's file, so that a row without content really has none.
        QFile::remove(configOf(dota));
        if (c.content)
            tree.write(relative, *c.content);
        EXPECT_EQ(await<bool>([&](auto done) { service->isGsiConfigured(dota, done); }), c.configured);
        EXPECT_EQ(await<bool>([&](auto done) { service->gsiConfigTargetsPort(dota, c.port, done); }),
                  c.targets);
    }
}

TEST_F(GsiServiceTest, NoAnswerArrivesAfterTheServiceIsGone)
{
    tree.makeDota(kInstall);
    bool answered = false;
    service->detectDotaInstallation([&](const std::optional<QString> &) { answered = true; });
    // The scan may still be running on its worker when the service is destroyed.
    service.reset();
    // Waits for the worker to finish, then delivers what it posted. Checking straight away would
    // pass merely because the answer had not arrived yet.
    QThreadPool::globalInstance()->waitForDone();
    drainEvents();
    EXPECT_FALSE(answered);
}

TEST_F(GsiServiceTest, AFolderOnTheWayToTheConfigThatLinksElsewhereGetsNoConfig)
{
    // What the link leads to, outside the game folder.
    enum class Target { theMovedFolder, anEmptyFolder, nothing };
    struct Row {
        const char *level;
        Target target;
    };
    const Row rows[] = {
        {"game", Target::theMovedFolder},
        {"game/dota", Target::theMovedFolder},
        {"game/dota/cfg", Target::theMovedFolder},
        {"game/dota/cfg/gamestate_integration", Target::theMovedFolder},
        {"game/dota/cfg", Target::anEmptyFolder}, // nothing is made in it either
        {"game/dota/cfg", Target::nothing},
    };
    const QByteArray before = GsiConstants::gsiConfigContentFor(generateLocalToken(), 19000);
    // A valid token is ready in storage, so the refusal cannot be blamed on the token.
    ASSERT_TRUE(storage->setGsiAuthToken(generateLocalToken()));
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.level) + " -> " + std::to_string(int(row.target)));
        // A new install for each row keeps the links of earlier rows out of the way.
        const QString relative = QStringLiteral("lib%1/steamapps/common/dota 2 beta").arg(++n);
        const QString dota = QFileInfo(tree.makeDota(relative)).canonicalFilePath();
        tree.makeFolder(relative + "/game/dota/cfg/gamestate_integration");
        const QString outside = tree.path(QStringLiteral("outside%1").arg(n));
        // Moves the real folder out and later puts a link in its place. The game's files can still
        // be reached through the link, so the folder looks like a proper install and it is the
        // check on where the path leads that must refuse it.
        ASSERT_TRUE(QDir().rename(dota + '/' + row.level, outside));
        // Deleting the moved folder leaves a dangling link; the next step makes it again, empty,
        // for the row that wants that.
        if (row.target != Target::theMovedFolder)
            ASSERT_TRUE(QDir(outside).removeRecursively());
        if (row.target == Target::anEmptyFolder)
            tree.makeFolder(QDir(tree.path()).relativeFilePath(outside));
        tree.link(outside, relative + '/' + row.level);
        const QString config = GsiConstants::configFileFor(dota); // through the link
        if (row.target == Target::theMovedFolder)
            tree.write(QDir(tree.path()).relativeFilePath(config), before);
        // Resolved while the config exists. It is empty for the rows without one, which leave the
        // loop body before using it.
        const QString outsideConfig = QFileInfo(config).canonicalFilePath();

        ConsoleCapture console;
        const GsiResult result = create(dota);

        EXPECT_FALSE(result.success);
        const QString error = result.error.value_or(QString());
        EXPECT_TRUE(error.startsWith("Error creating GSI config: FileSystemException: The GSI cfg folder "
                                     "leads outside the Dota 2 folder"))
            << error.toStdString();
        EXPECT_TRUE(
            console.lines().contains("[GSI] cfg write skipped: the cfg folder leads outside the Dota 2 "
                                     "folder: " +
                                     GsiConstants::configFolderFor(dota)))
            << console.text().toStdString();
        // Creating the missing folders along the path must not bring the link's target into being.
        if (row.target == Target::nothing)
            EXPECT_FALSE(QFileInfo::exists(outside));
        if (row.target == Target::anEmptyFolder)
            EXPECT_TRUE(QDir(outside).isEmpty());
        if (row.target != Target::theMovedFolder)
            continue;
        EXPECT_EQ(readAll(outsideConfig), before);
        EXPECT_FALSE(QFileInfo::exists(config + ".kestrevan-tmp"));

        // Nor does the launch's migration rewrite a config recorded there.
        storage->markGsiConfigured(config, dota);
        remake();
        // 19155 differs from the 19000 in the file, so a migration that went ahead would visibly
        // rewrite it. The refusal ends up in the log and does not escape as an exception.
        EXPECT_EQ(prepare(19155), std::nullopt);
        EXPECT_EQ(readAll(outsideConfig), before);
        EXPECT_TRUE(console.lines().contains("[GSI] auth migration skipped: FileSystemException"))
            << console.text().toStdString();
    }
}
