/*
 * These tests run the coach updater against a temporary home folder, a manual clock and a scripted
 * HTTP server, and judge it by its states, the bundle on disk, its stored values and its log
 * lines. The fixture starts with an installed 2.0.0 bundle; a test publishes a manifest entry and
 * bundle, adjusts the callbacks, builds the updater with make() and then calls initialize().
 * Checks, downloads and installs then proceed as the test waits on conditions or moves the clock.
 * The stop, kill and start callbacks append to one shared list, so a comparison of that list
 * proves both which steps ran and in what order. The last test stands apart and checks byte-count
 * formatting.
 */
#include "coach_updater_test_support.h"

#include "core/services/coach_install/coach_manifest_source.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

// The bytes are compared as a whole after an upgrade, so a settings file that is reformatted or
// replaced by the new bundle's own fails the test.
const QByteArray kConfig = "{\"voice\": \"af_custom\", \"volume\": 37}\n";

// The updater with scripted coach callbacks: the stop answers at once (unless held), the start
// records the version on disk, and "/ready" answers 200 for a coach whose version is not silent.
class CoachUpdaterTest : public ::testing::Test {
protected:
    // The old executable is 2048 bytes of 'o', while publishNewer() packs 4096 bytes of 'n', so
    // the file's content alone shows which bundle is live.
    CoachUpdaterTest()
    {
        home.write("kestrevan_backend/kestrevan-coach-linux/Kestrevan Coach/Kestrevan Coach", QByteArray(2048, 'o'));
        home.write("kestrevan_backend/kestrevan-coach-linux/Kestrevan Coach/_internal/VERSION", "2.0.0");
        home.write("kestrevan_backend/kestrevan-coach-linux/Kestrevan Coach/_internal/config.json", kConfig);
        // The version is read from disk at each probe, so the answer follows a swap or a rollback
        // without the test stepping in. With 2.1.0 in silent, the same callback gives 0 after the
        // swap and 200 again once 2.0.0 is back and started.
        h.deps.controlGet = [this](const QString &path, std::chrono::milliseconds, QObject *, std::function<void(int)> answer) {
            ++probes;
            EXPECT_EQ(path, "/ready");
            const auto version = readBundledCoachVersion(h.live()).value_or(QString());
            answer(running && !silent.contains(version) ? 200 : 0);
        };
        h.deps.portInUse = [] { return false; };
        h.deps.killByName = [this](const QString &) { calls.append("kill"); };
    }

    // Call this after the test has set its own entries in h.deps, since the updater is built from
    // them here. Calling it again builds a second updater and then destroys the first, while the
    // disk, the stored values and the logs carry over.
    void make()
    {
        // running is cleared even when the answer is held, so a probe made while the stop is
        // pending already gets 0. A null error reports a successful stop.
        h.deps.stopCoach = [this](CoachUpdaterService::Done done) {
            calls.append("stop");
            running = false;
            if (holdStop)
                heldStop = std::move(done);
            else
                done(nullptr);
        };
        // The entry records what is on disk at the moment of the start: "start 2.1.0" means the
        // swap was already done, "start 2.0.0" that the old bundle is in place. "?" would mean
        // that no version could be read.
        h.deps.startCoach = [this](const QString &path, CoachUpdaterService::Done done) {
            calls.append("start " + readBundledCoachVersion(h.live()).value_or("?"));
            EXPECT_EQ(path, coach_bundle::executableIn(h.live()));
            running = true;
            done(nullptr);
        };
        // busy is read at each question, so a test can flip it after make().
        h.deps.isUserBusy = [this](std::function<void(bool)> answer) { answer(busy); };
        updater = std::make_unique<CoachUpdaterService>(h.deps);
    }

    bool drive(const std::function<bool()> &done, std::chrono::milliseconds step = 5s)
    {
        return h.drive(done, step);
    }

    // The entry is built from the same zip that is served, so the digest matches by default. Tests
    // that need a refusal change the entry or the served bytes afterwards; zip stays a member so
    // they can compare its size and digest.
    void publishNewer(const QString &version = "2.1.0")
    {
        zip = test::coachBundleZip(QByteArray(4096, 'n'), version.toLatin1());
        h.publish(h.entry(zip, version));
        h.serveBundle(zip);
    }

