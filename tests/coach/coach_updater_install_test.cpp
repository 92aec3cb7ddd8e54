/*
 * Runs coach updates end to end with real child processes. The fixture fills the harness's
 * dependencies with callbacks that stop and start the coach service, and the harness serves a
 * zipped 2.1.0 bundle over the static host. A test publishes that bundle, starts the installed
 * coach, builds the updater and then steps a fake clock until the updater settles in the expected
 * state. The kill test instead runs the install in a separate driver process, kills it at a chosen
 * step, and lets an updater in this process repair the directory.
 */
#include "../core/services/coach/updates/coach_updater_test_support.h"
#include "coach_service_fixture.h"
#include "core/services/coach/updates/coach_updater_service.h"
#include "core/services/coach_install/coach_bundle_swap_probes.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

// Settings that a swap has to carry over. The install test compares them byte for byte, so even a
// rewrite of the same JSON with other spacing would fail.
const QByteArray kConfig = "{\n  \"voice\": \"af_custom\",\n  \"volume\": 37\n}\n";

// The coach updater over the coach runtime with real fake coaches: the running coach is the old
// bundle (2.0.0), the static host serves the new one (2.1.0) holding the same fake coach program.
class CoachUpdaterInstallTest : public test::CoachServiceFixture {
protected:
    CoachUpdaterInstallTest()
    {
        QFile config(configJsonPathFor(bundle.bundleDirectory()));
        // QFile::write returns the number of bytes written, or -1 on failure, so comparing with
        // the size also catches a short write. If the open fails, the write is not tried.
        EXPECT_TRUE(config.open(QIODevice::WriteOnly) && config.write(kConfig) == kConfig.size());
        config.close();
        h.deps.controlGet = controlApiGet(service.controlClient());
    }

    // The callbacks go into h.deps before the constructor receives it. They read silent and busy
    // when they are called, not when they are installed.
    void makeUpdater()
    {
        h.deps.stopCoach = [this](CoachUpdaterService::Done done) { service.stopBackend(std::move(done)); };
        h.deps.startCoach = [this](const QString &path, CoachUpdaterService::Done done) {
            // The version is read from disk at each start, so the same path yields 2.1.0 after a
            // swap and 2.0.0 after a rollback. An unreadable version is recorded as an empty
            // string.
            const QString version = coachVersionFor(path).value_or(QString());
            starts.append(version);
            // The mode is set anew for each start, so one version's failure does not carry over to
            // the next. With silent = {2.1.0}, the new coach gets "exit:3" and the rollback's
            // 2.0.0 gets an empty mode. It has to be set before startBackend launches the process.
            env.set("FAKE_COACH_MODE", silent.contains(version) ? "exit:3" : "");
            service.setCustomBinaryPath(path);
            service.startBackend(std::move(done));
        };
        h.deps.isUserBusy = [this](std::function<void(bool)> answer) { answer(busy); };
        h.deps.isCoachKnownDead = [this] { return service.lifecycle() == CoachLifecycle::degraded; };
        updater = std::make_unique<CoachUpdaterService>(h.deps);
    }

    // The published entry and the served download are built from the same zip bytes, so they must
    // change together. The zip holds the real fake coach program, which lets the installed 2.1.0
    // actually run.
    void publishNewCoach()
    {
        executable = test::readFileBytes(test::FakeCoachBundle::program());
        zip = test::coachBundleZip(executable, "2.1.0");
        h.publish(h.entry(zip, "2.1.0"));
        h.serveBundle(zip);
    }

    // Mixes two kinds of time: the 60 second limit is real, while the updater's own waits pass by
    // advancing the fake clock one second per round. Each round first gives the event loop up to
    // 20 ms to reach the wanted state.
    bool run(CoachUpdaterState until)
    {
        bool ready = false;
        updater->initialize([&](const std::exception_ptr &) { ready = true; });
        QElapsedTimer real;
        real.start();
        while (real.elapsed() < 60000) {
            // The state alone is not enough: the install must also have stopped running, so that
            // the assertions after run() do not look at a half-finished one.
            if (test::waitUntil([&] { return updater->state() == until && !updater->isInstallRunning(); }, 20ms))
                return true;
            // The fake clock stands still while a request is in flight. Otherwise a transfer over
            // the real event loop could run into simulated timeouts.
            if (!h.networkBusy())
                clock.advance(1s);
        }
        ADD_FAILURE() << "ended in " << qPrintable(coachUpdaterStateName(updater->state())) << "\n"
                      << qPrintable(h.console.join('\n'));
        return false;
    }

