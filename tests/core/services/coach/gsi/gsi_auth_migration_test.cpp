/*
 * Checks when a coach launch receives this installation's GSI token: only if the recorded game
 * config carries it, or has just been rewritten to carry it. A table of file contents, store
 * states and failures is run through the launch preparation, comparing the answer, the bytes on
 * disk and the console output. Further tests cover hiding the token in redacted text and the same
 * path through the full set of application services. The fixture's store, folder tree and switches
 * are shared by the table's rows, so each row resets them before it prepares a launch.
 */
#include "core/errors/error_text.h"
#include "core/services/coach/exit/coach_exit_guards.h"
#include "core/services/coach/kestrevan_backend_service.h"
#include "core/services/coach/launch/coach_launch_auth.h"
#include "core/services/coach/launch/coach_ports.h"
#include "core/services/coach/launch/coach_runtime_dir.h"
#include "core/utils/secret_redactor.h"
#include "root/app_services.h"

#include "console_capture.h"
#include "gsi_service_fixture.h"
#include "manual_clock.h"

#include <QDir>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// Differs from the ports 19000 and 19151 in the prepared files, so a rewritten config can be told
// from an untouched one.
constexpr int kLaunchPort = 19155;

// What the recorded config holds before the launch asks for the token.
enum class Cfg { missing, installToken, beforeTokens, emptyToken, otherToken, oversized, atTheCap };

// Trailing spaces change the length and leave the config text itself intact. The size must be at
// least the text's own length.
QByteArray padded(QByteArray text, qsizetype size)
{
    text.append(QByteArray(size - text.size(), ' '));
    return text;
}

QByteArray contentFor(Cfg cfg, const QString &installToken)
{
    switch (cfg) {
    // No file is written for this case, and the empty result also serves as the expected content
    // afterwards.
    case Cfg::missing:
        return {};
    // The token is right but the port is not the launch's, which shows that a differing port alone
    // causes no rewrite.
    case Cfg::installToken:
        return GsiConstants::gsiConfigContentFor(installToken, 19000);
    case Cfg::beforeTokens:
        return "\"Dota 2 Integration Configuration\"\n{\n    \"uri\"          "
               "\"http://localhost:19151/\"\n}\n";
    // The auth block and its key exist, unlike in the previous case; only the value is empty.
    case Cfg::emptyToken:
        return "\"Dota 2 Integration Configuration\"\n{\n    \"auth\"\n    {\n        \"token\"        "
               "\"\"\n    }\n}\n";
    case Cfg::otherToken:
        return GsiConstants::gsiConfigContentFor(generateLocalToken(), 19151);
    // Carries the right token, so nothing but its size can explain a refusal: 65537 bytes is
    // refused and 65536 is accepted.
    case Cfg::oversized:
        return padded(GsiConstants::gsiConfigContentFor(installToken, 19000), 65537);
    case Cfg::atTheCap:
        return padded(GsiConstants::gsiConfigContentFor(installToken, 19000), 65536);
    }
    // Reached only by a value outside the enum, as each listed case returns above.
    return {};
}

class GsiAuthMigrationTest : public GsiServiceFixture {};

} // namespace