    // Returns once the updater reports ready, which does not mean that a check or install has
    // finished; tests wait for those separately. A failed ASSERT here leaves only this helper, and
    // the calling test carries on.
    void initialize()
    {
        bool ready = false;
        updater->initialize([&](const std::exception_ptr &error) {
            EXPECT_FALSE(error);
            ready = true;
        });
        ASSERT_TRUE(test::waitUntil([&] { return ready; }));
    }

    // The state alone is not enough, because the install may still be running when it changes.
    // Waiting for both keeps later checks of calls and files from racing the install's last steps.
    bool settledIn(CoachUpdaterState state)
    {
        return drive([&] { return updater->state() == state && !updater->isInstallRunning(); });
    }

    // The declaration order matters: the harness and the clock override take the clock, and the
    // harness takes a path inside home, so both must exist first. Destruction runs in reverse, so
    // the updater goes before the harness, clock and folder it works with.
    test::TempDir home;
    test::ManualClock clock;
    test::ScopedClockOverride clockScope{clock};
    test::UpdaterHarness h{clock, home.filePath("kestrevan_backend")};
    std::unique_ptr<CoachUpdaterService> updater;
    QByteArray zip;
    QStringList calls;
    // Versions whose coach counts as started but gets 0 instead of 200 from the probe.
    QSet<QString> silent;
    bool running = true;
    bool busy = false;
    bool holdStop = false;
    // The parked completion of a held stop. Once it is set, the install is known to be waiting
    // between the stop request and the steps after it.
    CoachUpdaterService::Done heldStop;
    int probes = 0;
};

TEST_F(CoachUpdaterTest, ANewerEntryIsStagedAndInstalledKeepingTheCoachSettings)
{
    publishNewer();
    make();
    std::vector<CoachUpdaterState> seen;
    // Connected before initialize(), so the notification sent while still idle is recorded too and
    // has to be dropped below. The signal also fires without a state change, hence the comparison
    // with the last entry.
    QObject::connect(updater.get(), &CoachUpdaterService::changed, [&] {
        if (seen.empty() || seen.back() != updater->state())
            seen.push_back(updater->state());
    });
    initialize();
    ASSERT_TRUE(settledIn(CoachUpdaterState::installCompleted)) << qPrintable(h.console.join('\n'));

    using S = CoachUpdaterState;
    const std::vector<S> expected{S::checking,         S::updateAvailable,   S::downloading,      S::verifying,
                                  S::extracting,       S::smokeChecking,     S::readyToInstall,   S::snapshottingSettings,
                                  S::stoppingOldCoach, S::swappingBinaries,  S::startingNewCoach, S::applyingSettings,
                                  S::installCompleted};
    std::vector<S> distinct;
    for (S s : seen)
        if (distinct.empty() || distinct.back() != s)
            distinct.push_back(s);
    distinct.erase(distinct.begin()); // the installed-version notification while idle
    EXPECT_EQ(distinct, expected);
    // The kill by name follows even though the stop succeeded, and the one start already sees
    // 2.1.0, so it came after the swap.
    EXPECT_EQ(calls, (QStringList{"stop", "kill", "start 2.1.0"}));
    EXPECT_EQ(updater->installedVersion(), "2.1.0");
    EXPECT_EQ(h.coachUpdater.get("installed_version"), QJsonValue("2.1.0"));
    EXPECT_TRUE(h.coachUpdater.get("last_check_at").has_value());
    EXPECT_EQ(h.coachUpdater.get("install_deferred"), QJsonValue(false));
    EXPECT_EQ(test::readFileBytes(coach_bundle::executableIn(h.live())), QByteArray(4096, 'n'));
    EXPECT_EQ(test::readFileBytes(configJsonPathFor(h.live())), kConfig);
    // A finished install leaves neither the staging folder nor the downloaded file, and the staged
    // path is cleared with them.
    EXPECT_FALSE(QFileInfo::exists(h.staging()));
    EXPECT_FALSE(QFileInfo::exists(h.download()));
    EXPECT_FALSE(updater->stagedBinaryPath());
    EXPECT_DOUBLE_EQ(updater->downloadProgress(), 1.0);
    EXPECT_EQ(updater->bytesReceived(), zip.size());
    EXPECT_TRUE(h.console.contains("[CoachUpdater] manifest 2.1.0 vs installed 2.0.0: NEWER"));
    EXPECT_TRUE(h.console.contains("[CoachUpdater] readyToInstall reached → auto-installing silently"));
    EXPECT_TRUE(h.console.contains("[CoachUpdater] install completed — now on 2.1.0"));
    EXPECT_TRUE(h.infoReports.isEmpty()) << "a plain upgrade sends no downgrade report";
    EXPECT_TRUE(h.errors.isEmpty());
    EXPECT_EQ(h.bundleRequests(), 1);
    EXPECT_TRUE(h.breadcrumbs.contains("state: idle → checking"));
}

