/*
 * Races the updater and the first-run installer over one bundle folder and one CoachInstallLock,
 * then tests the lock by itself. RaceRig sets up both installers, a server that offers the bundle,
 * and a manual clock; a test starts the two in a chosen order and drives the event loop until they
 * have finished. It then compares what they report with the version on disk, the number of
 * downloads and the number of swaps.
 */
#include "../coach/updates/coach_updater_test_support.h"
#include "core/services/coach_install/coach_bootstrap_install.h"
#include "core/services/coach_install/coach_install_check_service.h"
#include "core/services/coach_install/coach_install_lock.h"
#include "core/services/storage_lock.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>

using namespace kestrevan;
using namespace std::chrono_literals;

namespace {

// Given to both the check and the installer. If they differed, the stamp that an install writes
// would make the following check ask for an upgrade.
constexpr char kApp[] = "2.3.1+41";

// A coach 1.8.0 whose application stamp was lost, a manifest offering 1.9.0, and both installers
// over the one bundle folder: the updater (the coach answers /ready while `coachReady`) and the
// first-run install reading the updater's manifest, sharing one lock as the composition root wires
// them.
struct RaceRig {
    RaceRig()
    {
        home.write("kestrevan_backend/kestrevan-coach-linux/Kestrevan Coach/Kestrevan Coach", QByteArray(2048, 'o'));
        home.write("kestrevan_backend/kestrevan-coach-linux/Kestrevan Coach/_internal/VERSION", "1.8.0");
        zip = test::coachBundleZip(QByteArray(4096, 'n'), "1.9.0");
        h.publish(h.entry(zip, "1.9.0"));
        h.serveBundle(zip);

        // The swap's fault hook serves as a counter. Returning nullopt injects no fault, so the
        // swap goes on. Both installers get these options, so the count adds up their renames into
        // the live folder.
        SwapOptions countSwaps;
        countSwaps.faultForTesting = [this](SwapOptions::Step step) -> std::optional<int> {
            if (step == SwapOptions::Step::renameStagingToCurrent)
                ++swaps;
            return std::nullopt;
        };
        // Reads coachReady at each request, so a test can bring the coach up midway. 200 stands
        // for ready, 0 for no answer.
        h.deps.controlGet = [this](const QString &, std::chrono::milliseconds, QObject *,
                                   std::function<void(int)> answer) { answer(coachReady ? 200 : 0); };
        h.deps.portInUse = [] { return false; };
        h.deps.killByName = [](const QString &) {};
        h.deps.stopCoach = [](CoachUpdaterService::Done done) { done(nullptr); };
        h.deps.startCoach = [](const QString &, CoachUpdaterService::Done done) { done(nullptr); };
        h.deps.swap = countSwaps;
        h.deps.installLock = &lock;
        updater = std::make_unique<CoachUpdaterService>(h.deps);

        CoachInstallCheckService::Dependencies checkDeps;
        checkDeps.applicationSupport = [this] { return home.path(); };
        checkDeps.appVersion = [] { return QString::fromLatin1(kApp); };
        checkDeps.print = [](const QString &) {};
        check = std::make_unique<CoachInstallCheckService>(checkDeps);

        CoachBootstrapInstaller::Dependencies deps;
        deps.manifest = CoachBootstrapInstaller::ManifestAccess::from(updater->manifestSource());
        deps.installCheck = check.get();
        deps.appVersion = [] { return QString::fromLatin1(kApp); };
        deps.print = [](const QString &) {};
        deps.network = &h.network;
        deps.extractReport = [](const QString &, const QMap<QString, QString> &, const QVariantMap &) {};
        deps.swap = countSwaps;
        deps.installLock = &lock;
        installer = std::make_unique<CoachBootstrapInstaller>(deps);
    }

    QString root() const { return home.filePath("kestrevan_backend"); }

    void initializeUpdater()
    {
        updater->initialize([](const std::exception_ptr &error) { EXPECT_FALSE(error); });
    }