TEST_F(GsiAuthMigrationTest, TheLaunchGetsTheTokenOnlyWhenTheConfigCarriesIt)
{
    // The defaults describe an ordinary configured install with the game closed, so a row spells
    // out only what departs from that. A null line means the console is not checked for a message,
    // not that it must stay silent.
    struct Row {
        const char *name;
        Cfg cfg;
        bool rewritten; // to this installation's token on the launch's port
        bool token;     // the launch gets this installation's token
        const char *line = nullptr;
        bool configured = true;
        bool dotaRunning = false;
        bool storeKeepsNoToken = false;
        bool outsideAnInstall = false;
        bool writeFails = false;
    };
    const char *migrated = "[GSI] cfg migrated to an authenticated GSI block";
    const char *waits =
        "[GSI] cfg lacks this install token; Dota is running, so the rewrite waits for the next launch";
    const char *skipped = "[GSI] auth migration skipped: FileSystemException";
    // The two rows with another token and a working store differ only in whether the game runs:
    // closed, the file is rewritten and the token handed over; running, the file stays as it was
    // and the launch gets no token.
    const std::vector<Row> rows = {
        {"never configured", Cfg::otherToken, false, false, nullptr, false},
        {"configured file removed", Cfg::missing, false, false},
        {"carries the token: left alone on its port", Cfg::installToken, false, true},
        {"written before tokens", Cfg::beforeTokens, true, true, migrated},
        {"an empty token counts as lacking", Cfg::emptyToken, true, true, migrated},
        {"another token", Cfg::otherToken, true, true, migrated},
        {"another token while Dota runs", Cfg::otherToken, false, false, waits, true, true},
        {"one byte over the cap", Cfg::oversized, false, false},
        {"exactly the cap", Cfg::atTheCap, false, true},
        {"a store that keeps no token", Cfg::otherToken, false, false, nullptr, true, false, true},
        {"recorded outside a game folder", Cfg::beforeTokens, false, false, skipped, true, false, false,
         true},
        {"a write that fails", Cfg::beforeTokens, false, false, skipped, true, false, false, false, true},
    };
    // The resolved path avoids two spellings of one folder when the temporary directory is reached
    // through a link.
    const QString dota = QFileInfo(tree.makeDota(kInstall)).canonicalFilePath();
    // Has the game/dota folder but no game executable, so it does not make up a full install.
    tree.makeFolder("loose/game/dota");

    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The previous row may have left writes failing, and its token and record must not carry
        // over into this one.
        gsiBox().setFailWrites(false);
        gsiBox().clear();
        const QString token = generateLocalToken();
        // Without a stored token and with writes failing from here on, the launch neither finds
        // one nor can save one.
        if (!row.storeKeepsNoToken) {
            ASSERT_TRUE(storage->setGsiAuthToken(token));
        }
        gsiBox().setFailWrites(row.storeKeepsNoToken);

        const QString install = row.outsideAnInstall ? tree.path("loose") : dota;
        const QString config = GsiConstants::configFileFor(install);
        // Rows share the same config path, so a file left by the previous row would spoil the case
        // where it is missing.
        QFile::remove(config);
        const QByteArray before = contentFor(row.cfg, token);
        if (row.cfg != Cfg::missing)
            tree.write(QDir(tree.path()).relativeFilePath(config), before);
        if (row.configured && !row.storeKeepsNoToken) {
            storage->markGsiConfigured(config, install);
        } else if (row.configured) {
            // The record goes into the same store as the token, so writes are allowed for this one
            // call. Otherwise the row would test an install that was never configured.
            gsiBox().setFailWrites(false);
            storage->markGsiConfigured(config, install);
            gsiBox().setFailWrites(true);
        }
        dotaRunning = row.dotaRunning;
        // The step is ignored, so a failing row reports an I/O error at whichever step asks first.
        options.writeFaultForTesting = [fails = row.writeFails](CfgWriteOptions::Step) {
            return fails ? std::optional<int>(EIO) : std::nullopt;
        };
        remake();
        // Reset after the service is remade, so that only questions asked during the preparation
        // are counted.
        probes = 0;

        ConsoleCapture console;
        const std::optional<QString> answer = prepare(kLaunchPort);

        EXPECT_EQ(answer, row.token ? std::optional<QString>(token) : std::nullopt);
        // Compares whole contents: a rewrite must carry both the token and the launch's port, and
        // a refused or failed one must leave the old bytes intact.
        EXPECT_EQ(readAll(config),
                  row.rewritten ? GsiConstants::gsiConfigContentFor(token, kLaunchPort) : before);
        // No temporary file may stay beside the config, even after a failed write.
        EXPECT_FALSE(QFileInfo::exists(config + ".kestrevan-tmp"));
        if (row.line) {
            EXPECT_TRUE(console.lines().contains(QString::fromUtf8(row.line)))
                << console.text().toStdString();
        }
        // Holds for every row, including those that log a successful migration or an error.
        EXPECT_FALSE(console.text().contains(token));
        // The game is asked about only when the file must change.
        EXPECT_EQ(probes > 0, row.rewritten || row.dotaRunning || row.outsideAnInstall || row.writeFails);
    }
}