TEST_F(CoachUpdaterTest, ASilentNewCoachIsRolledBackAndBothSilentIsCorrupted)
{
    // Both passes share one fixture, so the second undoes what the first left: the side folders,
    // the recorded calls and errors, and the running flag. The live folder needs no reset because
    // the first pass rolled it back to 2.0.0.
    for (const bool oldSilentToo : {false, true}) {
        SCOPED_TRACE(oldSilentToo ? "both silent" : "new silent");
        if (oldSilentToo) {
            // Start again from the old bundle.
            QDir(h.live() + ".failed").removeRecursively();
            QDir(h.live() + ".previous").removeRecursively();
            silent.insert("2.0.0");
            calls.clear();
            h.errors.clear();
            running = true;
        }
        silent.insert("2.1.0");
        publishNewer();
        // With 2.0.0 in silent, probes get 0 from the start of this pass. Reporting the coach as
        // known dead lets the install go past the wait for "/ready" before the swap, which the
        // lifecycle line checked below confirms.
        if (oldSilentToo) {
            // The old coach answers the pre-install wait, then goes silent with the new one.
            h.deps.isCoachKnownDead = [] { return true; };
        }
        make();
        const auto target =
            oldSilentToo ? CoachUpdaterState::installCorrupted : CoachUpdaterState::installRolledBack;
        initialize();
        ASSERT_TRUE(settledIn(target)) << qPrintable(h.console.join('\n'));
        // The list is the same in both passes: the rollback restores and starts 2.0.0 either way,
        // and only the probe after it decides between installRolledBack and installCorrupted.
        EXPECT_EQ(calls, (QStringList{"stop", "kill", "start 2.1.0", "start 2.0.0"}));
        EXPECT_EQ(updater->installedVersion(), "2.0.0");
        EXPECT_EQ(h.coachUpdater.get("installed_version"), QJsonValue("2.0.0"));
        EXPECT_EQ(readBundledCoachVersion(h.live()), "2.0.0");
        // The rejected bundle is kept beside the live one under ".failed" rather than deleted.
        EXPECT_EQ(readBundledCoachVersion(h.live() + ".failed"), "2.1.0");
        // A failed health probe does not mark the version as bad, unlike three failed downloads.
        EXPECT_TRUE(updater->failedVersions().isEmpty());
        // The probe failure is reported first; when the old coach is silent too, a rollback report
        // follows, so the count is only a lower bound.
        ASSERT_GE(h.errors.size(), 1);
        EXPECT_EQ(h.errors[0], qMakePair(QStringLiteral("CoachUpdaterService.installNow health"),
                                         QStringLiteral("new Coach failed health probe — rolling back")));
        if (oldSilentToo) {
            EXPECT_EQ(updater->lastError(), "rollback completed on disk but old Coach did not respond");
            EXPECT_EQ(h.errors.last().first, "CoachUpdaterService.installNow rollback");
            EXPECT_TRUE(h.lifecycle.contains("[CoachUpdater] current Coach known-dead — bypassing pre-swap /ready wait "
                                             "(rollback/emergency install) [known-dead signal from host]"));
        } else {
            EXPECT_EQ(updater->lastError(), "new Coach failed health probe — rolling back");
        }
    }
}

