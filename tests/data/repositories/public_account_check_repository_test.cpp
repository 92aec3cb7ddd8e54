/*
 * Covers the public account check at each of its layers: the tolerant parsing of the server's
 * answer, the text form of the stored unlock record, the repository over its remote data source,
 * and the local store. The repository tests share a fixture that drives the real data source
 * against a fake backend and turns the callback into a return value. A reply has to be registered
 * before check() is called, because the request goes out and is answered inside that call. The
 * parsing tests need neither network nor storage, and the store test keeps its data in memory.
 */
#include "core/di/process_instance.h"
#include "core/errors/error_sink.h"
#include "core/network/backend_http_client.h"
#include "core/network/network_failure_reporter.h"
#include "core/network/network_info.h"
#include "core/services/storage_service.h"
#include "data/datasources/local/public_check_unlock_store.h"
#include "data/datasources/remote/public_account_check_remote_datasource.h"
#include "data/models/player_public_account_check_model.h"
#include "data/repositories/public_account_check_repository.h"
#include "console_capture.h"
#include "fake_backend.h"
#include "fake_reachability.h"
#include "fake_services.h"
#include "in_memory_key_value_box.h"
#include "manual_clock.h"
#include "temp_dir.h"
#include "wait.h"

#include <QJsonDocument>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

constexpr BackendRole kCheckFunctions = BackendRole::CloudFunctions;
constexpr char kCheckPath[] = "/public-check-dev";
const QString kCheckSteamId = QStringLiteral("76561198000000001");
const QString kCheckToken = QStringLiteral("secret-session-token-98765");

