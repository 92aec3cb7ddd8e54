/*
 * Runs the first-run coach install against a loopback host and checks which stage a failure ends
 * in, what stays on disk and what is reported. A Rig wires a real CoachBootstrapInstaller to a
 * real CoachInstallCheckService over one temporary folder. A test first publishes a manifest,
 * serves a zip and fetches the manifest, and then starts the install; the services share the
 * lifecycle and console lists, so log lines from either can be matched. The table tests of the
 * install build a new Rig for each row. The CoachBootstrapEntryTest cases call entry selection,
 * download, digest, smoke check and error classification directly, without a Rig.
 */
#include "bootstrap_install_support.h"
#include "core/errors/error_text.h"
#include "core/errors/file_system_exception.h"
#include "core/services/coach_install/coach_bootstrap_entry.h"
#include "core/services/coach_install/coach_install_check_service.h"
#include "core/services/coach_install/resumable_download.h"
#include "manual_clock.h"
#include "temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// The running application's version as both services and the host see it. The default stamp of an
// older install is 2.3.1+40, so the two differ only after the plus sign.
constexpr char kBootstrapApp[] = "2.3.1+41";

// The first-run install over a temporary application-support folder, against a loopback static
// host. Everything real but the coach kill (nothing runs here) and, where a row says so, the
// stamp writer.
struct Rig {
    // The members declared below are all constructed before this body runs, so host.source can be
    // read here. The lambdas hold this, so a Rig has to stay at the address where it was built.
    Rig()
    {
        CoachInstallCheckService::Dependencies checkDeps;
        checkDeps.applicationSupport = [this] { return support.path(); };
        checkDeps.appVersion = [] { return QString::fromLatin1(kBootstrapApp); };
        checkDeps.lifecycleLog = [this](const QString &line) { lifecycle.append(line); };
        checkDeps.print = [this](const QString &line) { console.append(line); };
        check = std::make_unique<CoachInstallCheckService>(checkDeps);

        CoachBootstrapInstaller::Dependencies deps;
        // The installer reads manifests through the host's own source, the same object on which
        // the row with no manifest calls createManifestSignal().
        deps.manifest = CoachBootstrapInstaller::ManifestAccess::from(*host.source);
        // A raw pointer into check. It stays valid for the installer's whole life because check is
        // declared before installer and is therefore destroyed after it.
        deps.installCheck = check.get();
        deps.appVersion = [] { return QString::fromLatin1(kBootstrapApp); };
        // Answers at once, as if the coach had stopped, so the install goes on without a process
        // to wait for. The counter lets a test show that a refused bundle does not stop a running
        // coach.
        deps.killCoach = [this](std::function<void()> done) {
            ++kills;
            done();
        };
        deps.lifecycleLog = [this](const QString &line) { lifecycle.append(line); };
        deps.print = [this](const QString &line) { console.append(line); };
        deps.report = [this](CoachBootstrapInstaller::ReportLevel level, const QString &message,
                             const QMap<QString, QString> &tags, const QVariantMap &extras) {
            reports.append({level, message, tags, extras});
        };
        // Extraction reports are dropped, so reports holds nothing but what came through the
        // report callback and its size can be checked exactly.
        deps.extractReport = [](const QString &, const QMap<QString, QString> &, const QVariantMap &) {};
        deps.writeFile = [this](const QString &path, const QByteArray &bytes) {
            // The path is recorded before the fault is thrown, so a test can see which file a
            // failed write was meant for.
            writes.append(path);
            // ENOSPC is what counts here: classifyInstallError() reads the code from the exception
            // and turns it into the diskSpace stage.
            if (diskFull)
                throw FileSystemException(QStringLiteral("Cannot write file"), path, ENOSPC);
            writeFileDurably(path, bytes);
        };
        installer = std::make_unique<CoachBootstrapInstaller>(deps);
    }

    // These three paths must agree with the relative ones given to support.write() and
    // support.read(), which spell out the same folders by hand.
    QString root() const { return support.filePath("kestrevan_backend"); }
    QString bundle() const { return root() + "/kestrevan-coach-linux"; }
    QString download() const { return root() + "/backend_raw.zip"; }