TEST_F(CoachUpdaterTest, WhileDotaRunsTheInstallIsDeferredAndNoProcessIsTouched)
{
    busy = true;
    publishNewer();
    make();
    initialize();
    // The deferral flag and the end of the attempt are both awaited, so the empty call list below
    // describes a finished attempt.
    ASSERT_TRUE(drive([&] { return updater->isInstallDeferred() && !updater->isInstallRunning(); }));
    EXPECT_EQ(updater->state(), CoachUpdaterState::readyToInstall);
    EXPECT_EQ(h.coachUpdater.get("install_deferred"), QJsonValue(true));
    EXPECT_TRUE(calls.isEmpty());
    // No probe at all shows that the busy question is settled before the coach is contacted.
    EXPECT_EQ(probes, 0);
    EXPECT_TRUE(h.console.contains("[CoachUpdater] user is busy (Dota / match in progress); install deferred to next launch"));
    EXPECT_TRUE(QFileInfo::exists(*updater->stagedBinaryPath()));

    // Install now skips the busy check.
    std::optional<bool> installed;
    // busy is still true here, so only the first argument lets this install through.
    updater->tryAutoInstall(true, [&](bool ok) { installed = ok; });
    ASSERT_TRUE(drive([&] { return installed.has_value(); }));
    EXPECT_TRUE(*installed);
    EXPECT_EQ(updater->state(), CoachUpdaterState::installCompleted);
    EXPECT_EQ(h.coachUpdater.get("install_deferred"), QJsonValue(false));
}

TEST_F(CoachUpdaterTest, InstallOnNextLaunchHoldsForTheRestOfTheRun)
{
    busy = true;
    publishNewer();
    make();
    initialize();
    ASSERT_TRUE(drive([&] { return updater->isInstallDeferred() && !updater->isInstallRunning(); }));
    // With the user no longer busy, the explicit deferral is the only thing left that can hold the
    // install back.
    busy = false;
    updater->deferToNextLaunch();
    updater->retryAutoInstallIfReady();
    // Waiting on a condition that is never true just lets 20 ms of real time pass. Each round then
    // moves the manual clock by one second, so an install started by an event or by a timer within
    // five seconds would show up in calls.
    for (int i = 0; i < 5; ++i) {
        test::waitUntil([] { return false; }, 20ms);
        clock.advance(1s);
    }
    EXPECT_EQ(updater->state(), CoachUpdaterState::readyToInstall);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(h.coachUpdater.get("install_deferred"), QJsonValue(true));
}

TEST_F(CoachUpdaterTest, ADownloadFailingTwiceIsRetriedAfterFiveThenTenSeconds)
{
    publishNewer();
    // The two queued errors answer the first two requests; the third gets the bundle set up by
    // publishNewer().
    h.server.enqueue("GET", test::kBundlePath, test::HttpResponse::text(500, "no"));
    h.server.enqueue("GET", test::kBundlePath, test::HttpResponse::text(503, "no"));
    busy = true; // staged only
    make();
    initialize();
    // The failure line must be seen before the clock moves, because the retry delay counts from
    // the failure. Advancing earlier would use up time before the delay had begun.
    ASSERT_TRUE(test::waitUntil([&] { return h.bundleRequests() == 1 && h.console.join('\n').contains("attempt 1/3 failed"); }));
    // 4999 ms must not trigger the retry and one more millisecond must, which pins the first delay
    // at exactly 5 s. The 100 ms of real time gives a premature request the chance to arrive and
    // be counted. The second delay is pinned the same way with 9999 + 1 ms.
    clock.advance(4999ms);
    test::waitUntil([] { return false; }, 100ms);
    EXPECT_EQ(h.bundleRequests(), 1);
    clock.advance(1ms);
    ASSERT_TRUE(test::waitUntil([&] { return h.console.join('\n').contains("attempt 2/3 failed"); }));
    EXPECT_EQ(h.bundleRequests(), 2);
    clock.advance(9999ms);
    test::waitUntil([] { return false; }, 100ms);
    EXPECT_EQ(h.bundleRequests(), 2);
    clock.advance(1ms);
    ASSERT_TRUE(test::waitUntil([&] { return updater->state() == CoachUpdaterState::readyToInstall; }));
    EXPECT_EQ(h.bundleRequests(), 3);
    // Failed attempts that end in a success are logged but not reported as errors.
    EXPECT_TRUE(h.errors.isEmpty());
    EXPECT_TRUE(h.console.contains(
        QStringLiteral("[CoachUpdater] downloading 2.1.0 (attempt 3/3) from ") + h.server.url(test::kBundlePath).toString()));
}