// Text that is not a JSON object comes back as an empty object, without an error, so a typo in a
// row would behave like the {} row.
QJsonObject objectOf(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

TEST(PlayerPublicAccountCheckModel, ReadsTolerantly)
{
    // In the expected values, nullopt stands for both a missing field and one whose value cannot
    // be used.
    struct Row {
        const char *json;
        int status;
        std::optional<QString> resultType;
        std::optional<int> after;
        bool inProgress;
        bool retryable;
    };
    // Numbers may arrive as text ("15" gives 15, "300" gives 300) or as a whole double (16.0 gives
    // 16), and an unreadable status falls back to 0. A refresh delay of 0 or -3 counts as none.
    // The two flags are strict: 1 and "true" both read as false.
    const Row rows[] = {
        {R"({"status": 1, "result_type": "public", "refresh_after_seconds": 40, "refresh_in_progress": true, "retryable": true})",
         1, QStringLiteral("public"), 40, true, true},
        {R"({})", 0, std::nullopt, std::nullopt, false, false},
        {R"({"status": "15", "result_type": 7, "refresh_after_seconds": 0})", 15, std::nullopt, std::nullopt, false, false},
        {R"({"status": "x", "refresh_after_seconds": -3, "refresh_in_progress": 1, "retryable": "true"})", 0,
         std::nullopt, std::nullopt, false, false},
        {R"({"status": 16.0, "refresh_after_seconds": "300"})", 16, std::nullopt, 300, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.json);
        const auto model = PlayerPublicAccountCheckModel::fromJson(objectOf(row.json));
        EXPECT_EQ(model.status, row.status);
        EXPECT_EQ(model.resultType, row.resultType);
        EXPECT_EQ(model.refreshAfterSeconds, row.after);
        EXPECT_EQ(model.refreshInProgress, row.inProgress);
        EXPECT_EQ(model.retryable, row.retryable);
    }
}

TEST(PublicCheckUnlock, WritesItsKeysInOrderAndReadsBackOnlyWhatIsSound)
{
    // The 6 milliseconds are there on purpose: they must come out padded to three digits, as .006.
    const QDateTime at(QDate(2026, 12, 17), QTime(3, 4, 5, 6), Qt::UTC);
    // Comparing the whole text pins the order of the keys as well as their values.
    EXPECT_EQ(PublicCheckUnlock({14, QStringLiteral("public"), at}).toJsonText(),
              R"({"status":14,"result_type":"public","checked_at":"2026-12-17T03:04:05.006Z"})");
    // Without a result type the key is left out altogether and not written as null.
    EXPECT_EQ(PublicCheckUnlock({1, std::nullopt, at}).toJsonText(),
              R"({"status":1,"checked_at":"2026-12-17T03:04:05.006Z"})");

    // 05:04:05.006 at +02:00 is the same moment as 03:04:05.006 UTC, so the result must equal the
    // time above.
    const auto back = PublicCheckUnlock::tryParse(QStringLiteral(R"({"status":14,"result_type":"public","checked_at":"2026-12-17T05:04:05.006+02:00"})"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->status, 14);
    EXPECT_EQ(back->resultType, "public");
    EXPECT_EQ(back->checkedAt, at) << "converted to UTC";
    // QDateTime compares moments and ignores the time spec, so the check for equality alone would
    // also pass for a time still held at +02:00.
    EXPECT_EQ(back->checkedAt.timeSpec(), Qt::UTC);

    // A result type that is not text is dropped, and a missing time gives an invalid checkedAt;
    // neither makes the record unreadable.
    const auto noTime = PublicCheckUnlock::tryParse(QStringLiteral(R"({"status":1,"result_type":3})"));
    ASSERT_TRUE(noTime);
    EXPECT_FALSE(noTime->resultType);
    EXPECT_FALSE(noTime->checkedAt.isValid()) << "no time: re-checked at the next start";

    // The stored record is read more strictly than the server's answer: the status must be present
    // and a whole JSON number, so "1" is refused here although the model accepts "15". A time that
    // is present but unreadable also refuses the record, unlike a missing one.
    for (const char *bad : {"", "[1]", "not json", R"({"status":"1","checked_at":"2026-12-17T03:04:05Z"})",
                            R"({"status":1.5,"checked_at":"2026-12-17T03:04:05Z"})",
                            R"({"status":1,"checked_at":"yesterday"})", R"({"checked_at":"2026-12-17T03:04:05Z"})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(PublicCheckUnlock::tryParse(QString::fromUtf8(bad)));
    }
    EXPECT_FALSE(PublicCheckUnlock::tryParse(std::nullopt));
}

// Keeps errors as "reason: error" lines and drops breadcrumbs and warnings, so a test can tell
// whether a transport error was reported.
class CheckNetworkSink final : public NetworkFailureSink {
public:
    void error(const QString &error, const QString &, const QString &reason) override
    {
        errors.append(reason + QStringLiteral(": ") + error);
    }
    void breadcrumb(const QString &, const QMap<QString, QString> &) override {}
    void warning(const QString &, const QStringList &, const QMap<QString, QString> &, const QVariantMap &) override {}
    QStringList errors;
};

// The repository and datasource against the fake backend.
class PublicAccountCheckRepositoryTest : public ::testing::Test {
protected:
    // The repository gets the real data source and HTTP client; only the server, the reachability
    // and the sinks are fakes, so a test covers the whole way from the call to the request and
    // back.
    PublicAccountCheckRepositoryTest() : clockOverride(clock), errorScope(errors), backend(clock)
    {
        auto remote = std::make_shared<PublicAccountCheckRemoteDataSourceImpl>(
            BackendHttpClient::publicCheckApi(NetworkSinks{}, kCheckToken), reporter);
        repository =
            std::make_unique<PublicAccountCheckRepositoryImpl>(remote, NetworkInfo(reachability), &errors);
    }

    // Waits until the callback has delivered. On a timeout it records a test failure and returns a
    // default result, which is why the tests assert that a model or failure is present before they
    // dereference it.
    PlayerPublicAccountCheckResult check(const QString &steamId = kCheckSteamId, bool refresh = false)
    {
        std::optional<PlayerPublicAccountCheckResult> got;
        repository->isProfilePublic(steamId, refresh, &context,
                                    [&](const PlayerPublicAccountCheckResult &result) { got = result; });
        EXPECT_TRUE(waitUntil([&] { return got.has_value(); }));
        return got.value_or(PlayerPublicAccountCheckResult{});
    }
    QList<HttpRequest> requests() const { return backend.requests("GET", kCheckPath, kCheckFunctions); }

    // Members are built in the order declared here, whatever the constructor's list says: the
    // clock has to exist before its override and the backend, the error sink before its scope, and
    // the network sink before the reporter. Destruction runs in reverse, so the repository goes
    // first.
    ManualClock clock;
    ScopedClockOverride clockOverride;
    RecordingErrorSink errors;
    ProcessInstance<ErrorSink>::Scope errorScope;
    FakeBackend backend;
    FakeReachability reachability;
    CheckNetworkSink sink;
    NetworkFailureReporter reporter{sink};
    QObject context;
    std::unique_ptr<PublicAccountCheckRepositoryImpl> repository;
};

TEST_F(PublicAccountCheckRepositoryTest, AnAnswerIsTheModelAndTheRequestCarriesKeyAndQuery)
{
    backend.reply("GET", kCheckPath, FakeBackend::json(200, objectOf(R"({"status": 14, "result_type": "public"})")), kCheckFunctions);
    // Capturing has to begin before the call, since the request is logged while it runs.
    ConsoleCapture console;
    const auto result = check(kCheckSteamId, true);
    ASSERT_TRUE(result.model);
    EXPECT_FALSE(result.failure);
    EXPECT_FALSE(result.isFromCache);
    EXPECT_EQ(result.model->status, 14);
    // Stops the test unless exactly one request was made, as at(0) below needs an element.
    ASSERT_EQ(requests().size(), 1);
    const HttpRequest request = requests().at(0);
    EXPECT_EQ(request.header("X-API-Key"), kCheckToken.toUtf8());
    // The query is parsed and not compared as text, so the order of its parameters does not
    // matter.
    const QUrlQuery query(QString::fromUtf8(request.query()));
    EXPECT_EQ(query.queryItemValue("steam_id"), kCheckSteamId);
    EXPECT_EQ(query.queryItemValue("refresh"), "1");
    EXPECT_TRUE(console.text().contains("[PublicCheck] Request URL: /public-check-dev"));
    EXPECT_TRUE(console.text().contains("[PublicCheck] Query Params: "));
    // The headers line must be present; otherwise the missing token below would prove nothing.
    EXPECT_TRUE(console.text().contains("[PublicCheck] Headers: "));
    EXPECT_FALSE(console.text().contains(kCheckToken)) << "the key is never written in clear";
}

TEST_F(PublicAccountCheckRepositoryTest, FailuresKeepTheirKindMessageAndCode)
{
    struct Row {
        HttpResponse reply;
        FailureKind kind;
        QString message;
        std::optional<QString> code;
    };
    // A success status with no body still has to end as a failure.
    HttpResponse empty;
    empty.status = 200;
    HttpResponse array = FakeBackend::json(200, QJsonArray{1});
    // The JSON bodies are empty objects, so the expected messages and codes cannot come from the
    // server; they are derived from the status or the missing body.
    const Row rows[] = {
        {FakeBackend::json(400, QJsonObject{}), FailureKind::Validation, "Invalid Steam ID format", "INVALID_STEAM_ID"},
        {FakeBackend::json(404, QJsonObject{}), FailureKind::NotFound, "Player profile not found", "PLAYER_NOT_FOUND"},
        {FakeBackend::json(401, QJsonObject{}), FailureKind::Unauthorized, "Invalid authorization token", "UNAUTHORIZED"},
        {empty, FailureKind::Server, "Empty response from server", "EMPTY_RESPONSE"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.message.toStdString());
        // Each round registers a new reply for the same route, so the test relies on the latest
        // one being served.
        backend.reply("GET", kCheckPath, row.reply, kCheckFunctions);
        const auto result = check();
        ASSERT_TRUE(result.failure);
        EXPECT_FALSE(result.model);
        EXPECT_TRUE(result.failure->is(row.kind));
        EXPECT_EQ(result.failure->message(), row.message);
        EXPECT_EQ(result.failure->code(), row.code);
    }
    // Valid JSON of the wrong shape is checked outside the table because only the start of its
    // message is fixed.
    backend.reply("GET", kCheckPath, array, kCheckFunctions);
    const auto odd = check();
    ASSERT_TRUE(odd.failure);
    EXPECT_TRUE(odd.failure->is(FailureKind::Server));
    EXPECT_TRUE(odd.failure->message().startsWith("Unexpected error: "));
    EXPECT_EQ(odd.failure->code(), "UNKNOWN");

    // 418 has no message or code of its own, so it becomes a server failure whose code is the
    // status as text.
    backend.reply("GET", kCheckPath, FakeBackend::json(418, QJsonObject{}), kCheckFunctions);
    const auto teapot = check();
    ASSERT_TRUE(teapot.failure);
    EXPECT_TRUE(teapot.failure->is(FailureKind::Server));
    EXPECT_EQ(teapot.failure->code(), "418");
    EXPECT_FALSE(sink.errors.isEmpty()) << "transport errors are reported";
}

TEST_F(PublicAccountCheckRepositoryTest, OnlyDigitsReachTheUrlAndOfflineSendsNothing)
{
    // The first id would add a second query parameter, the second would change the path, and the
    // third is empty.
    for (const QString &id : {QStringLiteral("7656&refresh=1"), QStringLiteral("../x"), QStringLiteral("")}) {
        const auto result = check(id);
        ASSERT_TRUE(result.failure);
        EXPECT_TRUE(result.failure->is(FailureKind::Validation));
    }
    // The default id is well formed, so this failure can only come from the reachability check.
    reachability.online = false;
    const auto offline = check();
    ASSERT_TRUE(offline.failure);
    EXPECT_TRUE(offline.failure->is(FailureKind::Network));
    EXPECT_EQ(offline.failure->message(), "No internet connection");
    // The count covers the whole test: neither the three refused ids nor the offline call sent
    // anything.
    EXPECT_EQ(backend.requestCount(), 0);
}

TEST(LocalPublicCheckUnlockStore, KeepsBothTextsPerPlayerInTheCacheArea)
{
    RecordingErrorSink errors;
    TempDir dir;
    StorageService::Options options;
    options.directory = dir.path();
    // The folder argument is ignored and each box lives in memory under its own name.
    options.openBox = [](const QString &, const QString &name) { return std::make_unique<InMemoryKeyValueBox>(name); };
    StorageService storage(errors, options);
    storage.initialize();
    LocalPublicCheckUnlockStore store(storage);
    const QDateTime at(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);

    store.write(kCheckSteamId, {1, QStringLiteral("public"), at});
    EXPECT_EQ(storage.getCachedString("public_check_unlock_" + kCheckSteamId),
              R"({"status":1,"result_type":"public","checked_at":"2026-01-02T03:04:05.000Z"})");
    EXPECT_EQ(store.read(kCheckSteamId)->checkedAt, at);
    EXPECT_FALSE(store.read("other"));
    // At an offset of 3600 seconds the moment reads 04:04:05+01:00, yet the stored text must be
    // 03:04:05.000Z.
    store.writeRefreshAvailableAt(kCheckSteamId, at.toOffsetFromUtc(3600));
    EXPECT_EQ(storage.getCachedString("public_check_refresh_" + kCheckSteamId), "2026-01-02T03:04:05.000Z");
    EXPECT_EQ(store.readRefreshAvailableAt(kCheckSteamId), at);
    // Text that is no time reads back as no refresh time, not as an error.
    storage.cacheString("public_check_refresh_" + kCheckSteamId, "soon");
    EXPECT_FALSE(store.readRefreshAvailableAt(kCheckSteamId));
    store.remove(kCheckSteamId);
    EXPECT_FALSE(store.read(kCheckSteamId));

    // An empty player id must store nothing, or the record would land under the bare key prefix,
    // which belongs to no player.
    store.write(QString(), {1, std::nullopt, at});
    store.writeRefreshAvailableAt(QString(), at);
    EXPECT_FALSE(storage.getCachedString("public_check_unlock_").has_value());
    EXPECT_FALSE(store.read(QString()));
    storage.clearCache();
}

} // namespace