    // An older coach already installed, with the coach's own settings.
    void installOldCoach(const QByteArray &version, const QByteArray &stamp = "2.3.1+40")
    {
        // Filler of 2,048 bytes, above the 1,024 that smokeCheckBinary() accepts. It is no
        // program, so this coach can be found on disk but not started.
        support.write("kestrevan_backend/kestrevan-coach-linux/Kestrevan Coach/Kestrevan Coach", QByteArray(2048, 'o'));
        support.write("kestrevan_backend/kestrevan-coach-linux/Kestrevan Coach/_internal/VERSION", version);
        support.write("kestrevan_backend/kestrevan-coach-linux/Kestrevan Coach/_internal/config.json",
                      "{\"voice\": \"custom\"}\n");
        // The stamp names the application build that installed the coach. The full-disk row shows
        // the default one at work: beside a complete 2.0.0 bundle it still makes the check answer
        // needsUpgrade.
        support.write("kestrevan_backend/app_version.txt", stamp);
    }

    std::shared_ptr<InstallRun> runToEnd()
    {
        // The run is shared with the caller and returned even when the wait times out, because
        // EXPECT does not leave the function. Callers therefore get a valid object and can go on
        // checking.
        auto run = startInstall(*installer);
        EXPECT_TRUE(waitUntil([&] { return run->done; }));
        return run;
    }

    // The report callback fills this with a braced list, so the order of the fields must stay
    // level, message, tags, extras.
    struct Report {
        CoachBootstrapInstaller::ReportLevel level;
        QString message;
        QMap<QString, QString> tags;
        QVariantMap extras;
    };

    // The order of these members matters: useClock and host are built from clock, so it comes
    // first. On destruction installer and check go before the host, the folder and the clock that
    // they work with.
    ManualClock clock;
    ScopedClockOverride useClock{clock};
    TempDir support;
    StaticCoachHost host{clock, kBootstrapApp};
    std::unique_ptr<CoachInstallCheckService> check;
    std::unique_ptr<CoachBootstrapInstaller> installer;
    QStringList lifecycle;
    QStringList console;
    QList<Report> reports;
    QStringList writes;
    bool diskFull = false;
    int kills = 0;
};