    // Runs the event loop, moving the clock on only while no request is on its way.
    bool drive(const std::function<bool()> &done) { return h.drive(done, 1s); }

    // The state alone isn't enough, since an install may still be running. An updater that ends in
    // a different state never counts as settled.
    bool updaterSettled() const
    {
        const CoachUpdaterState state = updater->state();
        return !updater->isInstallRunning() &&
               (state == CoachUpdaterState::installCompleted || state == CoachUpdaterState::upToDate);
    }

    // The order of the members matters: home and clock come before what is built from them, and
    // the installer comes last so that it is destroyed before the check, the updater and the lock
    // it was given.
    test::TempDir home;
    test::ManualClock clock;
    test::ScopedClockOverride clockScope{clock};
    test::UpdaterHarness h{clock, home.filePath("kestrevan_backend")};
    CoachInstallLock lock{{[this] { return root(); }, &clock, [](const QString &) {}}};
    std::atomic<int> swaps{0};
    bool coachReady = true;
    QByteArray zip;
    std::unique_ptr<CoachUpdaterService> updater;
    std::unique_ptr<CoachInstallCheckService> check;
    std::unique_ptr<CoachBootstrapInstaller> installer;
};

TEST(CoachInstallLockTest, TheFirstRunInstallAndTheUpdaterStartedTogetherLeaveWhatTheyReport)
{
    using Start = std::function<std::shared_ptr<test::InstallRun>(RaceRig &)>;
    struct Mode {
        const char *name;
        Start start;
        int downloads; // of the 1.9.0 bundle
        int swaps;
        CoachUpdaterState updaterEnds; // installCompleted: the updater swapped 1.9.0 in
    };
    // The manifest a check of an earlier run left held.
    auto holdManifest = [](RaceRig &rig) {
        // With the manifest fetched ahead, the install can go straight to its bundle download. In
        // the fourth mode this also pins the older manifest, so that the install doesn't see what
        // is published later.
        bool fetched = false;
        rig.updater->manifestSource().fetchManifest(rig.updater.get(), [&](const auto &) { fetched = true; });
        EXPECT_TRUE(rig.drive([&] { return fetched; }));
    };
    const Mode modes[] = {
        {"in the same turn",
         [](RaceRig &rig) {
             // The updater is started first, yet it is expected to end as upToDate: the install
             // does the one swap and the updater finds 1.9.0 in place.
             rig.initializeUpdater();
             return test::startInstall(*rig.installer);
         },
         1, 1, CoachUpdaterState::upToDate},
        {"the install starts while the updater downloads",
         [](RaceRig &rig) {
             rig.initializeUpdater();
             // From here the updater is ahead, so the install must end without an error and add
             // neither a download nor a swap.
             EXPECT_TRUE(rig.drive([&] { return rig.updater->state() == CoachUpdaterState::downloading; }));
             return test::startInstall(*rig.installer);
         },
         1, 1, CoachUpdaterState::installCompleted},
        {"the updater starts while the install downloads",
         [holdManifest](RaceRig &rig) {
             holdManifest(rig);
             auto run = test::startInstall(*rig.installer);
             EXPECT_TRUE(rig.drive([&] { return rig.h.bundleRequests() == 1; }));
             rig.initializeUpdater();
             return run;
         },
         1, 1, CoachUpdaterState::upToDate},
        {"the install holds an older manifest: 1.8.0 goes in again, then the updater's 1.9.0",
         [holdManifest](RaceRig &rig) {
             // The two swaps come about like this: the install holds the manifest for 1.8.0 and
             // swaps that in, then the updater reads the republished one and swaps in 1.9.0. The
             // old bundle has its own URL, so the download count of 1 covers 1.9.0 alone.
             const QByteArray old = test::coachBundleZip(QByteArray(4096, 'p'), "1.8.0");
             QJsonObject entry = rig.h.entry(old, "1.8.0");
             entry["url"] = rig.h.server.url("/coach/old.zip").toString();
             rig.h.publish(entry);
             test::HttpResponse bundle;
             bundle.body = old;
             rig.h.server.route("GET", "/coach/old.zip", bundle);
             holdManifest(rig);
             // Must come after holdManifest, or the install would hold 1.9.0 as well and the
             // second swap would not be needed.
             rig.h.publish(rig.h.entry(rig.zip, "1.9.0"));
             auto run = test::startInstall(*rig.installer);
             EXPECT_TRUE(rig.drive([&] { return rig.h.server.requestCount("/coach/old.zip") == 1; }));
             rig.initializeUpdater();
             return run;
         },
         1, 2, CoachUpdaterState::installCompleted},
    };
    // Twenty rounds over four modes run each mode five times, since thread timing can differ
    // between runs; round 5, for example, takes modes[1]. The rig is new in each round, so the
    // counters start at zero.
    for (int round = 0; round < 20; ++round) {
        const Mode &mode = modes[round % std::size(modes)];
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << mode.name);
        RaceRig rig;
        const auto run = mode.start(rig);
        ASSERT_TRUE(rig.drive([&] { return run->done && rig.updaterSettled(); }))
            << coachUpdaterStateName(rig.updater->state()).toStdString() << "\n"
            << qPrintable(rig.h.console.join('\n'));

        EXPECT_FALSE(run->error) << qPrintable(run->failure()->message());
        EXPECT_EQ(run->progress.constLast(), qMakePair(1.0, QStringLiteral("Ready!")));
        EXPECT_EQ(rig.updater->state(), mode.updaterEnds);
        EXPECT_EQ(rig.h.bundleRequests(), mode.downloads);
        EXPECT_LE(rig.h.server.requestCount("/coach/old.zip"), 1);
        EXPECT_EQ(rig.swaps.load(), mode.swaps);
        const std::optional<QString> onDisk = readBundledCoachVersion(rig.h.live());
        EXPECT_EQ(onDisk, "1.9.0");
        EXPECT_EQ(rig.updater->installedVersion(), onDisk);
        EXPECT_EQ(rig.home.read("kestrevan_backend/app_version.txt"), kApp);
        EXPECT_EQ(rig.check->checkCoachInstall().state, CoachInstallState::ready);
        EXPECT_FALSE(rig.lock.isHeld());
    }
}

