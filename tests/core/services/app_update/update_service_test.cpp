/*
 * Runs UpdateService and the real ShorebirdUpdateChecker together against a scripted client, with
 * time moved by hand. A test scripts the client, calls make() and then initialize(), and triggers
 * checks through checkNow() or by advancing the clock. The client's answers pass through the
 * checker to the service, whose state, progress and target version are compared. Both objects log
 * into `lines`, so the exact wording of a log line shows which branch was taken.
 */
#include "core/services/app_update/shorebird_update_checker.h"
#include "core/services/app_update/update_service.h"
#include "fake_code_push_client.h"
#include "manual_clock.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

// The service over the real checker and a scripted client, on a manual clock.
class UpdateServiceTest : public ::testing::Test {
protected:
    // Has to run before initialize(). The client is shared and the callbacks read `track` and
    // `relaunchError` through `this`, so a test may still change any of them after the service is
    // built.
    void make(std::function<QString()> appVersion = [] { return QStringLiteral("1.4.0+17"); })
    {
        ShorebirdUpdateChecker::Dependencies checker;
        checker.client = client;
        checker.readTrack = [this] { return track; };
        checker.relaunch = [this] {
            // Counted before the rethrow, so a relaunch that fails counts as an attempt too.
            ++relaunches;
            if (relaunchError)
                std::rethrow_exception(relaunchError);
        };
        checker.log = [this](const QString &line) { lines << line; };
        checker.clock = &clock;
        UpdateService::Dependencies deps;
        deps.client = client;
        deps.checker = std::make_shared<ShorebirdUpdateChecker>(std::move(checker));
        deps.appVersion = std::move(appVersion);
        deps.log = [this](const QString &line) { lines << line; };
        deps.clock = &clock;
        service = std::make_unique<UpdateService>(std::move(deps));
        // The progress as the views see it while downloading.
        QObject::connect(service.get(), &UpdateService::changed, [this] {
            // Records on every signal, not only when the number changes, so one value can appear
            // twice in a row. Values sent in other states are left out.
            if (service->state() == UpdateState::downloading)
                progress.push_back(service->progress());
        });
    }