TEST_F(CoachUpdaterTest, ThreeFailuresSkipTheVersionAndLeaveNothingBehind)
{
    publishNewer();
    // A bundle whose digest never matches: downloaded in full, refused at the check.
    QByteArray tampered = zip;
    // Flipping the lowest bit of the middle byte keeps the length unchanged, so only the digest
    // can tell the two files apart.
    tampered[tampered.size() / 2] = char(tampered[tampered.size() / 2] ^ 1);
    h.serveBundle(tampered);
    make();
    initialize();
    ASSERT_TRUE(drive([&] { return updater->state() == CoachUpdaterState::downloadFailed; }, 1s));
    // A digest mismatch uses up an attempt just as an HTTP error does, and the three failures
    // together give a single error report.
    EXPECT_EQ(h.bundleRequests(), 3);
    EXPECT_EQ(updater->failedVersions(), QSet<QString>{"2.1.0"});
    EXPECT_TRUE(updater->lastError()->startsWith("CoachUpdaterError: SHA-256 mismatch: manifest=" + test::sha256Of(zip)));
    ASSERT_EQ(h.errors.size(), 1);
    EXPECT_EQ(h.errors[0].first, "CoachUpdaterService._downloadAndStage version=2.1.0");
    EXPECT_FALSE(QFileInfo::exists(h.staging()));
    EXPECT_FALSE(QFileInfo::exists(h.download()));
    // The running coach is not stopped for a bundle that fails its check.
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(readBundledCoachVersion(h.live()), "2.0.0");

    // The same version is never downloaded again in this run.
    bool checked = false;
    updater->checkOnceForTesting([&] { checked = true; });
    ASSERT_TRUE(test::waitUntil([&] { return checked; }));
    // The check still announces the update and then stops short of downloading, so the state stays
    // at updateAvailable and the request count at 3.
    EXPECT_EQ(updater->state(), CoachUpdaterState::updateAvailable);
    EXPECT_TRUE(h.console.contains("[CoachUpdater] skipping download — version 2.1.0 previously marked bad"));
    EXPECT_EQ(h.bundleRequests(), 3);
}

TEST_F(CoachUpdaterTest, ASecondInstallRequestJoinsTheRunningOne)
{
    publishNewer();
    holdStop = true;
    busy = true;
    make();
    initialize();
    // Being busy ends the automatic attempt first, so the forced request below is the one that
    // starts the install.
    ASSERT_TRUE(drive([&] { return updater->state() == CoachUpdaterState::readyToInstall && !updater->isInstallRunning(); }));
    std::optional<bool> first, second, third;
    updater->tryAutoInstall(true, [&](bool ok) { first = ok; });
    ASSERT_TRUE(test::waitUntil([&] { return bool(heldStop); }));
    updater->tryAutoInstall(true, [&](bool ok) { second = ok; });
    updater->deferToNextLaunch(); // its notification asks once more
    // This request is not forced and busy is still true, yet it ends with true: it takes the
    // result of the running install instead of being judged on its own.
    updater->tryAutoInstall(false, [&](bool ok) { third = ok; });
    test::waitUntil([] { return false; }, 50ms);
    // Nobody gets an answer while the stop is held; releasing it answers all three, with one stop,
    // kill and start between them.
    EXPECT_FALSE(first || second || third);
    heldStop(nullptr);
    ASSERT_TRUE(drive([&] { return first && second && third; }));
    EXPECT_TRUE(*first && *second && *third);
    EXPECT_EQ(calls, (QStringList{"stop", "kill", "start 2.1.0"}));
}

TEST_F(CoachUpdaterTest, AStagingFolderGoneAtInstallStartsTheStoppedCoachAgain)
{
    publishNewer();
    holdStop = true;
    make();
    initialize();
    ASSERT_TRUE(drive([&] { return bool(heldStop); }));
    // The held stop opens the gap this test needs: the old coach is already stopped, but the swap
    // has not begun.
    QDir(h.staging()).removeRecursively();
    heldStop(nullptr);
    ASSERT_TRUE(settledIn(CoachUpdaterState::downloadFailed));
    // The live folder was not touched, so the start finds 2.0.0 and the user is not left without a
    // running coach.
    EXPECT_EQ(calls, (QStringList{"stop", "kill", "start 2.0.0"}));
    EXPECT_TRUE(updater->lastError()->startsWith("staging directory disappeared between Phase 2 and swap"));
    EXPECT_EQ(h.errors.value(0).first, "CoachUpdaterService.installNow pre-swap-verify");
    EXPECT_FALSE(updater->stagedBinaryPath());
}