// The updater waits for a coach that is not up yet (it starts after the first-run install): the
// install waiting for the lock goes first instead of sitting out the 360 s readiness wait, and the
// updater, once the coach answers, finds its version in place and drops what it staged.
TEST(CoachInstallLockTest, AnInstallBehindTheUpdatersReadinessWaitGoesFirst)
{
    RaceRig rig;
    rig.coachReady = false;
    rig.initializeUpdater();
    // Puts the updater ahead: it downloads 1.9.0 and then finds the coach not answering. The
    // install makes the second download and the only swap.
    ASSERT_TRUE(rig.drive([&] { return rig.updater->state() == CoachUpdaterState::downloading; }));
    const auto run = test::startInstall(*rig.installer);
    const auto started = rig.clock.now();
    ASSERT_TRUE(rig.drive([&] { return run->done; }));
    // The clock moves on while work runs on other threads, so a loaded machine shows some seconds;
    // sitting out the readiness wait would show 360.
    EXPECT_LT(rig.clock.now() - started, 120s);
    EXPECT_FALSE(run->error) << qPrintable(run->failure()->message());
    EXPECT_EQ(readBundledCoachVersion(rig.h.live()), "1.9.0");
    EXPECT_EQ(rig.updater->state(), CoachUpdaterState::readyToInstall) << "still waiting for the coach";

    rig.coachReady = true;
    ASSERT_TRUE(rig.drive([&] { return rig.updaterSettled(); }));
    EXPECT_EQ(rig.updater->state(), CoachUpdaterState::upToDate);
    EXPECT_EQ(rig.updater->installedVersion(), "1.9.0");
    EXPECT_EQ(rig.swaps.load(), 1);
    EXPECT_EQ(rig.h.bundleRequests(), 2) << "the updater's download, then the first-run install's";
    EXPECT_FALSE(QFileInfo::exists(rig.h.staging()));
    EXPECT_FALSE(rig.lock.isHeld());
}