    void initialize()
    {
        bool done = false;
        // The error argument is ignored: initialization counts as done whether or not something
        // failed on the way. A failed ASSERT_TRUE leaves only this helper, not the calling test.
        service->initialize([&](const std::exception_ptr &) { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }

    bool logged(const QString &line) const { return lines.contains(line); }

    // Members are destroyed in reverse order, so `service` goes before the clock it holds a
    // pointer to.
    ManualClock clock;
    std::shared_ptr<FakeCodePushClient> client = std::make_shared<FakeCodePushClient>();
    QString track = QStringLiteral("stable");
    std::unique_ptr<UpdateService> service;
    QStringList lines;
    std::vector<int> progress;
    int relaunches = 0;
    std::exception_ptr relaunchError;
};

TEST_F(UpdateServiceTest, ACheckFindsTheVersionARestartWouldBring)
{
    struct Row {
        const char *name;
        std::optional<int> current;
        std::optional<int> next;
        CodePushStatus status;
        std::optional<QString> target;
        QString label;
    };
    // On an outdated status the target is the staged patch if it is above the running one,
    // otherwise the running patch plus one. Shipped code counts as patch 0, so it gives patch1,
    // while 5 running with 5 staged gives patch6. The label depends on the running patch alone, so
    // a staged patch 4 over shipped code still shows plain 1.4.0+17.
    const std::vector<Row> rows = {
        {"next patch above the running one", 2, 3, CodePushStatus::outdated, "1.4.0+17+patch3", "1.4.0+17+patch2"},
        {"no next patch yet", 2, std::nullopt, CodePushStatus::outdated, "1.4.0+17+patch3", "1.4.0+17+patch2"},
        {"shipped code, no next patch", std::nullopt, std::nullopt, CodePushStatus::outdated, "1.4.0+17+patch1",
         "1.4.0+17"},
        {"shipped code, patch staged", std::nullopt, 4, CodePushStatus::restartRequired, "1.4.0+17+patch4",
         "1.4.0+17"},
        {"next not newer", 5, 5, CodePushStatus::outdated, "1.4.0+17+patch6", "1.4.0+17+patch5"},
        {"up to date", 2, std::nullopt, CodePushStatus::upToDate, std::nullopt, "1.4.0+17+patch2"},
        {"service unavailable", 2, std::nullopt, CodePushStatus::unavailable, std::nullopt, "1.4.0+17+patch2"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ShorebirdUpdateChecker::Dependencies deps;
        auto fake = std::make_shared<FakeCodePushClient>();
        fake->currentPatch = row.current;
        fake->nextPatch = row.next;
        fake->status = row.status;
        deps.client = fake;
        ShorebirdUpdateChecker checker(deps);
        // Starts with a value no row expects, so a callback that never ran would fail even the
        // rows whose target is empty.
        std::optional<QString> target = QStringLiteral("unset");
        checker.checkForUpdate(QStringLiteral("1.4.0+17"), [&](const std::optional<QString> &found) { target = found; });
        EXPECT_EQ(target, row.target);
        EXPECT_EQ(formatVersionLabel(QStringLiteral("1.4.0+17"), readCurrentPatchNumber(*fake)), row.label);
    }
}

TEST_F(UpdateServiceTest, AnOutdatedCheckDownloadsAndTurnsReady)
{
    client->currentPatch = 2;
    client->status = CodePushStatus::outdated;
    client->stagedAfterUpdate = 3;
    track = QStringLiteral("staging");
    make();
    initialize();
    EXPECT_EQ(service->currentVersionLabel(), QStringLiteral("1.4.0+17+patch2"));
    EXPECT_TRUE(logged(QStringLiteral("[UpdateService] initialized — current=1.4.0+17, patch=2, checker=Shorebird "
                                      "(staging), active=true, demoMode=false")));
    // The scripted client answers at once, so the whole run from check to ready is over when this
    // call returns and no clock step is needed.
    service->checkNow();
    EXPECT_EQ(service->state(), UpdateState::ready);
    EXPECT_EQ(service->targetVersion(), QStringLiteral("1.4.0+17+patch3"));
    // The zero comes twice because `changed` fires twice before the download reports 20. The 100
    // is still sent in the downloading state, before the switch to ready.
    EXPECT_EQ(progress, (std::vector<int>{0, 0, 20, 100}));
    EXPECT_EQ(client->updatedTracks, QStringList{QStringLiteral("staging")});
    EXPECT_TRUE(service->lastCheckTime().has_value());
}

TEST_F(UpdateServiceTest, AStagedPatchIsReadyWithoutADownload)
{
    client->currentPatch = 2;
    client->nextPatch = 3;
    client->status = CodePushStatus::restartRequired;
    make();
    initialize();
    service->checkNow();
    EXPECT_EQ(service->state(), UpdateState::ready);
    // A staged patch passes through the downloading state as well, but without the 20, which comes
    // only when the client is asked to update.
    EXPECT_EQ(progress, (std::vector<int>{0, 0, 100}));
    EXPECT_TRUE(client->updatedTracks.isEmpty());
    EXPECT_EQ(service->targetVersion(), QStringLiteral("1.4.0+17+patch3"));
}

TEST_F(UpdateServiceTest, ErrorsEndInFailedOrNothingFoundWithTheirLines)
{
    client->status = CodePushStatus::outdated;
    // The typed error carries a reason and is logged as "update failed"; the plain runtime_error
    // below takes the other branch, "download failed". Both end in the failed state, from which
    // checkNow() can start again.
    client->updateError = std::make_exception_ptr(CodePushUpdateError(QStringLiteral("disk full"), QStringLiteral("io")));
    make();
    initialize();
    service->checkNow();
    EXPECT_EQ(service->state(), UpdateState::failed);
    EXPECT_TRUE(logged(QStringLiteral("[ShorebirdUpdateChecker] update failed: disk full (reason=io)")));

    client->updateError = std::make_exception_ptr(std::runtime_error("socket closed"));
    service->checkNow();
    EXPECT_EQ(service->state(), UpdateState::failed);
    EXPECT_TRUE(logged(QStringLiteral("[ShorebirdUpdateChecker] download failed: socket closed")));

    // A failed patch read during the check: nothing found.
    client->readError = std::make_exception_ptr(CodePushReadError(QStringLiteral("no patch file")));
    // The status is still outdated and `updateError` is still set, so reaching the download would
    // end in failed. Idle shows that the check stopped before it.
    service->checkNow();
    EXPECT_EQ(service->state(), UpdateState::idle);
    EXPECT_TRUE(logged(QStringLiteral("[ShorebirdUpdateChecker] readPatch failed: no patch file")));

    // Cleared first, so that the failed patch read can't hide the error of the check itself.
    client->readError = nullptr;
    client->checkError = std::make_exception_ptr(std::runtime_error("offline"));
    service->checkNow();
    EXPECT_EQ(service->state(), UpdateState::idle);
    EXPECT_TRUE(logged(QStringLiteral("[ShorebirdUpdateChecker] check failed: offline")));
}

TEST_F(UpdateServiceTest, WithoutCodePushOnlyTheLastCheckTimeMoves)
{
    // The service as the host makes it: over the unavailable client.
    UpdateService::Dependencies deps;
    deps.appVersion = [] { return QStringLiteral("1.4.0+17"); };
    deps.log = [this](const QString &line) { lines << line; };
    deps.clock = &clock;
    // Built without make(), so nothing is connected to `changed` and `progress` stays empty; the
    // progress below is read from the service.
    service = std::make_unique<UpdateService>(std::move(deps));
    initialize();
    EXPECT_TRUE(logged(QStringLiteral("[UpdateService] initialized — current=1.4.0+17, patch=none, checker=Shorebird "
                                      "(stable), active=false, demoMode=false")));
    EXPECT_FALSE(service->lastCheckTime());
    // The first scheduled check is due at 30 s. It records the clock's wall time although there is
    // no code push to ask.
    advanceSettling(clock, 30s);
    EXPECT_EQ(service->lastCheckTime(), clock.wallNow());
    service->checkNow();
    EXPECT_EQ(service->state(), UpdateState::idle);
    EXPECT_FALSE(service->targetVersion());
    EXPECT_EQ(service->progress(), 0);
    EXPECT_EQ(service->currentVersionLabel(), QStringLiteral("1.4.0+17"));
}

TEST_F(UpdateServiceTest, AFullReleaseOnOfferSkipsEveryCheck)
{
    client->status = CodePushStatus::outdated;
    make();
    bool supersedes = true;
    service->setCheckSkipRule([&] { return supersedes; });
    initialize();
    service->checkNow();
    EXPECT_EQ(service->state(), UpdateState::idle);
    // The client is never asked, yet the skipped check still sets the last check time.
    EXPECT_TRUE(client->checkedTracks.isEmpty());
    EXPECT_TRUE(logged(QStringLiteral("[UpdateService] skipped: a full binary update supersedes patches")));
    EXPECT_TRUE(service->lastCheckTime().has_value());
    // Read at each check, never stored.
    supersedes = false;
    service->checkNow();
    EXPECT_FALSE(client->checkedTracks.isEmpty());
}

TEST_F(UpdateServiceTest, TheFirstCheckComesAfter30sThenHourly)
{
    make();
    initialize();
    advanceSettling(clock, 29999ms);
    EXPECT_TRUE(client->checkedTracks.isEmpty());
    advanceSettling(clock, 1ms);
    EXPECT_EQ(client->checkedTracks.size(), 1);
    // 30 s plus 3570 s makes 3600 s, so the hourly checks count from initialization and not from
    // the first check. Counted from the first check, the second would come only at 3630 s.
    advanceSettling(clock, 3570s);
    EXPECT_EQ(client->checkedTracks.size(), 2);
    advanceSettling(clock, 3600s);
    EXPECT_EQ(client->checkedTracks.size(), 3);
    service->dispose();
    // Two more hourly checks would fall into this span if dispose() left the timer running.
    advanceSettling(clock, 7200s);
    EXPECT_EQ(client->checkedTracks.size(), 3);
}

TEST_F(UpdateServiceTest, ABackgroundCheckWaitsForARunningDownloadButCheckNowDoesNot)
{
    client->status = CodePushStatus::outdated;
    // Keeps the download open until finishUpdate(), so the test can act while the state is
    // downloading.
    client->holdUpdate = true;
    make();
    initialize();
    service->checkNow();
    ASSERT_EQ(service->state(), UpdateState::downloading);
    service->dismiss(); // only ready turns idle
    EXPECT_EQ(service->state(), UpdateState::downloading);
    // The check and the download's own check.
    ASSERT_EQ(client->checkedTracks.size(), 2);
    advanceSettling(clock, 30s);
    EXPECT_EQ(client->checkedTracks.size(), 2);
    // An explicit check starts over despite the open download and asks the client twice more, once
    // for the check and once for the download, which takes the count from 2 to 4.
    service->checkNow();
    EXPECT_EQ(client->checkedTracks.size(), 4);
    client->finishUpdate();
    EXPECT_EQ(service->state(), UpdateState::ready);
    service->dismiss();
    EXPECT_EQ(service->state(), UpdateState::idle);
}

TEST_F(UpdateServiceTest, ApplyAndRestartRelaunchesOnlyWhenReady)
{
    client->status = CodePushStatus::restartRequired;
    client->nextPatch = 1;
    make();
    initialize();
    service->applyAndRestart();
    EXPECT_TRUE(logged(QStringLiteral("[UpdateService] applyAndRestart from state=UpdateState.idle — ignored")));
    // Well past the 300 ms relaunch delay, so a relaunch that was merely postponed would show up
    // here.
    advanceSettling(clock, 1s);
    EXPECT_EQ(relaunches, 0);

    service->checkNow();
    ASSERT_EQ(service->state(), UpdateState::ready);
    service->applyAndRestart();
    EXPECT_TRUE(logged(QStringLiteral("[UpdateService] applying patch + restarting…")));
    EXPECT_TRUE(
        logged(QStringLiteral("[ShorebirdUpdateChecker] restart requested — relaunching to apply staged patch…")));
    // The relaunch comes 300 ms after the request: at 299 ms nothing has happened, and one more
    // millisecond triggers it.
    advanceSettling(clock, 299ms);
    EXPECT_EQ(relaunches, 0);
    advanceSettling(clock, 1ms);
    EXPECT_EQ(relaunches, 1);

    // A relaunch that cannot run leaves the service failed.
    relaunchError = std::make_exception_ptr(std::runtime_error("no helper"));
    // Puts the service back to ready directly, because applyAndRestart() ignores any call from
    // another state.
    service->setStateForTesting(UpdateState::ready);
    service->applyAndRestart();
    advanceSettling(clock, 300ms);
    EXPECT_EQ(service->state(), UpdateState::failed);
    EXPECT_TRUE(logged(QStringLiteral("[UpdateService] restart threw: no helper")));
}

TEST_F(UpdateServiceTest, PatchMetadataIsReadAgainEachTime)
{
    track = QStringLiteral("staging");
    make();
    initialize();
    QVariantMap metadata;
    service->readPatchMetadata([&](const QVariantMap &answer) { metadata = answer; });
    ASSERT_TRUE(waitUntil([&] { return !metadata.isEmpty(); }));
    // Without a running patch the map has no patch_number entry at all, rather than an empty one.
    EXPECT_EQ(metadata, (QVariantMap{{QStringLiteral("track"), QStringLiteral("staging")}}));

    client->currentPatch = 7;
    track = QString();
    // Without this the wait below would pass at once on the previous answer.
    metadata.clear();
    service->readPatchMetadata([&](const QVariantMap &answer) { metadata = answer; });
    ASSERT_TRUE(waitUntil([&] { return !metadata.isEmpty(); }));
    EXPECT_EQ(metadata.value(QStringLiteral("patch_number")), QVariant(7));
    // A null track falls back to "stable".
    EXPECT_EQ(metadata.value(QStringLiteral("track")), QVariant(QStringLiteral("stable")));
}

TEST_F(UpdateServiceTest, AnUnreadableVersionIsUnknown)
{
    // The return type must be written out: a lambda that only throws would be deduced as void and
    // not fit std::function<QString()>.
    make([]() -> QString { throw std::runtime_error("no package"); });
    initialize();
    EXPECT_EQ(service->currentVersion(), QStringLiteral("(unknown)"));
    EXPECT_TRUE(logged(QStringLiteral("[UpdateService] PackageInfo failed: no package")));
}

TEST(UpdateStateText, NamesTheState)
{
    EXPECT_EQ(updateStateText(UpdateState::idle), QStringLiteral("UpdateState.idle"));
    EXPECT_EQ(updateStateText(UpdateState::failed), QStringLiteral("UpdateState.failed"));
}

} // namespace