    // Declared before updater, so the updater is destroyed first, while the harness still exists.
    test::UpdaterHarness h{clock, home.filePath("kestrevan_backend")};
    std::unique_ptr<CoachUpdaterService> updater;
    QByteArray executable;
    QByteArray zip;
    QStringList starts;
    QSet<QString> silent;
    bool busy = false;
};

TEST_F(CoachUpdaterInstallTest, ANewerCoachIsInstalledAndAnswers)
{
    publishNewCoach();
    ASSERT_TRUE(startAndWait());
    // Taken before the update, so that a different id afterwards proves the old process was
    // replaced.
    const qint64 oldPid = service.processId();
    makeUpdater();
    ASSERT_TRUE(run(CoachUpdaterState::installCompleted));
    // The first start goes through startAndWait and not through the startCoach callback, so only
    // the updater's own start is listed.
    EXPECT_EQ(starts, QStringList{"2.1.0"});
    EXPECT_EQ(h.coachUpdater.get("installed_version"), QJsonValue("2.1.0"));
    EXPECT_EQ(readBundledCoachVersion(bundle.bundleDirectory()), "2.1.0");
    EXPECT_EQ(test::readFileBytes(configJsonPathFor(bundle.bundleDirectory())), kConfig);
    EXPECT_EQ(service.lifecycle(), CoachLifecycle::ready);
    EXPECT_NE(service.processId(), oldPid);
    EXPECT_EQ(service.customBinaryPath(), bundle.executable());
}

TEST_F(CoachUpdaterInstallTest, ASilentNewCoachIsRolledBackToTheOldOne)
{
    publishNewCoach();
    silent.insert("2.1.0");
    ASSERT_TRUE(startAndWait());
    makeUpdater();
    ASSERT_TRUE(run(CoachUpdaterState::installRolledBack));
    // The order shows the path: the new coach is tried first, and its failure leads to a start of
    // the restored 2.0.0.
    EXPECT_EQ(starts, (QStringList{"2.1.0", "2.0.0"}));
    EXPECT_EQ(updater->installedVersion(), "2.0.0");
    EXPECT_EQ(h.coachUpdater.get("installed_version"), QJsonValue("2.0.0"));
    EXPECT_EQ(readBundledCoachVersion(bundle.bundleDirectory()), "2.0.0");
    EXPECT_EQ(service.lifecycle(), CoachLifecycle::ready);
}

TEST_F(CoachUpdaterInstallTest, BothCoachesSilentEndCorrupted)
{
    publishNewCoach();
    // The first coach still starts normally, because silent takes effect only in the startCoach
    // callback. Both of the updater's starts then fail, although the files on disk are back at
    // 2.0.0.
    silent = {"2.1.0", "2.0.0"};
    ASSERT_TRUE(startAndWait());
    makeUpdater();
    ASSERT_TRUE(run(CoachUpdaterState::installCorrupted));
    EXPECT_EQ(starts, (QStringList{"2.1.0", "2.0.0"}));
    EXPECT_EQ(updater->lastError(), "rollback completed on disk but old Coach did not respond");
    EXPECT_EQ(updater->installedVersion(), "2.0.0");
}

TEST_F(CoachUpdaterInstallTest, WhileDotaRunsNoProcessIsTouched)
{
    publishNewCoach();
    busy = true;
    ASSERT_TRUE(startAndWait());
    const qint64 pid = service.processId();
    makeUpdater();
    ASSERT_TRUE(run(CoachUpdaterState::readyToInstall));
    // The deferral is awaited separately, since reaching readyToInstall does not yet show that the
    // busy answer was handled.
    ASSERT_TRUE(test::waitUntil([&] { return updater->isInstallDeferred(); }));
    EXPECT_TRUE(starts.isEmpty());
    EXPECT_EQ(service.processId(), pid);
    EXPECT_EQ(service.lifecycle(), CoachLifecycle::ready);
    EXPECT_EQ(h.coachUpdater.get("install_deferred"), QJsonValue(true));
}