TEST_F(CoachUpdaterTest, AnAllowedDowngradeIsStagedInstalledAndReported)
{
    // Replaces the fixture's 2.0.0, so that going to 1.8.5 is a downgrade from 1.9.0.
    home.write("kestrevan_backend/kestrevan-coach-linux/Kestrevan Coach/_internal/VERSION", "1.9.0");
    zip = test::coachBundleZip(QByteArray(4096, 'd'), "1.8.5");
    QJsonObject entry = h.entry(zip, "1.8.5");
    entry["allow_downgrade"] = true;
    h.publish(entry);
    h.serveBundle(zip);
    make();
    initialize();
    ASSERT_TRUE(settledIn(CoachUpdaterState::installCompleted)) << qPrintable(h.console.join('\n'));
    EXPECT_TRUE(h.console.contains("[CoachUpdater] manifest 1.8.5 vs installed 1.9.0: OLDER (downgrade accepted)"));
    ASSERT_EQ(h.infoReports.size(), 1);
    EXPECT_EQ(h.infoReports[0].first, "Coach downgrade applied (1.9.0 → 1.8.5)");
    const QMap<QString, QString> tags{{"coach_updater", "downgrade_applied"}, {"from_version", "1.9.0"}, {"to_version", "1.8.5"}};
    EXPECT_EQ(h.infoReports[0].second, tags);
    // Tags need both a successful install and a lower target: going up from 1.8.5 to 1.9.0 gives
    // none even with true, and going down gives none with false.
    EXPECT_FALSE(downgradeTagsFor(true, "1.8.5", "1.9.0"));
    EXPECT_FALSE(downgradeTagsFor(false, "1.9.0", "1.8.5"));
}