// Another process installing holds the lock file; the first-run install waits for it on the
// clock, without blocking the event loop, and then installs.
TEST(CoachInstallLockTest, AnInstallWaitsForTheLockFileAnotherProcessHolds)
{
    RaceRig rig;
    bool fetched = false;
    // With the manifest already here, the install has no fetch left to wait for, so a bundle
    // request count of 0 further down points to the lock file.
    rig.updater->manifestSource().fetchManifest(rig.updater.get(), [&](const auto &) { fetched = true; });
    ASSERT_TRUE(test::waitUntil([&] { return fetched; }));

    // flock treats every open of the file apart, as it would another process's.
    auto other = SingleInstanceLock::acquire(rig.root(), CoachInstallLock::kFileName);
    const auto run = test::startInstall(*rig.installer);
    // Five seconds pass on the manual clock, with 20 ms of real time after each. The predicate is
    // never true, so waitUntil uses its full time and an install that wrongly started would show
    // up.
    for (int i = 0; i < 5; ++i) {
        test::advanceSettling(rig.clock, 1s);
        test::waitUntil([] { return false; }, 20ms);
    }
    EXPECT_EQ(rig.h.bundleRequests(), 0);
    EXPECT_FALSE(run->done);
    EXPECT_EQ(run->progress.size(), 1) << "only the start was reported";

    other.reset();
    ASSERT_TRUE(rig.drive([&] { return run->done; }));
    EXPECT_FALSE(run->error) << qPrintable(run->failure()->message());
    EXPECT_EQ(rig.h.bundleRequests(), 1);
    EXPECT_EQ(readBundledCoachVersion(rig.h.live()), "1.9.0");
    // The lock file stays after the lock is released. With flock, removing it could leave two
    // processes each locking a different file of the same name.
    EXPECT_TRUE(QFileInfo(rig.root() + "/" + CoachInstallLock::kFileName).isFile());
}

// Waiters are served in the order they asked; one whose owner went away is passed over.
TEST(CoachInstallLockTest, WaitersGoInTurnAndAGoneOneIsSkipped)
{
    test::TempDir dir;
    test::ManualClock clock;
    CoachInstallLock lock({[&] { return dir.path(); }, &clock, [](const QString &) {}});
    QStringList order;
    std::shared_ptr<CoachInstallLock::Hold> first;
    QObject owner;
    auto gone = std::make_unique<QObject>();
    auto name = [](const char *who, const CoachInstallLock::Hold &hold) {
        return QString::fromLatin1(who) + (hold.waited() ? " after a wait" : " at once");
    };
    // Keeps its hold in first, so the two requests behind it have to queue. The name is built
    // before the move, while hold still points to something.
    lock.acquire(&owner, [&](auto hold) {
        order.append(name("first", *hold));
        first = std::move(hold);
    });
    lock.acquire(gone.get(), [&](auto) { order.append("gone"); });
    // The hold is a by-value parameter and ends with the lambda, which frees the lock again.
    lock.acquire(&owner, [&](auto hold) { order.append(name("third", *hold)); });
    test::drainEvents();
    EXPECT_EQ(order, QStringList{"first at once"});
    EXPECT_TRUE(lock.isHeld());

    // The owner goes before the lock is released, so the next waiter in line is already dead when
    // its turn comes.
    gone.reset();
    first.reset();
    test::drainEvents();
    EXPECT_EQ(order, (QStringList{"first at once", "third after a wait"}));
    EXPECT_FALSE(lock.isHeld()) << "the third dropped its hold at once";
}

} // namespace
