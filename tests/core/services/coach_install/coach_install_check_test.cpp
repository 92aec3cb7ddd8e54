/*
 * Runs CoachInstallCheckService against real files in a temporary folder, then checks two free
 * functions, prepareCoachForLaunch and coachFailureUserMessage, on plain values. The fixture hands
 * the service lambdas that read its members when called and append log lines to its lists, so a
 * test lays out files, calls the service and compares the result with the files left and the lines
 * logged. checkCoachInstall gives a state with a reason and updates the upgrade flag; the asset
 * lookup obeys that flag when it decides whether to write the app-version stamp.
 */
#include "core/services/coach_install/coach_install_check.h"
#include "core/services/coach_install/coach_install_check_service.h"

#include "temp_dir.h"
#include "wait.h"
#include "zip_fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace kestrevan {
namespace {

using test::TempDir;

constexpr char kApp[] = "2.3.1+41";

// The application-support folder with a coach bundle laid out as the installers leave it.
class CoachInstallCheckTest : public ::testing::Test {
public:
    CoachInstallCheckTest()
    {
        CoachInstallCheckService::Dependencies deps;
        deps.applicationSupport = [this] { return support.path(); };
        deps.appVersion = [] { return QString::fromLatin1(kApp); };
        // Empty until a test sets it. The member is read at call time, so a test can change the
        // digest between two lookups on the same service.
        deps.cachedBundleDigest = [this] { return digest; };
        deps.coachLog = [this](const QString &line) { coachLog.append(line); };
        deps.lifecycleLog = [this](const QString &line) { lifecycle.append(line); };
        deps.print = [this](const QString &line) { console.append(line); };
        deps.extractReport = [](const QString &, const QMap<QString, QString> &, const QVariantMap &) {};
        service = std::make_unique<CoachInstallCheckService>(deps);
    }

    QString root() const { return support.filePath(QStringLiteral("kestrevan_backend")); }
    QString bundle() const { return root() + QStringLiteral("/kestrevan-coach-linux"); }
    void put(const QString &relativeToRoot, const QByteArray &content) const
    {
        support.write(QStringLiteral("kestrevan_backend/") + relativeToRoot, content);
    }
    // Gives staging, failed and previous copies the same inner layout as the live bundle. An empty
    // version writes no VERSION file, not an empty one.
    void installBundle(const QString &folder, const QByteArray &version) const
    {
        put(folder + QStringLiteral("/Kestrevan Coach/Kestrevan Coach"), "exe");
        if (!version.isEmpty())
            put(folder + QStringLiteral("/Kestrevan Coach/_internal/VERSION"), version);
    }

    // Turns the callback lookup into a return value. A callback that never comes fails the
    // expectation here, so it can't pass for an answer without a path.
    std::optional<QString> assetPath()
    {
        bool finished = false;
        std::optional<QString> path;
        service->getAssetBinaryPath([&](const std::optional<QString> &p) { finished = true, path = p; });
        EXPECT_TRUE(test::waitUntil([&] { return finished; }));
        return path;
    }