// Entries the check does not stage: each ends upToDate without a bundle request.
TEST_F(CoachUpdaterTest, EntriesThatDoNotApplyEndUpToDateWithoutADownload)
{
    // Each row starts from a valid 2.1.0 entry, and edit changes the one thing under test.
    struct Row {
        const char *name;
        QString installed;
        std::function<void(QJsonObject &)> edit;
        bool removeLiveExecutable = false;
    };
    // The installed version is chosen so that the intended rule decides. For the minimum version
    // row, 1.6.0 is newer than the installed 1.0.0, so the version comparison alone would not turn
    // it down.
    const QList<Row> rows{
        {"same version", "2.1.0", [](QJsonObject &) {}},
        {"older without allow_downgrade", "2.2.0", [](QJsonObject &) {}},
        {"unparsable version", "2.0.0", [](QJsonObject &e) { e["version"] = "2.2"; }},
        {"no sha256", "2.0.0", [](QJsonObject &e) { e["sha256"] = ""; }},
        {"plain http to another host", "2.0.0", [](QJsonObject &e) { e["url"] = "http://cdn.example/coach.zip"; }},
        {"below the minimum coach version", "1.0.0",
         [](QJsonObject &e) {
             e["version"] = "1.6.0";
         }},
        {"application too old", "2.0.0", [](QJsonObject &e) { e["min_app_version"] = "9.0.0"; }},
        {"no live coach", "2.0.0", [](QJsonObject &) {}, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        home.write("kestrevan_backend/kestrevan-coach-linux/Kestrevan Coach/_internal/VERSION", row.installed.toLatin1());
        // The executable is not put back afterwards, so this row has to stay last.
        if (row.removeLiveExecutable)
            QFile::remove(coach_bundle::executableIn(h.live()));
        publishNewer();
        QJsonObject entry = h.entry(zip, "2.1.0");
        row.edit(entry);
        h.publish(entry);
        // The server and its count are shared by all rows, so each row compares against its own
        // starting value.
        const int before = h.bundleRequests();
        make();
        initialize();
        ASSERT_TRUE(drive([&] { return updater->state() == CoachUpdaterState::upToDate; }, 100ms))
            << coachUpdaterStateName(updater->state()).toStdString();
        EXPECT_EQ(h.bundleRequests(), before);
    }
    EXPECT_TRUE(h.console.contains("[CoachUpdater] Coach 2.1.0 requires app >= 9.0.0 (have 2.3.1+41) — skipping Coach update"))
        << qPrintable(h.console.join('\n'));
}

TEST_F(CoachUpdaterTest, NoManifestEndsInFetchErrorAndStillRecordsTheCheck)
{
    // Nothing has been published, so the manifest request has nothing to fetch.
    make();
    initialize();
    ASSERT_TRUE(drive([&] { return updater->state() == CoachUpdaterState::fetchError; }, 100ms));
    EXPECT_TRUE(h.coachUpdater.get("last_check_at").has_value());
    EXPECT_EQ(updater->installedVersion(), "2.0.0");
}

TEST_F(CoachUpdaterTest, TheFirstCheckWaitsUntilStartUpHandsItOver)
{
    publishNewer();
    std::function<void()> held;
    // The check is captured instead of run, which puts its start in the test's hands.
    h.deps.deferFirstCheck = [&](std::function<void()> check) { held = std::move(check); };
    make();
    initialize();
    test::drainEvents();
    ASSERT_TRUE(held);
    // initialize() has reported ready without a manifest request, so start-up does not depend on
    // the check.
    EXPECT_EQ(h.server.requestCount("/coach/manifest.json"), 0);

    held();
    ASSERT_TRUE(settledIn(CoachUpdaterState::installCompleted)) << qPrintable(h.console.join('\n'));
    EXPECT_EQ(h.server.requestCount("/coach/manifest.json"), 1);
    EXPECT_EQ(updater->installedVersion(), "2.1.0");
}

TEST_F(CoachUpdaterTest, AVersionFileWrittenLateIsWaitedForOnlyWhenTheCoachIsThere)
{
    // The executable stays in place, so a missing version file counts as not written yet and is
    // looked for again as the clock moves.
    QFile::remove(coachVersionFilePathFor(h.live()));
    make();
    bool loaded = false;
    updater->loadInstalledVersionStampForTesting([&] { loaded = true; });
    EXPECT_FALSE(loaded);
    clock.advance(2s);
    home.write("kestrevan_backend/kestrevan-coach-linux/Kestrevan Coach/_internal/VERSION", "2.0.7");
    clock.advance(1s);
    // No event wait is needed: the callback has run by the time advance() returns, three seconds
    // after the load began.
    EXPECT_TRUE(loaded);
    EXPECT_EQ(updater->installedVersion(), "2.0.7");

    // No executable: nothing to wait for; nothing stored gives 0.0.0.
    QDir(h.live()).removeRecursively();
    // The stored version would otherwise serve as the fallback and hide the 0.0.0 case.
    h.coachUpdater.remove({"installed_version"});
    make();
    loaded = false;
    updater->loadInstalledVersionStampForTesting([&] { loaded = true; });
    // The callback runs before the call returns, so no timer is involved when there is no
    // executable.
    EXPECT_TRUE(loaded);
    EXPECT_EQ(updater->installedVersion(), "0.0.0");
    EXPECT_EQ(h.coachUpdater.get("installed_version"), QJsonValue("0.0.0"));
}

TEST(CoachUpdaterHumanBytesTest, Table)
{
    // The unit is chosen from the raw byte count before rounding, in steps of 1024. 1048575 is one
    // byte short of a megabyte, so it stays in KB, and 1023.999 rounds to "1024.0 KB". KB and MB
    // show one decimal, GB two: 1610612736 bytes give "1.50 GB".
    const QList<QPair<qint64, QString>> rows{{0, "0 B"},
                                             {1023, "1023 B"},
                                             {1024, "1.0 KB"},
                                             {1048575, "1024.0 KB"},
                                             {1048576, "1.0 MB"},
                                             {1073741823, "1024.0 MB"},
                                             {1073741824, "1.00 GB"},
                                             {3LL * 1073741824 / 2, "1.50 GB"}};
    for (const auto &[bytes, text] : rows)
        EXPECT_EQ(humanBytes(bytes), text) << bytes;
}

} // namespace