TEST_F(GsiAuthMigrationTest, TheTokenIsASecretToTheRedactor)
{
    const QString dota = tree.makeDota(kInstall);
    const GsiResult result = create(dota);
    ASSERT_TRUE(result.success);
    storage->markGsiConfigured(*result.configPath, *result.dotaPath);

    const auto token = prepare(kLaunchPort);
    ASSERT_TRUE(token.has_value());
    EXPECT_EQ(SecretRedactor::redact("token=" + *token + " end"), "token=[REDACTED] end");
    // The word before the equals sign could give the value away in the previous check, so the bare
    // token is tested too.
    EXPECT_EQ(SecretRedactor::redact(*token), "[REDACTED]");
}

TEST_F(GsiAuthMigrationTest, TheCoachLaunchAsksTheCompositionRootsService)
{
    // Declared before the services, which keep a pointer to it, so it is destroyed after them.
    ManualClock clock;
    ScopedClockOverride useClock{clock};
    // A launch with no coach installed gets as far as its credentials, then finds nothing to
    // start. No process is touched: the pre-launch kill stands down under the test harness, and
    // its stop request goes to a port nothing listens on.
    env.set(coach_guards::kTestHarnessVariable, "1");
    env.set(CoachRuntimeDir::kEnvVariable, QFile::encodeName(storageDir.filePath("runtime")));
    CoachPorts::setCoachHttp(PortAllocator::findFree(29700));
    AppServices::Options rootOptions;
    rootOptions.storage.directory = storageDir.filePath("root");
    QDir().mkpath(rootOptions.storage.directory);
    rootOptions.storage.openBox = [](const QString &, const QString &name) {
        return std::make_unique<InMemoryKeyValueBox>(name);
    };
    // Fixed answers replace measurements of the machine, so its load, processes and core count
    // cannot affect the result.
    rootOptions.perf.clock = &clock;
    rootOptions.perf.residentMemoryMb = [] { return 100.0; };
    rootOptions.perf.processTable = [](bool) { return std::optional<QList<ProcessInfoSample>>(); };
    rootOptions.perf.supportDirectory = [] { return QString(); };
    rootOptions.perf.cores = 2;
    AppServices services(rootOptions);
    services.storage().initialize();

    const QString dota = QFileInfo(tree.makeDota(kInstall)).canonicalFilePath();
    const QString token = generateLocalToken();
    ASSERT_TRUE(services.storage().setGsiAuthToken(token));
    const QString config = GsiConstants::configFileFor(dota);
    // The file already carries the token, so the launch has no need to rewrite it or to ask
    // whether the game runs.
    tree.write(QDir(tree.path()).relativeFilePath(config), GsiConstants::gsiConfigContentFor(token, 19151));
    services.storage().markGsiConfigured(config, dota);

    std::optional<QString> error;
    services.coach().startBackend([&](const std::exception_ptr &e) { error = errorText(e); });
    // The error arrives through a callback, so the test waits for it and does not expect it when
    // startBackend returns.
    ASSERT_TRUE(waitUntil([&] { return error.has_value(); }));
    EXPECT_TRUE(error->contains("Coach executable not found")) << error->toStdString();
    // The credentials outlive the failed start. Their token was put only into the store of these
    // services, not the fixture's own, which shows where the launch got it.
    ASSERT_TRUE(services.coach().launchAuth());
    EXPECT_EQ(services.coach().launchAuth()->gsiToken(), token);
}
