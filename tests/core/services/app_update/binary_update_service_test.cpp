/*
 * Drives the update service from manifest check through download to apply, with fakes for the
 * fetcher, downloader, applier, store and coach hooks, and a manual clock for its timers. make()
 * wires the fakes to fixture fields, so a test steers the service by changing a field and reads
 * back the recorded calls, steps and analytics events. The stored values outlive each service, so
 * calling start() again acts like restarting the application. Further tests cover how an offer
 * holds back code push checks and which reason blocks an apply.
 */
#include "core/services/app_update/binary_update_applier.h"
#include "core/services/app_update/binary_update_blocked_reason.h"
#include "core/services/app_update/binary_update_service.h"
#include "core/services/app_update/binary_update_store.h"
#include "core/services/app_update/linux_folder_applier.h"
#include "core/services/app_update/rollout_bucket.h"
#include "core/services/app_update/update_service.h"
#include "fake_code_push_client.h"
#include "in_memory_key_value_box.h"
#include "manual_clock.h"
#include "scoped_env.h"
#include "temp_dir.h"
#include "wait.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;
using app_update::DownloadFailure;
using app_update::DownloadResult;

namespace {

// Its 23 bytes give both the digest and the size in the manifest, so the file the fake download
// writes matches the offer.
const QByteArray kBinaryServiceRelease = "kestrevan release 1.5.0";

QString binaryServiceSha(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The downloaded release, as the downloader leaves it in the update folder.
QString binaryServiceWriteRelease(const QString &folder)
{
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/kestrevan-1.5.0.zip"));
    // A failed open or a short write gives an empty path.
    if (!file.open(QIODevice::WriteOnly) || file.write(kBinaryServiceRelease) != kBinaryServiceRelease.size())
        return {};
    return file.fileName();
}

// The defaults describe an offer the fixture's installed 1.4.0 accepts: newer, fully rolled out,
// with a Linux file. Tests therefore change only the field they are about.
struct BinaryServiceManifest {
    QString version = QStringLiteral("1.5.0");
    std::optional<QString> minimum;
    int rollout = 100;
    QString sha = binaryServiceSha(kBinaryServiceRelease);
    bool hasLinux = true;
};

BinaryServiceManifest binaryServiceRow(const char *version, int rollout, std::optional<QString> minimum = std::nullopt,
                                       bool hasLinux = true)
{
    BinaryServiceManifest row;
    row.version = QString::fromLatin1(version);
    row.rollout = rollout;
    row.minimum = std::move(minimum);
    row.hasLinux = hasLinux;
    return row;
}

AppReleaseManifest binaryServiceManifest(const BinaryServiceManifest &m)
{
    AppReleaseManifest manifest;
    // The version is dereferenced unchecked, so a row must hold one that parses. A minimum that
    // does not parse simply leaves the manifest without one.
    manifest.version = *AppVersion::tryParse(m.version);
    if (m.minimum)
        manifest.minSupportedVersion = AppVersion::tryParse(*m.minimum);
    manifest.rolloutPercent = m.rollout;
    if (m.hasLinux)
        manifest.platforms.insert(QStringLiteral("linux"),
                                  {QUrl(QStringLiteral("https://static.example/app/kestrevan-1.5.0.zip")), m.sha,
                                   kBinaryServiceRelease.size()});
    return manifest;
}

// An applier that records its calls and answers as told.
class BinaryServiceFakeApplier final : public BinaryUpdateApplier {
public:
    void prepare(const QString &file, const AppVersion &, QObject *context, PrepareDone done) override
    {
        prepared.append(file);
        // Answers on a later turn of the event loop, and not at all once `context` is destroyed.
        // `prepareOutcome` is read at that moment, not when prepare() is called.
        QTimer::singleShot(0, context, [this, done] { done(prepareOutcome); });
    }
    ApplyOutcome launch() override
    {
        ++launches;
        return launchOutcome;
    }
    std::optional<QString> unsupportedReason() const override { return reason; }
    std::optional<QString> downloadDirectory() const override { return folder; }
    std::optional<QString> installedBundle() const override { return std::nullopt; }

    std::optional<QString> reason;
    std::optional<QString> folder;
    ApplyOutcome prepareOutcome = ApplyOutcome::success();
    ApplyOutcome launchOutcome = ApplyOutcome::success();
    QStringList prepared;
    int launches = 0;
};

class BinaryUpdateServiceTest : public testing::Test {
protected:
    BinaryUpdateServiceTest() { applier.folder = dir.filePath(QStringLiteral("update")); }

    // Builds a new service over the same store, applier and clock. Calling it again replaces the
    // old service but keeps what that one stored, such as the install id.
    void make()
    {
        BinaryUpdateService::Dependencies deps;
        deps.fetchManifest = [this](const QUrl &uri, QObject *context, AppManifestFetcher::Done done) {
            // Recorded before the throw and the hang, so `fetchedUris` counts attempts rather than
            // answers.
            fetchedUris.append(uri);
            if (fetchThrows)
                throw std::runtime_error("fetcher broke");
            if (fetchHangs)
                return;
            // With nothing queued, the fetch succeeds with `manifest` as it is at that moment, so
            // a test may edit the manifest between checks. Queued results are used up first, one
            // per fetch.
            const AppManifestFetchResult result =
                fetchResults.empty() ? AppManifestFetchResult::success(binaryServiceManifest(manifest),
                                                                       ManifestSignatureVerdict::verified)
                                     : fetchResults.front();
            if (!fetchResults.empty())
                fetchResults.pop_front();
            QTimer::singleShot(0, context, [done, result] { done(result); });
        };
        deps.download = [this](const AppPlatformArtifact &, const QString &folder,
                               app_update::BinaryDownloader::Progress progress, std::function<void()> verifying,
                               const AppVersion &, QObject *context, app_update::BinaryDownloader::Done done) {
            ++downloads;
            downloadFolders.append(folder);
            // Copies the callbacks so that it can run later. It follows the downloader's order:
            // progress (11 of 23 bytes), verifying, then one final answer, taken from
            // `downloadFailures` while that queue has entries.
            auto answer = [this, folder, progress, verifying, done] {
                progress(kBinaryServiceRelease.size() / 2, kBinaryServiceRelease.size());
                verifying();
                if (!downloadFailures.empty()) {
                    const auto failure = downloadFailures.front();
                    downloadFailures.pop_front();
                    return done(DownloadResult::failed(failure, QStringLiteral("boom")));
                }
                done(DownloadResult::ofFile(binaryServiceWriteRelease(folder)));
            };
            // A held download is not tied to `context`; the test calls it itself and must do so
            // while the service exists.
            if (holdDownload)
                heldDownload = answer;
            else
                QTimer::singleShot(0, context, answer);
        };
        deps.applier = useApplier;
        deps.store = &store;
        deps.installedVersion = [this] { return installed; };
        deps.readTrack = [this] { return track; };
        // Counts each probe even when it never answers, which lets tests tell a retry from a hang.
        deps.blockedReason = [this](BinaryUpdateService::BlockedReasonDone done) {
            ++probes;
            if (!probeHangs)
                done(blocked);
        };
        // This and the next hooks append to `steps` and report success with a null exception_ptr,
        // so `steps` shows the order of the shutdown sequence.
        deps.stopCoach = [this](auto done) {
            steps.append(QStringLiteral("stop"));
            done(nullptr);
        };
        deps.startCoach = [this](auto done) {
            steps.append(QStringLiteral("start"));
            done(nullptr);
        };
        deps.unregisterHotkeys = [this](auto done) {
            steps.append(QStringLiteral("hotkeys"));
            done(nullptr);
        };
        deps.flushLog = [this](std::function<void()> then) {
            steps.append(QStringLiteral("flush log"));
            then();
        };
        deps.exit = [this] { steps.append(QStringLiteral("exit")); };
        deps.analytics = [this](const QString &event, const QVariantMap &properties) {
            events.append({event, properties});
        };
        deps.clock = &clock;
        service = std::make_unique<BinaryUpdateService>(std::move(deps));
    }

    // Returns once initialisation has reported back, which happens before the first check; the
    // tests then call check() or move the clock.
    void start()
    {
        make();
        bool done = false;
        service->initialize([&](const std::exception_ptr &) { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }

    // The callback comes after the whole check, including a download it leads to, so tests can
    // read `ready` or `failed` straight afterwards. With `holdDownload` set, use checkNow()
    // directly, or this wait would time out.
    void check()
    {
        bool done = false;
        service->checkNow([&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }

    QStringList eventNames() const
    {
        QStringList names;
        for (const auto &event : events)
            names.append(event.first);
        return names;
    }

    // `service` is declared last and so destroyed first, while the clock, store and applier it
    // points to still exist.
    ManualClock clock;
    TempDir dir;
    InMemoryKeyValueBox box;
    LocalBinaryUpdateStore store{[this]() -> KeyValueBox & { return box; }};
    BinaryServiceFakeApplier applier;
    BinaryUpdateApplier *useApplier = &applier;
    // The part after "+" is a build number that does not take part in the reports: events give the
    // version as "1.4.0".
    QString installed = QStringLiteral("1.4.0+12");
    QString track = QStringLiteral("stable");
    BinaryServiceManifest manifest;
    std::deque<AppManifestFetchResult> fetchResults;
    bool fetchThrows = false;
    bool fetchHangs = false;
    std::deque<DownloadFailure> downloadFailures;
    bool holdDownload = false;
    std::function<void()> heldDownload;
    std::optional<QString> blocked;
    bool probeHangs = false;
    int probes = 0;
    int downloads = 0;
    QList<QUrl> fetchedUris;
    QStringList downloadFolders;
    QStringList steps;
    QList<std::pair<QString, QVariantMap>> events;
    std::unique_ptr<BinaryUpdateService> service;
};

} // namespace

TEST_F(BinaryUpdateServiceTest, OffersOnlyNewerReleasesThatAreForcedOrRolledOut)
{
    struct Row {
        const char *name;
        BinaryServiceManifest manifest;
        BinaryUpdateState state;
        bool forced;
    };
    // Installed is 1.4.0. A minimum of 1.5.0 lies above it and forces the offer even at rollout 0;
    // a minimum of 1.4.0 is already met, so rollout 0 withholds the release. With rollouts of only
    // 0 and 100, the install id's bucket does not affect the rows.
    const Row rows[] = {
        {"rollout 0, no minimum", binaryServiceRow("1.5.0", 0), BinaryUpdateState::idle, false},
        {"rollout 0, minimum 1.5.0", binaryServiceRow("1.5.0", 0, "1.5.0"), BinaryUpdateState::ready, true},
        {"rollout 0, minimum 1.4.0", binaryServiceRow("1.5.0", 0, "1.4.0"), BinaryUpdateState::idle, false},
        {"rollout 100", binaryServiceRow("1.5.0", 100), BinaryUpdateState::ready, false},
        {"the installed version", binaryServiceRow("1.4.0", 100), BinaryUpdateState::idle, false},
        {"an older version", binaryServiceRow("1.3.9", 100), BinaryUpdateState::idle, false},
        {"no linux file", binaryServiceRow("1.5.0", 100, std::nullopt, false), BinaryUpdateState::idle, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        events.clear();
        manifest = row.manifest;
        start();
        check();
        EXPECT_EQ(service->state(), row.state);
        EXPECT_EQ(service->isForced(), row.forced);
        const bool offered = row.state != BinaryUpdateState::idle;
        EXPECT_EQ(service->offeredArtifact().has_value(), offered);
        EXPECT_EQ(eventNames().contains(QStringLiteral("app_binary_update_available")), offered);
    }
}

TEST_F(BinaryUpdateServiceTest, RolloutThirtyOffersBucketsBelowThirtyOnly)
{
    manifest.rollout = 30;
    int offered = 0;
    for (int i = 0; i < 40; ++i) {
        const QString id = QStringLiteral("install-%1").arg(i);
        SCOPED_TRACE(id.toStdString());
        // The id must be stored before start(), so that the new service picks it up instead of
        // making its own.
        box.put(QString::fromLatin1(LocalBinaryUpdateStore::kInstallId), id);
        start();
        check();
        EXPECT_EQ(service->installId(), id);
        const bool expected = rolloutBucket(id) < 30;
        EXPECT_EQ(service->state() != BinaryUpdateState::idle, expected);
        offered += expected;
    }
    // Guards the loop itself: if all 40 ids fell on one side of bucket 30, the comparison above
    // would never have tested the other.
    EXPECT_GT(offered, 0);
    EXPECT_LT(offered, 40);
}

TEST_F(BinaryUpdateServiceTest, MakesAndKeepsAnInstallId)
{
    start();
    const QString id = service->installId();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(box.get(QString::fromLatin1(LocalBinaryUpdateStore::kInstallId)), QJsonValue(id));
    // The second service finds the stored id. A new one on each start would move the installation
    // to another rollout bucket.
    start();
    EXPECT_EQ(service->installId(), id);
}

TEST_F(BinaryUpdateServiceTest, DownloadsVerifiesAndReportsWithTheCommonProperties)
{
    // The track is trimmed and lower-cased before use, as both the manifest path and the "channel"
    // property show.
    track = QStringLiteral(" Staging ");
    start();
    check();
    ASSERT_EQ(service->state(), BinaryUpdateState::ready);
    EXPECT_EQ(fetchedUris.value(0).path(), QStringLiteral("/app/staging/manifest.json"));
    EXPECT_EQ(downloadFolders, QStringList{*applier.folder});
    EXPECT_EQ(service->bytesReceived(), kBinaryServiceRelease.size());
    EXPECT_EQ(service->bytesTotal(), kBinaryServiceRelease.size());
    // 23 of 23 bytes received gives exactly 1.0.
    EXPECT_DOUBLE_EQ(service->progress(), 1.0);
    ASSERT_EQ(eventNames(), (QStringList{"app_binary_update_available", "app_binary_update_downloaded"}));
    const QVariantMap common{{"from", "1.4.0"}, {"to", "1.5.0"}, {"channel", "staging"}, {"platform", "linux"}};
    QVariantMap available = common;
    available.insert("forced", false);
    EXPECT_EQ(events[0].second, available);
    QVariantMap downloaded = common;
    downloaded.insert("bytes", qint64(kBinaryServiceRelease.size()));
    EXPECT_EQ(events[1].second, downloaded);
    EXPECT_TRUE(box.get(QString::fromLatin1(LocalBinaryUpdateStore::kLastCheckAt)).has_value());
}

TEST_F(BinaryUpdateServiceTest, ASecondCheckKeepsAReadyOfferOrDropsIt)
{
    start();
    check();
    ASSERT_EQ(service->state(), BinaryUpdateState::ready);
    const int eventsBefore = events.size();

    check(); // same version and sha256
    EXPECT_EQ(service->state(), BinaryUpdateState::ready);
    EXPECT_EQ(downloads, 1);
    EXPECT_EQ(events.size(), eventsBefore);

    // Only the digest changes, which is enough to make the ready file obsolete and download again,
    // though the event for 1.5.0 is not repeated.
    manifest.sha = QString(64, QLatin1Char('a'));
    check(); // a new build of the same version
    EXPECT_EQ(downloads, 2);
    EXPECT_EQ(eventNames().count(QStringLiteral("app_binary_update_available")), 1); // announced once a run

    // The manifest now names the installed version, so the offer is withdrawn along with its
    // manifest and the path of the downloaded file.
    manifest.version = QStringLiteral("1.4.0");
    check();
    EXPECT_EQ(service->state(), BinaryUpdateState::idle);
    EXPECT_FALSE(service->offeredManifest());
    EXPECT_FALSE(service->downloadedFile());
}

TEST_F(BinaryUpdateServiceTest, ADigestMismatchIsRetriedOnce)
{
    struct Row {
        std::deque<DownloadFailure> failures;
        BinaryUpdateState state;
        std::optional<BinaryUpdateStage> stage;
        int downloads;
    };
    // One size or digest mismatch is used up by the first attempt and the retry succeeds, hence
    // two downloads. Two mismatches exhaust the retry and fail in the verify stage. I/O and
    // network failures get no immediate second attempt and count as download failures.
    const Row rows[] = {
        {{DownloadFailure::shaMismatch}, BinaryUpdateState::ready, std::nullopt, 2},
        {{DownloadFailure::sizeMismatch}, BinaryUpdateState::ready, std::nullopt, 2},
        {{DownloadFailure::shaMismatch, DownloadFailure::shaMismatch}, BinaryUpdateState::failed,
         BinaryUpdateStage::verify, 2},
        {{DownloadFailure::io}, BinaryUpdateState::failed, BinaryUpdateStage::download, 1},
        {{DownloadFailure::network}, BinaryUpdateState::failed, BinaryUpdateStage::download, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(app_update::downloadFailureName(row.failures.back()).toStdString());
        downloads = 0;
        events.clear();
        downloadFailures = row.failures;
        start();
        check();
        EXPECT_EQ(service->state(), row.state);
        EXPECT_EQ(service->failedStage(), row.stage);
        EXPECT_EQ(downloads, row.downloads);
        if (row.stage) {
            const QString name = app_update::downloadFailureName(row.failures.back());
            EXPECT_EQ(service->errorText(), QStringLiteral("download ") + name + QStringLiteral(": boom"));
            EXPECT_EQ(events.back().first, QStringLiteral("app_binary_update_failed"));
            EXPECT_EQ(events.back().second.value("stage"), binaryUpdateStageName(*row.stage));
        }
    }
}

TEST_F(BinaryUpdateServiceTest, ANetworkFailureChecksAgainAfterFifteenMinutes)
{
    downloadFailures = {DownloadFailure::network};
    start();
    service->notifyBackendReady(); // the first check, so its own timer is out of the way
    ASSERT_TRUE(waitUntil([&] { return service->state() == BinaryUpdateState::failed; }));
    // 899,999 ms is one millisecond short of fifteen minutes. The single queued failure was used
    // up by the first download, so the repeated check ends in `ready`.
    advanceSettling(clock, 899'999ms);
    EXPECT_EQ(fetchedUris.size(), 1);
    advanceSettling(clock, 1ms);
    ASSERT_TRUE(waitUntil([&] { return service->state() == BinaryUpdateState::ready; }));
    EXPECT_EQ(fetchedUris.size(), 2);
}

TEST_F(BinaryUpdateServiceTest, TheFirstCheckRunsAfterThreeMinutesOrWhenTheCoachIsReady)
{
    start();
    advanceSettling(clock, 179'999ms);
    EXPECT_TRUE(fetchedUris.isEmpty());
    advanceSettling(clock, 1ms);
    EXPECT_EQ(fetchedUris.size(), 1);
    service->notifyBackendReady(); // already triggered
    drainEvents();
    EXPECT_EQ(fetchedUris.size(), 1);
    // The six-hour period counts from initialisation, not from the first check: 180,000 ms have
    // already passed, so 21,420,000 ms more bring the second fetch. A timer started by the first
    // check would still have three minutes to go.
    advanceSettling(clock, 21'600'000ms - 180'000ms);
    EXPECT_EQ(fetchedUris.size(), 2);
    advanceSettling(clock, 21'600'000ms);
    EXPECT_EQ(fetchedUris.size(), 3);

    make();
    fetchedUris.clear();
    service->notifyBackendReady(); // before initialisation: remembered
    service->initialize({});
    drainEvents();
    EXPECT_EQ(fetchedUris.size(), 1);
    // The early notification took the place of the three-minute check, so reaching 180 s must not
    // fetch a second time.
    advanceSettling(clock, 180s);
    EXPECT_EQ(fetchedUris.size(), 1);

    // Disposing also ends the six-hourly checks: a full period passes without a fetch.
    service->dispose();
    advanceSettling(clock, 21'600s);
    EXPECT_EQ(fetchedUris.size(), 1);
}

TEST_F(BinaryUpdateServiceTest, ChecksAreSingleFlightAndNeverRunWithoutAVersion)
{
    // The fetch never answers, so the second call finds the first still under way and joins it
    // instead of fetching again.
    fetchHangs = true;
    start();
    int done = 0;
    service->checkNow([&] { ++done; });
    service->checkNow([&] { ++done; });
    EXPECT_EQ(fetchedUris.size(), 1);
    EXPECT_EQ(service->state(), BinaryUpdateState::checking);

    // "unknown" does not parse as a version, so there is nothing to compare a release with. The
    // fetcher still hangs, so check() can only return because no fetch was made; the time of the
    // check is recorded all the same.
    installed = QStringLiteral("unknown");
    start();
    check();
    EXPECT_TRUE(fetchedUris.size() == 1);
    EXPECT_TRUE(service->lastCheck().has_value());
    EXPECT_EQ(service->installedVersion(), QStringLiteral("unknown"));
}

TEST_F(BinaryUpdateServiceTest, FetchErrorsKeepAnOfferOrFailWithTheirStage)
{
    using Error = AppManifestFetchError;
    struct Row {
        Error error;
        BinaryUpdateState fromIdle;
        std::optional<QString> text;
    };
    // Network and HTTP errors are treated as passing: no error text, and an existing offer stays.
    // A malformed manifest or a rejected signature fails the check and also overrides an offer
    // that was ready.
    const Row rows[] = {
        {Error::network, BinaryUpdateState::idle, std::nullopt},
        {Error::http, BinaryUpdateState::idle, std::nullopt},
        {Error::parse, BinaryUpdateState::failed, QStringLiteral("update manifest is malformed (bad)")},
        {Error::signature, BinaryUpdateState::failed, QStringLiteral("update manifest signature rejected (bad)")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(appManifestFetchErrorName(row.error).toStdString());
        start();
        fetchResults = {AppManifestFetchResult::failure(row.error, QStringLiteral("bad"))};
        check();
        EXPECT_EQ(service->state(), row.fromIdle);
        EXPECT_EQ(service->errorText(), row.text);

        // The queued failure is used up, so this fetch gets the default manifest and the same
        // error can next be tried against a ready offer.
        check(); // ready now
        ASSERT_EQ(service->state(), BinaryUpdateState::ready);
        fetchResults = {AppManifestFetchResult::failure(row.error, QStringLiteral("bad"))};
        check();
        EXPECT_EQ(service->state(), row.text ? BinaryUpdateState::failed : BinaryUpdateState::ready);
    }
}

TEST_F(BinaryUpdateServiceTest, AFetcherThatThrowsFailsTheCheckInsteadOfHangingIt)
{
    fetchThrows = true;
    start();
    check();
    EXPECT_EQ(service->state(), BinaryUpdateState::failed);
    EXPECT_EQ(service->failedStage(), BinaryUpdateStage::manifest);
    // The fetcher throws before it returns, so its callback never comes. The service has to catch
    // the exception, take its text as the error and finish the check, or later ones would wait
    // behind it.
    EXPECT_EQ(service->errorText(), QStringLiteral("fetcher broke"));
    fetchThrows = false;
    check(); // not stuck behind the broken one
    EXPECT_EQ(service->state(), BinaryUpdateState::ready);
}

TEST_F(BinaryUpdateServiceTest, AnApplyRequestedWhileDownloadingInstallsOnceVerified)
{
    holdDownload = true;
    start();
    // No wait for completion here, as the check cannot finish until the test releases the
    // download.
    service->checkNow();
    ASSERT_TRUE(waitUntil([&] { return bool(heldDownload); }));
    ASSERT_EQ(service->state(), BinaryUpdateState::downloading);
    // The request is remembered while the file is incomplete; the service carries it out by itself
    // after verification.
    service->requestApply();
    EXPECT_TRUE(service->isApplyRequested());
    heldDownload();
    ASSERT_TRUE(waitUntil([&] { return steps.contains(QStringLiteral("exit")); }));
    // The applier's launch falls between "stop" and "hotkeys": when it fails, the steps end with a
    // restart of the coach instead. Exit comes last, after the log has been flushed.
    EXPECT_EQ(steps, (QStringList{"stop", "hotkeys", "flush log", "exit"}));
    EXPECT_EQ(service->state(), BinaryUpdateState::applying);
    EXPECT_EQ(applier.launches, 1);
    ASSERT_EQ(applier.prepared.size(), 1);
    const auto pending = box.get(QString::fromLatin1(LocalBinaryUpdateStore::kPendingApply));
    ASSERT_TRUE(pending && pending->isString());
    // The record is compared as text, so its key order counts. A QJsonObject would sort the keys
    // and put "at" first. The closing "Z" marks the time as UTC.
    EXPECT_TRUE(pending->toString().startsWith(R"({"from":"1.4.0","to":"1.5.0","at":")"))
        << pending->toString().toStdString();
    EXPECT_TRUE(pending->toString().endsWith(R"(Z"})"));
}

TEST_F(BinaryUpdateServiceTest, ABlockedApplyRetriesEveryThirtySecondsUntilCancelled)
{
    blocked = QStringLiteral("Dota 2 is running");
    start();
    check();
    service->requestApply();
    ASSERT_TRUE(waitUntil([&] { return service->blockedReason().has_value(); }));
    EXPECT_EQ(service->blockedReason(), QStringLiteral("Dota 2 is running"));
    EXPECT_EQ(probes, 1);
    advanceSettling(clock, 30s);
    EXPECT_EQ(probes, 2);
    // Cancelling clears the reason and stops the retries: 90 s cover three intervals, yet the
    // probe count stays at 2.
    service->cancelPendingApply();
    EXPECT_FALSE(service->blockedReason());
    advanceSettling(clock, 90s);
    EXPECT_EQ(probes, 2);
    EXPECT_EQ(applier.launches, 0);

    service->requestApply();
    // Lets the new request run into the block before the reason is removed, so the exit below
    // comes from the 30 s retry and not from the first probe.
    drainEvents();
    blocked.reset();
    advanceSettling(clock, 30s);
    ASSERT_TRUE(waitUntil([&] { return steps.contains(QStringLiteral("exit")); }));
}

TEST_F(BinaryUpdateServiceTest, AProbeThatNeverAnswersCountsAsBlocked)
{
    probeHangs = true;
    start();
    check();
    service->requestApply();
    // The probe is given 15 seconds. At 14,999 ms there is no reason yet; at 15,000 ms silence
    // counts as blocked and a general text stands in for the missing answer.
    advanceSettling(clock, 14'999ms);
    EXPECT_FALSE(service->blockedReason());
    advanceSettling(clock, 1ms);
    EXPECT_EQ(service->blockedReason(), QStringLiteral("waiting for a safe moment"));
}

TEST_F(BinaryUpdateServiceTest, ApplyFailuresLeaveTheRunningApplication)
{
    start();
    check();
    applier.launchOutcome = ApplyOutcome::failure(QStringLiteral("could not start the update helper: nope"));
    service->requestApply();
    ASSERT_TRUE(waitUntil([&] { return service->state() == BinaryUpdateState::failed; }));
    // The coach was stopped before the failed launch and is started again, and hotkeys are left
    // registered. The pending record is removed too, or the next start would report an install
    // that never began.
    EXPECT_EQ(steps, (QStringList{"stop", "start"}));
    EXPECT_FALSE(box.contains(QString::fromLatin1(LocalBinaryUpdateStore::kPendingApply)));
    EXPECT_FALSE(service->isApplyRequested());
    EXPECT_EQ(service->failedStage(), BinaryUpdateStage::apply);
    EXPECT_EQ(service->errorText(), QStringLiteral("could not start the update helper: nope"));
    ASSERT_EQ(events.back().first, QStringLiteral("app_binary_update_failed"));
    EXPECT_EQ(events.back().second.value("stage"), QStringLiteral("apply"));
    EXPECT_EQ(events.back().second.value("reason"), QStringLiteral("launch_failed"));

    // A release file changed after its download is deleted, never staged.
    steps.clear();
    check();
    ASSERT_EQ(service->state(), BinaryUpdateState::ready);
    const QString file = *service->downloadedFile();
    {
        QFile tampered(file);
        // One appended byte makes the file 24 bytes instead of 23. The service checks the file
        // again when applying, before prepare() is called, so neither the applier nor the coach is
        // touched.
        ASSERT_TRUE(tampered.open(QIODevice::Append));
        tampered.write("x");
    }
    const int prepares = applier.prepared.size();
    service->requestApply();
    ASSERT_TRUE(waitUntil([&] { return service->state() == BinaryUpdateState::failed; }));
    EXPECT_EQ(service->failedStage(), BinaryUpdateStage::verify);
    EXPECT_EQ(service->errorText(), QStringLiteral("the downloaded update changed on disk"));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(applier.prepared.size(), prepares);
    EXPECT_TRUE(steps.isEmpty());

    check();
    // An empty failure text is replaced by "prepare failed". `steps` stays empty because
    // preparation comes before the coach is stopped.
    applier.prepareOutcome = ApplyOutcome::failure({});
    service->requestApply();
    ASSERT_TRUE(waitUntil([&] { return service->state() == BinaryUpdateState::failed; }));
    EXPECT_EQ(service->errorText(), QStringLiteral("prepare failed"));
    EXPECT_TRUE(steps.isEmpty());
}

TEST_F(BinaryUpdateServiceTest, TheNextStartReportsThePreviousApplyAtItsFirstCheck)
{
    struct Row {
        const char *name;
        QString installed;
        QString record;
        std::optional<std::pair<QString, QVariantMap>> event;
    };
    const QString record = QStringLiteral(R"({"from":"1.4.0","to":"1.5.0","at":"2026-12-01T10:00:00.000Z"})");
    // The installed version is compared with the record's target: equal means applied, still the
    // old one means the install stage failed. The third row is not JSON and the fourth names
    // "1.5", which is not a full version, so both are dropped without an event.
    const Row rows[] = {
        {"swapped", "1.5.0", record,
         std::pair{QStringLiteral("app_binary_update_applied"), QVariantMap{{"from", "1.4.0"}, {"to", "1.5.0"}}}},
        {"still old", "1.4.0", record,
         std::pair{QStringLiteral("app_binary_update_failed"),
                   QVariantMap{{"from", "1.4.0"}, {"to", "1.5.0"}, {"stage", "install"}}}},
        {"malformed", "1.5.0", "{not json", std::nullopt},
        {"bad target", "1.5.0", R"({"from":"1.4.0","to":"1.5"})", std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        events.clear();
        installed = row.installed;
        // Offering the version already installed keeps "available" and "downloaded" events out of
        // the list, leaving only the report on the previous apply.
        manifest.version = row.installed; // nothing on offer
        box.put(QString::fromLatin1(LocalBinaryUpdateStore::kPendingApply), row.record);
        start();
        // The record is removed during initialisation, before the event goes out, so a further
        // start cannot report it again.
        EXPECT_FALSE(box.contains(QString::fromLatin1(LocalBinaryUpdateStore::kPendingApply)));
        EXPECT_TRUE(events.isEmpty()); // held until the first check
        check();
        if (row.event) {
            ASSERT_EQ(events.size(), 1);
            EXPECT_EQ(events[0], *row.event);
        } else {
            EXPECT_TRUE(events.isEmpty());
        }
        check();
        EXPECT_EQ(events.size(), row.event ? 1 : 0);
    }
}

TEST_F(BinaryUpdateServiceTest, OutsideAnInstalledFolderTheOfferStaysAvailableAndNothingDownloads)
{
    // A build tree: an executable with no "VERSION" beside it.
    LinuxFolderApplier::Inputs inputs;
    // The Linux applier finds no installed folder around this executable and gives a reason for
    // not supporting updates. The service still shows the release but stops short of downloading a
    // file it could not install.
    inputs.executable = dir.write(QStringLiteral("build/Kestrevan"), "#!/bin/sh\n");
    inputs.runningVersion = installed;
    inputs.cacheRoot = dir.filePath(QStringLiteral("cache"));
    LinuxFolderApplier folder(inputs);
    useApplier = &folder;
    start();
    check();
    EXPECT_EQ(service->state(), BinaryUpdateState::available);
    EXPECT_EQ(service->unsupportedReason(), QStringLiteral("not running from an installed Kestrevan folder"));
    EXPECT_EQ(downloads, 0);
}

TEST_F(BinaryUpdateServiceTest, CodePushChecksAreSkippedWhileAReleaseIsOnOffer)
{
    ScopedClockOverride override(clock);
    auto client = std::make_shared<FakeCodePushClient>();
    QStringList lines;
    UpdateService::Dependencies deps;
    deps.client = client;
    deps.appVersion = [] { return QStringLiteral("1.4.0+17"); };
    deps.log = [&](const QString &line) { lines << line; };
    deps.clock = &clock;
    UpdateService codePush(deps);
    make();
    bool done = false;
    // Connects the two services, so that code push can ask whether a binary release is on offer
    // before each of its checks.
    initializeBinaryUpdates(*service, codePush, [&](const std::exception_ptr &) { done = true; });
    codePush.initialize({});
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(service->holdsOffer());
    // 30 s bring the first code push check but lie well before the three minutes of the binary
    // service, so nothing is on offer yet and the check goes through.
    advanceSettling(clock, 30s);
    EXPECT_EQ(client->checkedTracks.size(), 1);
    check();
    EXPECT_TRUE(service->holdsOffer());
    // An hour later the client has still been asked only once. The log line shows that a check did
    // come due and was skipped, not that its timer had stopped.
    advanceSettling(clock, 3600s);
    EXPECT_EQ(client->checkedTracks.size(), 1);
    EXPECT_TRUE(lines.contains(QStringLiteral("[UpdateService] skipped: a full binary update supersedes patches")));
    EXPECT_TRUE(codePush.lastCheckTime().has_value());
}

TEST(BinaryUpdateBlockedReason, TheFirstRuleThatHoldsWins)
{
    struct Row {
        bool hibernating;
        bool known;
        bool probe;
        std::optional<QString> reason;
        bool probed;
    };
    // The rules run from cheapest to costliest: the first row has all three true and yields the
    // match text. The probe is reached only when both earlier rules are false, as `probed` shows.
    const Row rows[] = {
        {true, true, true, QStringLiteral("a match is in progress"), false},
        {false, true, false, QStringLiteral("Dota 2 is running"), false},
        {false, false, true, QStringLiteral("Dota 2 is running"), true},
        {false, false, false, std::nullopt, true},
    };
    for (const Row &row : rows) {
        bool probed = false;
        ApplyBlockSources sources;
        sources.isHibernating = [&] { return row.hibernating; };
        sources.gameKnownRunning = [&] { return row.known; };
        sources.probeGame = [&](std::function<void(bool)> done) {
            probed = true;
            done(row.probe);
        };
        // The outer optional tells whether the callback ran, the inner one holds the reason. An
        // answer with an empty inner value means the apply may go ahead, which a single optional
        // could not tell from no answer.
        std::optional<std::optional<QString>> answer;
        binaryUpdateApplyBlockedReason(sources, [&](const std::optional<QString> &reason) { answer = reason; });
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, row.reason);
        EXPECT_EQ(probed, row.probed);
    }
}