// Every row arranges a host, runs one install and names the stage its failure must carry. The loop
// holds the checks common to the rows, and verify adds what is particular to one.
TEST(CoachBootstrapInstallTest, EachFailureEndsInItsStageAndLeavesNoDownloadBehind)
{
    // The argument becomes the coach executable inside the archive. At 4,096 bytes it passes the
    // smoke check, while the 1,023 of smallZip are one byte short of the accepted 1,024.
    const QByteArray goodZip = coachBundleZip(QByteArray(4096, 'x'));
    const QByteArray smallZip = coachBundleZip(QByteArray(1023, 'x'));

    struct Row {
        const char *name;
        // An ASSERT inside this lambda returns from the lambda alone. After a failed fetch the
        // loop still starts the install, so later failures of the same row may only be
        // consequences.
        std::function<void(Rig &)> arrange;
        std::optional<CoachInstallStage> stage; // none: installed
        std::function<void(Rig &, const InstallRun &)> verify;
    };
    const Row rows[] = {
        {"an entry without sha256 is refused before any download",
         [&](Rig &rig) {
             QJsonObject entry = rig.host.entry(goodZip);
             entry["sha256"] = "";
             rig.host.publish("/coach/manifest.json", entry);
             // The bundle is served even though it must not be asked for. Zero requests then show
             // that the installer refused, not that there was nothing to fetch.
             rig.host.serveBundle(goodZip);
             ASSERT_TRUE(rig.host.fetchManifest());
         },
         CoachInstallStage::unverifiable,
         [](Rig &rig, const InstallRun &run) {
             EXPECT_EQ(rig.host.bundleRequests(), 0);
             EXPECT_TRUE(run.failure()->message().startsWith("the Coach manifest has no sha256 for http://127.0.0.1:"));
         }},
        {"a download whose digest differs is discarded",
         [&](Rig &rig) {
             QJsonObject entry = rig.host.entry(goodZip);
             // A well-formed digest of other bytes. It passes the format check in
             // requiredCoachBundleSha(), so the mismatch can come to light only after the archive
             // has been downloaded, hence the one request expected below.
             entry["sha256"] = sha256Of("something else");
             rig.host.publish("/coach/manifest.json", entry);
             rig.host.serveBundle(goodZip);
             ASSERT_TRUE(rig.host.fetchManifest());
         },
         CoachInstallStage::verify,
         [&](Rig &rig, const InstallRun &run) {
             EXPECT_EQ(rig.host.bundleRequests(), 1);
             EXPECT_FALSE(QFileInfo::exists(rig.download()));
             EXPECT_EQ(run.failure()->message(),
                       "SHA-256 mismatch: expected=" + sha256Of("something else") + " actual=" + sha256Of(goodZip));
             // ASSERT rather than EXPECT, because the lines below index the first report and would
             // read past an empty list.
             ASSERT_EQ(rig.reports.size(), 1);
             EXPECT_EQ(rig.reports[0].level, CoachBootstrapInstaller::ReportLevel::fatal);
             EXPECT_EQ(rig.reports[0].message, "Coach first-launch SHA-256 mismatch — bundle rejected");
             EXPECT_EQ(rig.reports[0].tags.value("backend_first_launch"), "sha_mismatch");
             EXPECT_EQ(rig.reports[0].extras.value("actual_sha").toString(), sha256Of(goodZip));
         }},
        {"a staged executable of 1,023 bytes fails the smoke check",
         [&](Rig &rig) {
             rig.host.publish("/coach/manifest.json", rig.host.entry(smallZip));
             rig.host.serveBundle(smallZip);
             ASSERT_TRUE(rig.host.fetchManifest());
         },
         CoachInstallStage::verify,
         [](Rig &rig, const InstallRun &run) {
             EXPECT_EQ(run.failure()->message(), "binary suspiciously small (1023 bytes)");
             // The bundle is unpacked beside its final folder under this suffix and checked there,
             // before the swap. A failed check has to clear both the staging folder and the
             // archive.
             EXPECT_FALSE(QFileInfo::exists(rig.bundle() + ".bootstrap.staging"));
             EXPECT_FALSE(QFileInfo::exists(rig.download()));
             EXPECT_EQ(rig.kills, 0) << "nothing is stopped for a bundle that never goes in";
         }},
        {"a channel entry refused on the staging track falls back to production",
         [&](Rig &rig) {
             rig.host.followTrack("staging");
             QJsonObject staging = rig.host.entry(goodZip, "2.1.0");
             // 9.0.0 is above the application's 2.3.1+41, so the staging entry is refused. The
             // production entry has no such minimum and carries the host's default version 2.0.0,
             // which the log line below must name.
             staging["min_app_version"] = "9.0.0";
             rig.host.publish("/coach/staging/manifest.json", staging);
             rig.host.publish("/coach/manifest.json", rig.host.entry(goodZip));
             rig.host.serveBundle(goodZip);
             ASSERT_TRUE(rig.host.fetchManifest());
         },
         std::nullopt,
         [](Rig &rig, const InstallRun &) {
             EXPECT_EQ(rig.host.server.requestCount("/coach/manifest.json"), 1);
             EXPECT_TRUE(rig.lifecycle.contains("[Backend] manifest entry refused — Coach 2.1.0 requires app >= 9.0.0 "
                                                "(have 2.3.1+41)"));
             // value(0) gives an empty string when no line matched, so the checks below fail with
             // a message instead of reading past the list.
             const QString using_ = rig.lifecycle.filter("[Backend] Using manifest URL: ").value(0);
             EXPECT_TRUE(using_.contains("(version 2.0.0, source production, sha256 ")) << qPrintable(using_);
             EXPECT_TRUE(using_.endsWith("…)"));
             EXPECT_EQ(rig.check->checkCoachInstall().state, CoachInstallState::ready);
         }},
        {"a manifest that never comes",
         [](Rig &rig) { rig.host.source->createManifestSignal(); },
         CoachInstallStage::manifest,
         [](Rig &rig, const InstallRun &run) {
             // The row created the manifest signal but started no fetch, so it is the wait itself
             // that runs out. Without an entry there is no address from which to ask for a bundle.
             EXPECT_EQ(rig.host.bundleRequests(), 0);
             EXPECT_TRUE(run.failure()->message().endsWith("(Manifest URL: CDN fetch did not complete)"));
         }},
        {"a full disk while the stamp is written",
         [&](Rig &rig) {
             // The installed 1.9.0 is older than the offered 2.0.0, so the entry is accepted
             // without a downgrade flag. Its stamp is the file that has to survive the failed
             // write.
             rig.installOldCoach("1.9.0");
             // This touches only what goes through the writeFile dependency. The download and the
             // unpacking still succeed, which is how the new VERSION comes to stand beside the old
             // stamp.
             rig.diskFull = true;
             rig.host.publish("/coach/manifest.json", rig.host.entry(goodZip));
             rig.host.serveBundle(goodZip);
             ASSERT_TRUE(rig.host.fetchManifest());
         },
         CoachInstallStage::diskSpace,
         [](Rig &rig, const InstallRun &run) {
             EXPECT_EQ(coachFailureUserMessage(run.error),
                       "Not enough disk space to install the coach. Free up some space, then restart Kestrevan.");
             // The stamp is written under a temporary name first, so a failed write cannot damage
             // the real one. A single entry also shows that the write is not tried again.
             EXPECT_EQ(rig.writes, QStringList{rig.root() + "/app_version.txt.tmp"});
             // The new bundle is in, the old stamp stays: the next check asks for the install again.
             EXPECT_EQ(rig.support.read("kestrevan_backend/kestrevan-coach-linux/Kestrevan Coach/_internal/VERSION"),
                       "2.0.0");
             EXPECT_EQ(rig.support.read("kestrevan_backend/app_version.txt"), "2.3.1+40");
             EXPECT_FALSE(QFileInfo::exists(rig.root() + "/app_version.txt.tmp"));
             EXPECT_EQ(rig.check->checkCoachInstall().state, CoachInstallState::needsUpgrade);
         }},
    };

    // The Rig is local to the loop body, so no folder, report list or request count carries over
    // from one row to the next.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig;
        row.arrange(rig);
        auto run = startInstall(*rig.installer);
        // This row alone waits on the manual clock. drainEvents() lets the install reach its wait
        // before time moves; 29,999 ms must then leave it pending and one more millisecond must
        // end it, which pins the limit to exactly 30 s.
        if (row.stage == CoachInstallStage::manifest) {
            drainEvents();
            advanceSettling(rig.clock, 29'999ms);
            EXPECT_FALSE(run->done) << "the install waits up to 30 s for the first fetch";
            advanceSettling(rig.clock, 1ms);
        }
        ASSERT_TRUE(waitUntil([&] { return run->done; }));
        if (row.stage) {
            const auto failure = run->failure();
            ASSERT_TRUE(failure);
            // The stages are compared by name so that a mismatch prints words instead of numbers.
            EXPECT_EQ(coachInstallStageName(failure->stage()), coachInstallStageName(*row.stage))
                << qPrintable(failure->message());
            EXPECT_TRUE(rig.lifecycle.contains("[Backend] Coach install failed: " + failure->toString()));
            // constLast() needs a list that is not empty, so this also relies on a failing install
            // having reported some progress before it gave up.
            EXPECT_NE(run->progress.constLast().second, "Ready!");
        } else {
            EXPECT_FALSE(run->error) << qPrintable(run->failure() ? run->failure()->message() : QString());
            EXPECT_EQ(run->progress.constLast(), qMakePair(1.0, QStringLiteral("Ready!")));
        }
        // Applies to the installed row as well: the archive is removed once it has been used, not
        // just when something went wrong.
        EXPECT_FALSE(QFileInfo::exists(rig.download()));
        row.verify(rig, *run);
    }
}

