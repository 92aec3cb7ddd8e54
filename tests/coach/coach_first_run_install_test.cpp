/*
 * Runs one upgrade of an installed coach from end to end, with a real install check and a real
 * installer joined to the fixture's service. The constructor lays down the old state on disk and
 * wires both objects to the same home directory and logs. The test then publishes a bundle, starts
 * the old coach, and lets prepareCoachForLaunch take the check's verdict into the installer, which
 * stops the coach through the service and swaps the files. The last step starts the service again,
 * so the installed files are also proven to run.
 */
#include "../core/services/coach_install/bootstrap_install_support.h"
#include "coach_service_fixture.h"
#include "core/errors/error_text.h"
#include "core/services/coach_install/coach_bootstrap_install.h"
#include "core/services/coach_install/coach_install_check_service.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

// Differs from the stamp written in the constructor only after the plus sign (41 against 40), and
// that alone has to yield needsUpgrade.
constexpr char kApp[] = "2.3.1+41";

// A file that cannot be opened reads as empty, the same as an empty file, so callers that need
// content must check the size.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first run of a new application build over an older installed coach: the install check asks
// for an upgrade, the install fetches the bundle from the static host, and the coach runtime then
// starts what was installed.
class FirstRunInstallTest : public test::CoachServiceFixture {
protected:
    FirstRunInstallTest()
    {
        bundle.setVersion("1.9.0");
        home.write("kestrevan_backend/app_version.txt", "2.3.1+40");
        QFile config(bundle.workingDirectory() + "/_internal/config.json");
        // The size comparison turns a short write into a failure here instead of a puzzling
        // mismatch after the install.
        EXPECT_TRUE(config.open(QIODevice::WriteOnly) && config.write(customConfig) == customConfig.size());
        config.close();

        CoachInstallCheckService::Dependencies checkDeps;
        checkDeps.applicationSupport = [this] { return home.path(); };
        checkDeps.appVersion = [] { return QString::fromLatin1(kApp); };
        checkDeps.lifecycleLog = [this](const QString &line) { lifecycle.append(line); };
        checkDeps.print = [this](const QString &line) { console.append(line); };
        installCheck = std::make_unique<CoachInstallCheckService>(checkDeps);
        // Launches get their binary path from the same check object the installer uses, so the
        // second start depends on what the install left behind.
        assetBinaryPath = [this](std::function<void(std::optional<QString>)> answer) {
            installCheck->getAssetBinaryPath(std::move(answer));
        };

        CoachBootstrapInstaller::Dependencies deps;
        deps.manifest = CoachBootstrapInstaller::ManifestAccess::from(*host.source);
        deps.installCheck = installCheck.get();
        deps.appVersion = [] { return QString::fromLatin1(kApp); };
        // The kill's error is dropped and done runs either way; a coach that survived would show
        // up later in the hasProcess check.
        deps.killCoach = [this](std::function<void()> done) {
            ++kills;
            service.killExistingBackendProcess([done](const std::exception_ptr &) { done(); });
        };
        deps.lifecycleLog = [this](const QString &line) { lifecycle.append(line); };
        deps.print = [this](const QString &line) { console.append(line); };
        deps.report = [this](CoachBootstrapInstaller::ReportLevel, const QString &message, const QMap<QString, QString> &,
                             const QVariantMap &) { reports.append(message); };
        // Records the path and still writes for real, so the test can assert both which file was
        // written and what ended up on disk.
        deps.writeFile = [this](const QString &path, const QByteArray &bytes) {
            stampWrites.append(path);
            writeFileDurably(path, bytes);
        };
        installer = std::make_unique<CoachBootstrapInstaller>(deps);
    }

    QString root() const { return home.filePath("kestrevan_backend"); }

    const QByteArray customConfig = "{\n  \"voice\": \"af_custom\",\n  \"volume\": 37\n}\n";
    test::StaticCoachHost host{clock, kApp};
    // Declared before the installer, which keeps a raw pointer to it: members are destroyed in
    // reverse order, so the pointer stays valid for the installer's whole life.
    std::unique_ptr<CoachInstallCheckService> installCheck;
    std::unique_ptr<CoachBootstrapInstaller> installer;
    QStringList lifecycle;
    QStringList reports;
    QStringList stampWrites;
    int kills = 0;
};