    // Declared before the service so that they outlive it: members are destroyed in reverse order,
    // and the service's lambdas point into these.
    TempDir support;
    std::optional<QString> digest;
    QStringList coachLog, lifecycle, console;
    std::unique_ptr<CoachInstallCheckService> service;
};

// Each row builds one folder layout and names the verdict it must give. The first three hold a
// 2.0.0 coach under a side folder's name, which doesn't count as installed; the others have the
// executable in place and differ in VERSION and stamp.
TEST_F(CoachInstallCheckTest, TheCheckReadsTheBundleAndItsStamps)
{
    struct Row {
        const char *label;
        std::function<void(CoachInstallCheckTest &)> setUp;
        CoachInstallState state;
        QString reason;
    };
    const QString missing;
    const QList<Row> rows = {
        {"only a staging executable",
         [](CoachInstallCheckTest &t) { t.installBundle("kestrevan-coach-linux.bootstrap.staging", "2.0.0"); },
         CoachInstallState::missing, missing},
        {"only a rolled-back bundle",
         [](CoachInstallCheckTest &t) { t.installBundle("kestrevan-coach-linux.failed", "2.0.0"); },
         CoachInstallState::missing, missing},
        {"only the updater's previous",
         [](CoachInstallCheckTest &t) { t.installBundle("kestrevan-coach-linux.previous", "2.0.0"); },
         CoachInstallState::missing, missing},
        {"no VERSION", [](CoachInstallCheckTest &t) { t.installBundle("kestrevan-coach-linux", {}); },
         CoachInstallState::needsUpgrade, "no Coach VERSION file; expected >= 1.7.0"},
        {"VERSION 1.6.9 with a matching stamp",
         [](CoachInstallCheckTest &t) {
             // The stamp matches, so the version alone forces the upgrade. The expected reason
             // shows 1.6.9 without the file's line break, so VERSION has to be trimmed.
             t.installBundle("kestrevan-coach-linux", "1.6.9\n");
             t.put("app_version.txt", kApp);
         },
         CoachInstallState::needsUpgrade, "Coach 1.6.9 < expected 1.7.0"},
        {"no stamp", [](CoachInstallCheckTest &t) { t.installBundle("kestrevan-coach-linux", "1.7.0"); },
         CoachInstallState::needsUpgrade, "no app-version stamp; current app 2.3.1+41"},
        {"stamp of the previous build",
         [](CoachInstallCheckTest &t) {
             // 1.7.0 equals the minimum and passes, so the reason comes from the stamp. That
             // differs in the build number alone, 40 against 41, which is enough to ask for an
             // upgrade.
             t.installBundle("kestrevan-coach-linux", "1.7.0");
             t.put("app_version.txt", "2.3.1+40");
         },
         CoachInstallState::needsUpgrade, "installed for app 2.3.1+40; current app 2.3.1+41"},
        {"stamp with a trailing line break",
         [](CoachInstallCheckTest &t) {
             t.installBundle("kestrevan-coach-linux", "2.0.0");
             t.put("app_version.txt", "2.3.1+41\n");
         },
         CoachInstallState::ready, missing},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        // The rows share one fixture. Without this, a bundle or stamp from the row before would
        // still be there and sway the verdict.
        QDir(root()).removeRecursively();
        QDir().mkpath(root());
        row.setUp(*this);
        const CoachInstallCheck check = service->checkCoachInstall();
        EXPECT_EQ(check.state, row.state);
        EXPECT_EQ(check.reason.value_or(QString()), row.reason);
        EXPECT_EQ(check.binaryPath.has_value(), row.state != CoachInstallState::missing);
        // The last row is ready right after a needsUpgrade row, so it also proves that a good
        // check clears the flag.
        EXPECT_EQ(service->coachNeedsUpgrade(), row.state == CoachInstallState::needsUpgrade);
        QString expectedLine = QStringLiteral("[Backend] Coach install check: ") + coachInstallStateName(row.state);
        if (!row.reason.isEmpty())
            expectedLine += QStringLiteral(" (") + row.reason + QLatin1Char(')');
        EXPECT_EQ(lifecycle.value(lifecycle.size() - 1), expectedLine);
    }
}

TEST_F(CoachInstallCheckTest, NoRootIsMissingAndCreatesNothing)
{
    // Set beforehand to tell "left alone" from "cleared": without a root folder the check returns
    // missing but must not touch the flag, log or create the folder.
    service->setCoachNeedsUpgrade(true);
    const CoachInstallCheck check = service->checkCoachInstall();
    EXPECT_EQ(check.state, CoachInstallState::missing);
    EXPECT_FALSE(QFileInfo::exists(root()));
    EXPECT_TRUE(lifecycle.isEmpty());
    EXPECT_TRUE(service->coachNeedsUpgrade());
}

TEST_F(CoachInstallCheckTest, AnInterruptedFirstRunInstallIsRestoredBeforeTheEvaluation)
{
    // This is the state after a first-run install stopped midway: the old coach sits in
    // .bootstrap.previous and the live folder holds a fragment without an executable. The check
    // must put the old one back before it looks, or it would report missing. The updater's own
    // .previous folder gets no such treatment, as the table above shows.
    installBundle("kestrevan-coach-linux.bootstrap.previous", "2.0.0");
    put("kestrevan-coach-linux/Kestrevan Coach/_internal/partial", "half");
    put("app_version.txt", kApp);
    const CoachInstallCheck check = service->checkCoachInstall();
    EXPECT_EQ(check.state, CoachInstallState::ready);
    EXPECT_EQ(lifecycle.value(0), QStringLiteral("[Backend] restored the previous Coach after an interrupted install"));
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/kestrevan-coach-linux.bootstrap.previous")));
}

TEST_F(CoachInstallCheckTest, TheLegacyLayoutIsMovedIntoTheBundleFolder)
{
    put("Kestrevan Coach/Kestrevan Coach", "legacy exe");
    put("Kestrevan Coach/_internal/VERSION", "1.8.0");
    EXPECT_EQ(service->bundleDirectory(), bundle());
    EXPECT_TRUE(service->isBinaryDownloaded());
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/Kestrevan Coach")));
    EXPECT_TRUE(console.join('\n').contains(QStringLiteral("[Backend] migrating legacy bundle layout: ")));
}

TEST_F(CoachInstallCheckTest, TheLookupFindsTheInstalledExecutableAndStampsItOnce)
{
    installBundle("kestrevan-coach-linux", "2.0.0");
    support.write(QStringLiteral("_backend_tmp.zip"), "leftover");
    EXPECT_EQ(assetPath(), bundle() + QStringLiteral("/Kestrevan Coach/Kestrevan Coach"));
    EXPECT_FALSE(QFileInfo::exists(support.filePath(QStringLiteral("_backend_tmp.zip"))));
    EXPECT_EQ(coachLog, QStringList{QStringLiteral("🧹 Deleted leftover _backend_tmp.zip")});
    EXPECT_EQ(support.read(QStringLiteral("kestrevan_backend/app_version.txt")), QByteArray(kApp));

    // No recovery stamp while an upgrade is pending.
    QFile::remove(root() + QStringLiteral("/app_version.txt"));
    // A stamp written now would match the app, and the next check would call this 2.0.0 coach
    // ready, losing the pending upgrade. The path is still returned.
    service->setCoachNeedsUpgrade(true);
    EXPECT_TRUE(assetPath());
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/app_version.txt")));
}

TEST_F(CoachInstallCheckTest, AnOrphanEncIsDeletedUnreadAndGivesNothing)
{
    put("backend.enc", "old ciphertext");
    EXPECT_FALSE(assetPath());
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/backend.enc")));
}

TEST_F(CoachInstallCheckTest, ACachedBundleIsInstalledOnlyWithItsVerifiedDigest)
{
    // The same archive goes through three lookups: without a digest, with a wrong one and with the
    // right one. Mode 0100755 marks a regular file with execute permission, which must survive
    // extraction for the isExecutable check to hold.
    test::ZipFixture zip;
    zip.file("Kestrevan Coach/Kestrevan Coach", "exe", 0100755).file("Kestrevan Coach/_internal/VERSION", "2.0.0");
    const QByteArray bytes = zip.bytes();
    put("backend.zip", bytes);

    // No verified digest: left alone, unused.
    EXPECT_FALSE(assetPath());
    EXPECT_TRUE(QFileInfo::exists(root() + QStringLiteral("/backend.zip")));

    // A digest it does not match: deleted.
    digest = QString(64, QLatin1Char('0'));
    EXPECT_FALSE(assetPath());
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/backend.zip")));

    put("backend.zip", bytes);
    // Upper case here, lower case in the next test: the comparison has to ignore the case of the
    // hex digits.
    digest = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toUpper());
    const auto path = assetPath();
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, bundle() + QStringLiteral("/Kestrevan Coach/Kestrevan Coach"));
    EXPECT_TRUE(QFileInfo(*path).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/backend.zip")));
    // Neither side folder may remain after a successful install. A later check would take a
    // leftover .bootstrap.previous for the sign of an interrupted one.
    EXPECT_FALSE(QFileInfo::exists(bundle() + QStringLiteral(".bootstrap.staging")));
    EXPECT_FALSE(QFileInfo::exists(bundle() + QStringLiteral(".bootstrap.previous")));
    EXPECT_EQ(support.read(QStringLiteral("kestrevan_backend/app_version.txt")), QByteArray(kApp));
}