// The installed 1.6.5 is below the required 1.7.0, and the manifest offers 1.6.5 again.
// Downloading it could never meet the floor and would be repeated at each start, so the install
// fails without a request and prepareCoachForLaunch() keeps the coach that is there.
TEST(CoachBootstrapInstallTest, TheFloorGuardKeepsTheOldCoachAndSaysItIsOutOfDate)
{
    Rig rig;
    // The stamp equals the running application's version here, so the floor is what makes the
    // check ask for an upgrade, not an outdated stamp.
    rig.installOldCoach("1.6.5", kBootstrapApp);
    const QByteArray zip = coachBundleZip(QByteArray(4096, 'x'), "1.6.5");
    rig.host.publish("/coach/manifest.json", rig.host.entry(zip, "1.6.5"));
    rig.host.serveBundle(zip);
    ASSERT_TRUE(rig.host.fetchManifest());

    std::optional<CoachPrepareOutcome> outcome;
    bool finished = false;
    int keptCalls = 0;
    auto run = std::make_shared<InstallRun>();
    CoachPrepareSteps steps;
    // Both steps use the real services. The launch preparation learns the state from check and
    // gets the result of install through done.
    steps.check = [&] { return rig.check->checkCoachInstall(); };
    steps.install = [&](std::function<void(const std::exception_ptr &)> done) {
        rig.installer->downloadAndPrepareBackend(
            [run](double fraction, const QString &text) { run->progress.append({fraction, text}); },
            [run, done](const std::exception_ptr &error) {
                // The error is kept for the test and then passed on. Without the call to done the
                // preparation would not learn that the install had failed.
                run->error = error;
                done(error);
            });
    };
    steps.onKeptInstalledFailure = [&](const std::exception_ptr &, const QString &) { ++keptCalls; };
    prepareCoachForLaunch(steps, [&](std::optional<CoachPrepareOutcome> result, const std::exception_ptr &) {
        outcome = result;
        // A flag of its own, because result is optional: an empty outcome could not be told from a
        // callback that has not run yet.
        finished = true;
    });
    ASSERT_TRUE(waitUntil([&] { return finished; }));

    EXPECT_EQ(outcome, CoachPrepareOutcome::keptInstalledAfterFailure);
    EXPECT_EQ(keptCalls, 1);
    EXPECT_EQ(rig.host.bundleRequests(), 0);
    for (const auto &[fraction, text] : run->progress)
        EXPECT_NE(text, "Ready!") << "nothing was installed";
    ASSERT_EQ(rig.reports.size(), 1);
    EXPECT_EQ(rig.reports[0].level, CoachBootstrapInstaller::ReportLevel::warning);
    EXPECT_EQ(rig.reports[0].message, "Coach rollback below floor — skipping re-download");
    EXPECT_EQ(rig.reports[0].tags.value("coach_bootstrap"), "floor_conflict_rollback");
    EXPECT_EQ(rig.reports[0].extras.value("on_disk").toString(), "1.6.5");
    EXPECT_TRUE(rig.lifecycle.contains(
        "[KestrevanBackendService] Manifest version 1.6.5 == on-disk version; floor mismatch expected=1.7.0. Skipping "
        "re-download to avoid unbounded loop (rollback below floor)."));
    // The check still asks for an upgrade after the skip. Keeping the old coach must not hide that
    // it is out of date.
    EXPECT_TRUE(rig.check->coachNeedsUpgrade());
    EXPECT_EQ(rig.check->checkCoachInstall().state, CoachInstallState::needsUpgrade);
}