TEST_F(FirstRunInstallTest, InstallsFromTheStaticHostAndTheRuntimeStartsTheNewCoach)
{
    // The coach executable inside the archive is the fake coach itself.
    const QByteArray executable = readAll(test::FakeCoachBundle::program());
    // Catches an unreadable fake coach, which readAll would return as zero bytes and which would
    // otherwise be zipped and installed.
    ASSERT_GE(executable.size(), 1024);
    const QByteArray zip = test::coachBundleZip(executable, "2.0.0");
    // Manifest entry and served bytes must come from the same zip, and both must be in place
    // before the manifest is fetched.
    host.publish("/coach/manifest.json", host.entry(zip));
    host.serveBundle(zip);
    ASSERT_TRUE(host.fetchManifest());

    // The older coach is running when the install begins.
    ASSERT_TRUE(startAndWait());
    ASSERT_EQ(runner.spawns, 1);

    std::optional<CoachPrepareOutcome> outcome;
    std::exception_ptr failure;
    bool finished = false;
    auto progress = std::make_shared<QList<QPair<double, QString>>>();
    CoachPrepareSteps steps;
    steps.check = [this] { return installCheck->checkCoachInstall(); };
    steps.install = [this, progress](std::function<void(const std::exception_ptr &)> done) {
        installer->downloadAndPrepareBackend(
            [progress](double fraction, const QString &text) { progress->append({fraction, text}); }, std::move(done));
    };
    // Arriving here fails the test without ending it, so the later assertions still report.
    steps.onKeptInstalledFailure = [](const std::exception_ptr &error, const QString &) {
        ADD_FAILURE() << qPrintable(errorText(error));
    };
    prepareCoachForLaunch(steps, [&](std::optional<CoachPrepareOutcome> result, const std::exception_ptr &error) {
        outcome = result;
        failure = error;
        finished = true;
    });
    ASSERT_TRUE(drive([&] { return finished; }));
    ASSERT_FALSE(failure) << qPrintable(errorText(failure));
    EXPECT_EQ(outcome, CoachPrepareOutcome::installed);
    EXPECT_TRUE(lifecycle.contains(
        "[Backend] Coach install check: needsUpgrade (installed for app 2.3.1+40; current app 2.3.1+41)"));

    // Progress: the start, download fractions up to 0.6, then verify, install and ready.
    ASSERT_GE(progress->size(), 5);
    EXPECT_EQ(progress->first(), qMakePair(0.0, QStringLiteral("Starting download...")));
    // Index of the first of the three closing entries. With 6 entries tail is 3: entry 0 is the
    // start, 1 and 2 are downloads, 3 to 5 are verify, install and ready.
    const qsizetype tail = progress->size() - 3;
    double last = 0.0;
    for (qsizetype i = 1; i < tail; ++i) {
        const auto &[fraction, text] = progress->at(i);
        EXPECT_TRUE(text.startsWith("Downloading... ")) << qPrintable(text);
        EXPECT_GE(fraction, last);
        EXPECT_LE(fraction, 0.6);
        last = fraction;
    }
    EXPECT_GE(tail - 1, 2) << "the download reports more than once";
    EXPECT_DOUBLE_EQ(last, 0.6);
    // Megabytes here are 1048576 bytes with one decimal, so 1572864 bytes would read 1.5.
    const QString total = QString::number(double(zip.size()) / 1048576.0, 'f', 1);
    EXPECT_EQ(progress->at(tail - 1).second, "Downloading... " + total + " MB / " + total + " MB");
    // The fraction steps back from 0.6 to 0.58 here, which is why the rising check above stops
    // before tail.
    EXPECT_EQ(progress->at(tail), qMakePair(0.58, QStringLiteral("Verifying download...")));
    EXPECT_EQ(progress->at(tail + 1), qMakePair(0.75, QStringLiteral("Installing...")));
    EXPECT_EQ(progress->at(tail + 2), qMakePair(1.0, QStringLiteral("Ready!")));

    // The running coach was stopped before the swap; the stamp went through its ".tmp" sibling.
    EXPECT_EQ(kills, 1);
    // The list is compared whole, so a direct write to app_version.txt would fail even though the
    // final content would look right.
    EXPECT_EQ(stampWrites, QStringList{root() + "/app_version.txt.tmp"});
    EXPECT_EQ(readAll(root() + "/app_version.txt"), QByteArray(kApp));
    EXPECT_FALSE(QFileInfo::exists(root() + "/app_version.txt.tmp"));
    EXPECT_FALSE(QFileInfo::exists(root() + "/backend_raw.zip"));
    EXPECT_FALSE(QFileInfo::exists(bundle.bundleDirectory() + ".bootstrap.staging"));
    EXPECT_FALSE(QFileInfo::exists(bundle.bundleDirectory() + ".bootstrap.previous"));
    EXPECT_EQ(readAll(bundle.workingDirectory() + "/_internal/VERSION"), "2.0.0");
    // The version file changed while the edited config kept its exact bytes: the swap replaces the
    // bundle but carries the user's config over.
    EXPECT_EQ(readAll(bundle.workingDirectory() + "/_internal/config.json"), customConfig);
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_FALSE(installCheck->coachNeedsUpgrade());
    EXPECT_EQ(installCheck->checkCoachInstall().state, CoachInstallState::ready);

    // The install's kill has waited for the old coach's exit to be handled.
    EXPECT_FALSE(service.hasProcess());
    ASSERT_TRUE(startAndWait());
    // One spawn for the old coach and one for the new: the install itself must not launch
    // anything.
    EXPECT_EQ(runner.spawns, 2);
    const auto recorded = bundle.recordedEnvironment();
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->value("cwd").toString(), bundle.workingDirectory());
    EXPECT_EQ(service.lifecycle(), CoachLifecycle::ready);
    EXPECT_EQ(readAll(bundle.executable()), executable);
}

} // namespace