TEST_F(CoachInstallCheckTest, ACachedBundleWithoutTheCoachIsDiscarded)
{
    test::ZipFixture zip;
    zip.file("readme.txt", "no coach here");
    const QByteArray bytes = zip.bytes();
    put("backend.zip", bytes);
    // The digest matches, so the archive passes verification and is turned down only for its
    // content. Archive and staging folder must both be gone afterwards.
    digest = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    EXPECT_FALSE(assetPath());
    EXPECT_TRUE(console.join('\n').contains(QStringLiteral("Kestrevan Coach not found in the cached bundle")));
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/backend.zip")));
    EXPECT_FALSE(QFileInfo::exists(bundle() + QStringLiteral(".bootstrap.staging")));
}

struct PrepareRun {
    std::optional<CoachPrepareOutcome> outcome;
    std::exception_ptr error;
    int installs = 0;
    int kept = 0;
};

// Runs the launch preparation with scripted answers. Each check takes the next entry from the
// list, so the caller must supply as many as will be asked for: one if the coach is ready or the
// install succeeds, two if it fails. The install step answers at once, a null error meaning
// success.
PrepareRun prepare(QList<CoachInstallCheck> checks, std::exception_ptr installError)
{
    PrepareRun run;
    CoachPrepareSteps steps;
    auto queue = std::make_shared<QList<CoachInstallCheck>>(std::move(checks));
    steps.check = [queue] { return queue->takeFirst(); };
    steps.install = [&run, installError](std::function<void(const std::exception_ptr &)> done) {
        ++run.installs;
        done(installError);
    };
    steps.onKeptInstalledFailure = [&run](const std::exception_ptr &, const QString &) { ++run.kept; };
    prepareCoachForLaunch(steps, [&run](std::optional<CoachPrepareOutcome> outcome, const std::exception_ptr &error) {
        run.outcome = outcome;
        run.error = error;
    });
    return run;
}