// Installed 1.8.0 under an older application's stamp: the entry is judged as the updater judges it.
TEST(CoachBootstrapInstallTest, AnOlderEntryGoesInOnlyWhenTheManifestAllowsADowngradeAndIsReported)
{
    struct Row {
        const char *name;
        QString version;
        bool allowDowngrade;
        // installed and reported are separate because 1.8.0 over 1.8.0 is an install but no
        // downgrade: it succeeds and sends no report.
        bool installed;
        bool reported;
    };
    // 1.7.5 lies above the 1.7.0 floor seen in the previous test, so what refuses it is the
    // comparison with the installed 1.8.0.
    const Row rows[] = {
        {"older without allow_downgrade is refused", "1.7.5", false, false, false},
        {"older with allow_downgrade goes in and is reported", "1.7.5", true, true, true},
        {"the same version is installed again, as before", "1.8.0", false, true, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig;
        // Unlike in the floor test, 1.8.0 meets the floor and it is the stamp that is old.
        // Installing the same version again is therefore useful, since it renews the stamp, and it
        // must not be skipped.
        rig.installOldCoach("1.8.0");
        const QByteArray zip = coachBundleZip(QByteArray(4096, 'x'), row.version.toLatin1());
        QJsonObject entry = rig.host.entry(zip, row.version);
        // The key is left out rather than set to false, so the refused row also fixes the meaning
        // of a manifest that says nothing about downgrades.
        if (row.allowDowngrade)
            entry["allow_downgrade"] = true;
        rig.host.publish("/coach/manifest.json", entry);
        rig.host.serveBundle(zip);
        ASSERT_TRUE(rig.host.fetchManifest());

        const auto run = rig.runToEnd();
        const QByteArray onDisk =
            rig.support.read("kestrevan_backend/kestrevan-coach-linux/Kestrevan Coach/_internal/VERSION");
        if (row.installed) {
            // The text after << is evaluated only when the check fails, that is when there is an
            // error, so failure() has something to point to.
            EXPECT_FALSE(run->error) << qPrintable(run->failure()->message());
            EXPECT_EQ(onDisk, row.version.toLatin1());
            EXPECT_EQ(rig.support.read("kestrevan_backend/app_version.txt"), kBootstrapApp);
            EXPECT_EQ(rig.host.bundleRequests(), 1);
        } else {
            const auto failure = run->failure();
            // EXPECT with an if, not ASSERT, so the checks of the disk, the requests and the kills
            // below still run when the refusal is missing.
            EXPECT_TRUE(failure) << "installed without a word";
            if (failure) {
                EXPECT_EQ(failure->stage(), CoachInstallStage::incompatible);
                EXPECT_EQ(failure->message(), "the manifest offers Coach 1.7.5, older than the installed 1.8.0, and "
                                              "does not allow a downgrade");
            }
            // A refusal comes before any side effect: bundle and stamp are as they were, nothing
            // was downloaded and no coach was stopped.
            EXPECT_EQ(onDisk, "1.8.0");
            EXPECT_EQ(rig.support.read("kestrevan_backend/app_version.txt"), "2.3.1+40");
            EXPECT_EQ(rig.host.bundleRequests(), 0);
            EXPECT_EQ(rig.kills, 0);
        }
        if (row.reported) {
            EXPECT_EQ(rig.reports.size(), 1);
            // Looping instead of indexing keeps a wrong number of reports from reading past the
            // list, since the EXPECT above does not stop the test.
            for (const Rig::Report &report : rig.reports) {
                EXPECT_EQ(report.level, CoachBootstrapInstaller::ReportLevel::info);
                EXPECT_EQ(report.message, "Coach downgrade applied (1.8.0 → 1.7.5)");
                // The whole map is compared, so an extra tag fails the test too.
                const QMap<QString, QString> tags{
                    {"coach_updater", "downgrade_applied"}, {"from_version", "1.8.0"}, {"to_version", "1.7.5"}};
                EXPECT_EQ(report.tags, tags);
            }
        } else {
            EXPECT_TRUE(rig.reports.isEmpty());
        }
    }
}

// The channel entry is judged first, and production is fetched only if the channel is not
// production already. When nothing fits, one failure has to join the reasons with a semicolon,
// each behind the name of its source.
TEST(CoachBootstrapEntryTest, SelectionRefusesWithEveryReasonItGathered)
{
    CoachPlatformEntry channel;
    channel.version = "2.1.0";
    channel.url = "https://cdn.example/c.zip";
    channel.minAppVersion = "9.0.0";
    // The copy drops the minimum so that the maximum is its one ground for refusal: the
    // application's 2.3.1+41 is above 1.0.0. With both limits set, the expected reason would no
    // longer be certain.
    CoachPlatformEntry tooNew = channel;
    tooNew.version = "2.0.0";
    tooNew.minAppVersion.reset();
    tooNew.maxAppVersion = "1.0.0";

    struct Row {
        const char *name;
        bool onProduction;
        std::optional<CoachPlatformEntry> production;
        bool fetchThrows;
        QString reasons;
        // The first row supplies a production entry as well, and zero fetches show that it is not
        // asked for.
        int fetches;
    };
    const Row rows[] = {
        {"already on production: the channel reason alone", true, tooNew, false,
         "channel: Coach 2.1.0 requires app >= 9.0.0 (have 2.3.1+41)", 0},
        {"production refused too", false, tooNew, false,
         "channel: Coach 2.1.0 requires app >= 9.0.0 (have 2.3.1+41); production: Coach 2.0.0 is pinned to app <= "
         "1.0.0 (have 2.3.1+41)",
         1},
        {"production fetch fails", false, std::nullopt, true,
         "channel: Coach 2.1.0 requires app >= 9.0.0 (have 2.3.1+41); production: manifest unavailable", 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        int fetches = 0;
        QStringList lines;
        std::exception_ptr error;
        // The fetch below answers before it returns, so the final callback has run by the time
        // this call ends and the results can be read without an event loop.
        selectBootstrapCoachEntry(
            kBootstrapApp, channel, row.onProduction,
            [&](ProductionEntryAnswer answer) {
                ++fetches;
                answer(row.production,
                       row.fetchThrows ? std::make_exception_ptr(std::runtime_error("offline")) : nullptr);
            },
            [&](const QString &line, const QString &) { lines.append(line); },
            [&](const auto &selection, const std::exception_ptr &e) {
                EXPECT_FALSE(selection);
                error = e;
            });
        EXPECT_EQ(fetches, row.fetches);
        const auto failure = classifyInstallError(error);
        EXPECT_EQ(failure.stage(), CoachInstallStage::incompatible);
        EXPECT_EQ(failure.message(), "no Coach in the manifest accepts app 2.3.1+41 (" + row.reasons + ")");
        if (row.fetchThrows) {
            // The cause goes to the log alone. The failure message says just that the manifest was
            // unavailable.
            EXPECT_TRUE(lines.contains("[Backend] production manifest fallback failed: offline"));
        }
    }
}

// A real download from a loopback server, as the first-run install asks for it, onto a device
// that is always full: the write fails with the system's own "no space left", and the user is
// told to free space, not to check the connection. The device is reached through its descriptor's
// /proc name, which the download's clean-up cannot delete.
TEST(CoachBootstrapEntryTest, ADiskThatFillsUpDuringTheDownloadIsDiskSpace)
{
    // On Linux this device opens for writing but refuses every write with ENOSPC. Where it or
    // /proc is missing, the test is skipped rather than failed.
    QFile full("/dev/full");
    if (!full.open(QIODevice::WriteOnly) || !QFileInfo::exists("/proc/self/fd"))
        GTEST_SKIP() << "no /dev/full or /proc here";
    // The path names the open descriptor, so full must stay open until the download has ended.
    const QString target = QStringLiteral("/proc/self/fd/%1").arg(full.handle());
    ManualClock clock;
    ScopedClockOverride useClock{clock};
    LoopbackHttpServer server{QHostAddress::LocalHost, clock};
    ASSERT_TRUE(server.listen());
    server.route("GET", kBundlePath, HttpResponse::text(200, coachBundleZip(QByteArray(4096, 'x'))));
    QObject context;
    std::optional<DownloadResult> result;
    downloadToFile(target, std::nullopt, {}, server.url(kBundlePath), false, &context,
                   [&](const DownloadResult &r) { result = r; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_FALSE(result->ok());

    // The error comes from the download itself and is not built by the test, so this covers the
    // whole way from a failed write to the text the user reads.
    const CoachInstallException failure = classifyInstallError(result->error);
    EXPECT_EQ(coachInstallStageName(failure.stage()).toStdString(), "diskSpace")
        << qPrintable(failure.message());
    EXPECT_EQ(coachFailureUserMessage(std::make_exception_ptr(failure)).toStdString(),
              "Not enough disk space to install the coach. Free up some space, then restart Kestrevan.");
}

TEST(CoachBootstrapEntryTest, DigestSmokeCheckAndClassification)
{
    CoachPlatformEntry entry;
    entry.url = "https://cdn.example/c.zip";
    const QString lower = QString(64, 'a');
    entry.sha256 = "  " + lower.toUpper() + "\n";
    EXPECT_EQ(requiredCoachBundleSha(entry), lower) << "upper case and white space are accepted";
    // Three digests that must be refused: an empty one, one of three characters, and one of the
    // right length, 63 + 1 = 64, whose last character is no hexadecimal digit. The last shows that
    // counting characters is not enough.
    for (const auto &[sha, message] : {
             std::pair<QString, QString>{"", "the Coach manifest has no sha256 for https://cdn.example/c.zip; refusing "
                                             "to install an unverified bundle"},
             {"abc", "the Coach manifest sha256 \"abc\" is malformed; refusing to install an unverified bundle"},
             {QString(63, 'a') + "g", "the Coach manifest sha256 \"" + QString(63, 'a') +
                                         "g\" is malformed; refusing to install an unverified bundle"},
         }) {
        // The entry is used again with its address unchanged, because the message for an empty
        // digest quotes it.
        entry.sha256 = sha;
        try {
            requiredCoachBundleSha(entry);
            ADD_FAILURE() << "accepted " << qPrintable(sha);
        } catch (const CoachInstallException &e) {
            EXPECT_EQ(e.stage(), CoachInstallStage::unverifiable);
            EXPECT_EQ(e.message(), message);
        }
    }

    TempDir dir;
    QString reason;
    EXPECT_FALSE(smokeCheckBinary(dir.filePath("absent"), [&](const QString &why) { reason = why; }));
    EXPECT_TRUE(reason.startsWith("binary does not exist at "));
    const QString small = dir.write("small", QByteArray(1023, 'x'));
    EXPECT_FALSE(smokeCheckBinary(small, [&](const QString &why) { reason = why; }));
    EXPECT_EQ(reason, "binary suspiciously small (1023 bytes)");
    const QString enough = dir.write("enough", QByteArray(1024, 'x'));
    // Owner and others may read, the group may not. The smoke check is expected to add the execute
    // right along the same pattern, so granting it to everyone would fail at ExeGroup below.
    QFile::setPermissions(enough, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    EXPECT_TRUE(smokeCheckBinary(enough, {}));
    EXPECT_TRUE(QFileInfo(enough).isExecutable());
    EXPECT_TRUE(QFile::permissions(enough) & QFileDevice::ExeOther);
    EXPECT_FALSE(QFile::permissions(enough) & QFileDevice::ExeGroup) << "no execute where reading is not allowed";

    struct Row {
        std::exception_ptr error;
        CoachInstallStage stage;
    };
    // A CoachInstallException keeps its own stage. For the other types the error code decides:
    // ENOSPC and EDQUOT mean disk space whichever exception carries them, while EACCES, EFBIG or
    // no code at all ends as download. EFBIG is a limit on the size of one file, which freeing
    // space would not lift.
    const Row rows[] = {
        {std::make_exception_ptr(CoachInstallException(CoachInstallStage::swap, "x")), CoachInstallStage::swap},
        {std::make_exception_ptr(FileSystemException("Cannot write file", "/x", ENOSPC)), CoachInstallStage::diskSpace},
        {std::make_exception_ptr(ZipFormatException("cannot write /x", ENOSPC)), CoachInstallStage::diskSpace},
        {std::make_exception_ptr(FileSystemException("Cannot write file", "/x", EDQUOT)), CoachInstallStage::diskSpace},
        {std::make_exception_ptr(DownloadWriteException("could not write", EDQUOT)), CoachInstallStage::diskSpace},
        {std::make_exception_ptr(DownloadWriteException("could not write", EFBIG)), CoachInstallStage::download},
        {std::make_exception_ptr(DownloadWriteException("could not write")), CoachInstallStage::download},
        {std::make_exception_ptr(FileSystemException("Cannot write file", "/x", EACCES)), CoachInstallStage::download},
        {std::make_exception_ptr(std::runtime_error("socket closed")), CoachInstallStage::download},
    };
    for (const Row &row : rows)
        EXPECT_EQ(classifyInstallError(row.error).stage(), row.stage) << qPrintable(errorText(row.error));
}

} // namespace
