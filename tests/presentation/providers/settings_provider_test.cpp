/*
 * Drives a SettingsProvider through diagnostics uploads and checks when it builds a repository,
 * how successful uploads use up the hourly limit and which outcome it keeps. The fixture supplies
 * a repository factory and a manual clock; a test sets a token, scripts the backend's reply,
 * starts an upload and waits until isUploading turns false. The token has to come first, because
 * without one uploadDiagnostics does nothing. Clock, backend and reachability are fixture members,
 * so a test alters the conditions by changing them between uploads.
 */
#include "core/network/network_info.h"
#include "data/datasources/remote/settings_remote_datasource.h"
#include "data/repositories/settings_repository.h"
#include "fake_backend.h"
#include "fake_reachability.h"
#include "manual_clock.h"
#include "presentation/providers/settings_provider.h"
#include "temp_dir.h"
#include "wait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace kestrevan;
using namespace kestrevan::test;

namespace {

const QByteArray kSettingsUploadPath = "/diagnostics/upload";

HttpResponse settingsReceipt(const QString &ticket)
{
    return FakeBackend::json(200, QJsonObject{{"ticket_id", ticket},
                                              {"received_at", "2026-12-18T10:00:00Z"},
                                              {"files_received", QJsonArray{}}});
}

// The provider over the real repository and datasource, against the fake backend, on the manual
// clock starting at 10:00:00.
class SettingsProviderTest : public ::testing::Test {
protected:
    SettingsProviderTest()
        : clock(QDateTime(QDate(2026, 12, 18), QTime(10, 0, 0))), clockOverride(clock), backend(clock)
    {
        SettingsProvider::Dependencies with;
        with.clock = &clock;
        // Records the token before building, so repositoryTokens shows how many repositories were
        // made and in what order. The token itself goes no further than that list.
        with.makeRepository = [this](const QString &token) {
            repositoryTokens << token;
            SettingsRemoteDatasourceImpl::Dependencies remote;
            remote.applicationSupport = [this] { return home.path(); };
            return std::make_shared<SettingsRepositoryImpl>(std::make_shared<SettingsRemoteDatasourceImpl>(remote),
                                                            NetworkInfo(reachability));
        };
        provider = std::make_unique<SettingsProvider>(with);
    }

    // One upload to its end.
    void upload()
    {
        provider->uploadDiagnostics();
        // The flag must be up as soon as uploadDiagnostics returns. Without this check the wait
        // below would pass at once for an upload that never started. A failed ASSERT here leaves
        // the helper, not the calling test.
        ASSERT_TRUE(provider->isUploading());
        ASSERT_TRUE(waitUntil([&] { return !provider->isUploading(); }));
    }

    // Must stay ahead of clockOverride and backend: both are constructed from it, and members are
    // initialised in declaration order.
    ManualClock clock;
    ScopedClockOverride clockOverride;
    FakeBackend backend;
    FakeReachability reachability;
    TempDir home;
    QStringList repositoryTokens;
    // Declared last, so it is destroyed first, while the clock and the members its factory uses
    // through `this` still exist.
    std::unique_ptr<SettingsProvider> provider;
};

TEST_F(SettingsProviderTest, ARepositoryIsBuiltOnlyForATokenOtherThanTheHeldOne)
{
    provider->updateAuth(QString());
    EXPECT_FALSE(provider->hasRepository()) << "the empty token is the one it starts with";
    provider->uploadDiagnostics();
    EXPECT_FALSE(provider->isUploading()) << "before any token nothing happens";

    provider->updateAuth(QStringLiteral("tok-1"));
    provider->updateAuth(QStringLiteral("tok-1"));
    provider->updateAuth(QStringLiteral("tok-2"));
    // Three calls, two entries: the repeated tok-1 kept the repository it already had.
    EXPECT_EQ(repositoryTokens, (QStringList{"tok-1", "tok-2"}));
    EXPECT_EQ(provider->token(), "tok-2");
}

TEST_F(SettingsProviderTest, SuccessesCountForAWholeHourAndFailuresNever)
{
    provider->updateAuth(QStringLiteral("tok-1"));
    backend.reply("POST", kSettingsUploadPath, settingsReceipt(QStringLiteral("T-7")));
    for (int i = 0; i < SettingsProvider::kReportsPerHour; ++i) {
        // Asked before the upload, with i successes counted so far. At i = 4 there are four and a
        // fifth is still allowed; after the loop there are five and the limit holds.
        EXPECT_FALSE(provider->isRateLimited()) << i;
        upload();
    }
    EXPECT_EQ(provider->ticketId(), QStringLiteral("T-7"));
    EXPECT_EQ(provider->errorText(), std::nullopt);
    EXPECT_EQ(backend.requests("POST", kSettingsUploadPath).size(), 5);

    // The successes were counted at 10:00:00. This jump leads to 10:59:59, where they still count;
    // one second more makes them exactly an hour old, and that age is already outside the window.
    clock.jump(59min + 59s);
    EXPECT_TRUE(provider->isRateLimited()) << "59 min 59 s is not a whole hour";
    clock.jump(1s);
    EXPECT_FALSE(provider->isRateLimited()) << "at 11:00:00 they stop counting";
    EXPECT_EQ(provider->uploadsCounted(), 0);

    backend.reply("POST", kSettingsUploadPath, FakeBackend::json(413, QJsonObject{}));
    // Six is one more than the limit, so failures that were counted would show up as rate limiting
    // below.
    for (int i = 0; i < 6; ++i)
        upload();
    EXPECT_EQ(provider->errorText(), QStringLiteral("Log files too large to upload."));
    EXPECT_EQ(provider->ticketId(), std::nullopt);
    EXPECT_FALSE(provider->isRateLimited()) << "failed uploads never count";
}

TEST_F(SettingsProviderTest, AnUploadClearsTheLastOutcomeAndASecondOneWaitsForNothing)
{
    provider->updateAuth(QStringLiteral("tok-1"));
    backend.reply("POST", kSettingsUploadPath, FakeBackend::json(429, QJsonObject{}));
    upload();
    EXPECT_EQ(provider->errorText(), QStringLiteral("Upload limit reached (5/hour). Please try again later."));

    backend.reply("POST", kSettingsUploadPath, settingsReceipt(QStringLiteral("T-8")));
    // Attached after the failed upload, so the count covers the second upload alone.
    QSignalSpy changes(provider.get(), &ChangeNotifier::changed);
    provider->uploadDiagnostics();
    EXPECT_EQ(provider->errorText(), std::nullopt) << "cleared when the upload starts";
    provider->uploadDiagnostics();
    ASSERT_TRUE(waitUntil([&] { return !provider->isUploading(); }));
    // One request from the 429 upload and one from this one.
    EXPECT_EQ(backend.requests("POST", kSettingsUploadPath).size(), 2) << "the tap while sending did nothing";
    EXPECT_EQ(changes.count(), 2) << "once at the start, once at the end";
    EXPECT_EQ(provider->ticketId(), QStringLiteral("T-8"));
}

TEST_F(SettingsProviderTest, OfflineTheRepositorysMessageIsTheError)
{
    provider->updateAuth(QStringLiteral("tok-1"));
    // Changed after updateAuth has built the repository, so reachability has to be consulted when
    // the upload runs. The request count of 0 shows that the refusal comes before anything is
    // sent.
    reachability.online = false;
    upload();
    EXPECT_EQ(provider->errorText(), QStringLiteral("No internet connection"));
    EXPECT_EQ(backend.requestCount(), 0);
}

} // namespace