TEST(PrepareCoachForLaunch, InstallsWhenNeededAndKeepsAnOlderCoachOnFailure)
{
    const CoachInstallCheck ready{CoachInstallState::ready, std::nullopt, QStringLiteral("/x")};
    const CoachInstallCheck stale{CoachInstallState::needsUpgrade, QStringLiteral("old"), QStringLiteral("/x")};
    const CoachInstallCheck missing{};
    const auto failure = std::make_exception_ptr(CoachInstallException(CoachInstallStage::download, "cut off"));

    PrepareRun run = prepare({ready}, nullptr);
    EXPECT_EQ(run.outcome, CoachPrepareOutcome::alreadyReady);
    EXPECT_EQ(run.installs, 0);

    run = prepare({missing}, nullptr);
    EXPECT_EQ(run.outcome, CoachPrepareOutcome::installed);

    run = prepare({stale, stale}, failure);
    EXPECT_EQ(run.outcome, CoachPrepareOutcome::keptInstalledAfterFailure);
    EXPECT_EQ(run.kept, 1);
    EXPECT_FALSE(run.error);

    run = prepare({missing, missing}, failure);
    EXPECT_FALSE(run.outcome);
    // Non-null exception_ptr values are equal only if they refer to the same exception object, so
    // the error must be passed on as it is.
    EXPECT_EQ(run.error, failure);
    EXPECT_EQ(run.kept, 0);
}

TEST(CoachFailureUserMessage, GivesTheStageTextOrAShortReason)
{
    EXPECT_EQ(coachFailureUserMessage(std::make_exception_ptr(CoachInstallException(CoachInstallStage::diskSpace, "x"))),
              QStringLiteral("Not enough disk space to install the coach. Free up some space, then restart Kestrevan."));
    const auto plain = [](const std::string &text) {
        return coachFailureUserMessage(std::make_exception_ptr(std::runtime_error(text)));
    };
    // The "Exception: " prefix goes, and the line break with its three spaces becomes one space.
    EXPECT_EQ(plain("Exception: first\n   second"),
              QStringLiteral("The coach failed to start (first second). Restart Kestrevan to try again."));
    EXPECT_EQ(plain("  \n "), QStringLiteral("The coach failed to start. Restart Kestrevan to try again."));
    EXPECT_EQ(plain(std::string(120, 'a')),
              QStringLiteral("The coach failed to start (%1). Restart Kestrevan to try again.").arg(QString(120, 'a')));
    // The limit is 120 characters. One more and the text is cut to 117 plus three dots, which
    // makes 120 again.
    EXPECT_EQ(plain(std::string(121, 'a')),
              QStringLiteral("The coach failed to start (%1...). Restart Kestrevan to try again.").arg(QString(117, 'a')));
}

} // namespace
} // namespace kestrevan