// The application killed with SIGKILL as each install step begins: the next launch repairs what
// the swap left and starts a coach, the old or the new one.
class CoachUpdateKillTest : public CoachUpdaterInstallTest, public ::testing::WithParamInterface<int> {};

TEST_P(CoachUpdateKillTest, TheNextLaunchStartsACoach)
{
    const int step = GetParam();
    const QString root = home.filePath("kestrevan_backend");
    // A staged bundle as the updater leaves it: the fake coach at version 2.1.0.
    const QString staging = CoachSwapPaths::forPlatform(root).staging;
    // This spelled-out path must name the same directory as staging, because the next two lines
    // complete the bundle there.
    home.write("kestrevan_backend/kestrevan-coach-linux.staging/Kestrevan Coach/_internal/VERSION", "2.1.0");
    QDir().mkpath(staging + "/Kestrevan Coach/_internal/espeakng_loader/espeak-ng-data");
    ASSERT_TRUE(QFile::copy(test::FakeCoachBundle::program(), coach_bundle::executableIn(staging)));
    // An older previous bundle, so the swap has one to delete.
    home.write("kestrevan_backend/kestrevan-coach-linux.previous/Kestrevan Coach/_internal/VERSION", "1.9.0");

    QProcess driver;
    // Keeps the driver's error output out of the marker search and available for the failure
    // message.
    driver.setProcessChannelMode(QProcess::SeparateChannels);
    driver.start(QStringLiteral(KESTREVAN_UPDATE_KILL_DRIVER), {root, "2.1.0", QString::number(step)});
    ASSERT_TRUE(driver.waitForStarted(10000));
    QByteArray out;
    // The closing newline keeps step 1 from matching "STEP 10".
    const QByteArray marker = "STEP " + QByteArray::number(step) + "\n";
    QElapsedTimer real;
    real.start();
    // Output is gathered across reads, since a marker may arrive in pieces. The loop also ends
    // when the driver exits early or 30 seconds pass, and the assertion below then reports what
    // was printed.
    while (!out.contains(marker) && real.elapsed() < 30000 && driver.state() == QProcess::Running) {
        driver.waitForReadyRead(200);
        out += driver.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains(marker)) << out.constData() << driver.readAllStandardError().constData();
    ::kill(pid_t(driver.processId()), SIGKILL);
    // The driver has to be gone before the updater below works on the same directory.
    ASSERT_TRUE(driver.waitForFinished(10000));
    // A crash exit confirms that the signal ended the driver, rather than a normal exit before the
    // kill.
    EXPECT_EQ(driver.exitStatus(), QProcess::CrashExit);

    // The next launch: the updater's start-up repairs an interrupted swap, then the coach starts.
    makeUpdater();
    bool initialized = false;
    updater->initialize([&](const std::exception_ptr &) { initialized = true; });
    // The repair must finish first, because the executable checked next may exist only after it.
    ASSERT_TRUE(test::waitUntil([&] { return initialized; }));
    ASSERT_TRUE(QFileInfo(bundle.executable()).isFile()) << "step " << step;
    const auto version = readBundledCoachVersion(bundle.bundleDirectory());
    // Which version survives depends on how far the swap had got, so both are accepted.
    EXPECT_TRUE(version == "2.0.0" || version == "2.1.0") << qPrintable(version.value_or("none"));
    ASSERT_TRUE(startAndWait());
    EXPECT_EQ(service.lifecycle(), CoachLifecycle::ready);
}

// Range leaves out its end value, so the added 1 brings in the last step.
INSTANTIATE_TEST_SUITE_P(EveryInstallStep, CoachUpdateKillTest,
                         ::testing::Range(1, CoachUpdaterService::kInstallStepCount + 1));

} // namespace
