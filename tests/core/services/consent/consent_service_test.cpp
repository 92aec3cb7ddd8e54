/*
 * Runs the consent client and the service above it against a fake backend, checking both the
 * requests they send and what they make of the replies. A test sets a canned reply for a method
 * and path, starts an asynchronous call through await() or a helper built on it, and then looks at
 * the answer and at the requests the backend recorded. A canned reply stays in force until the
 * test replaces it, so one reply can serve several calls. The fixture gives the client a token up
 * front; the last test takes it away to reach the keychain.
 */
#include "core/errors/error_text.h"
#include "core/services/consent/consent_service.h"
#include "core/services/storage_service.h"
#include "core/utils/ordered_json.h"
#include "data/datasources/local/auth_local_datasource.h"
#include "data/datasources/local/keychain_credential_store.h"
#include "data/datasources/remote/consent_api_service.h"
#include "fake_backend.h"
#include "fake_services.h"
#include "in_memory_key_value_box.h"
#include "in_memory_secure_storage.h"
#include "temp_dir.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

constexpr char kConsentKey[] = "consent-key-4c7d21";

QJsonObject records(const QJsonArray &list)
{
    return QJsonObject{{"records", list}};
}

// The consent client and rules against the fake backend; the keychain is the token's fallback.
class ConsentTest : public ::testing::Test {
protected:
    // Builds the stack from the bottom up, since each layer is handed the one below: storage,
    // local data source, API client, service. The boxes live in memory, so opening one creates no
    // file in the temporary folder.
    ConsentTest()
    {
        StorageService::Options options;
        options.directory = dir.path();
        options.openBox = [](const QString &, const QString &name) { return std::make_unique<InMemoryKeyValueBox>(name); };
        storage = std::make_unique<StorageService>(errors, options);
        storage->initialize();
        local = std::make_shared<AuthLocalDataSource>(*storage, std::make_shared<KeychainCredentialStore>(&keychain));
        api = std::make_unique<ConsentApiService>(local);
        service = std::make_unique<ConsentService>(*api);
        api->setApiToken(QString::fromLatin1(kConsentKey));
    }

    // Turns a callback API into a plain return value. `start` gets a callback that fills `result`,
    // and the wait goes on until that has happened. T cannot be deduced and must be named by the
    // caller. On a timeout the expectation fails and a default T comes back, so the test runs on
    // to its end but is already marked as failed. The callback refers to a local variable, so it
    // must not be called once this has returned.
    template <class T, class Start> T await(Start start)
    {
        std::optional<T> result;
        start([&result](T value) { result = std::move(value); });
        EXPECT_TRUE(waitUntil([&result] { return result.has_value(); }));
        return result.value_or(T{});
    }
    bool needsReconsent()
    {
        return await<bool>([this](auto answer) { service->needsReconsentForSteamId("765", &context, answer); });
    }
    ConsentSnapshot snapshot()
    {
        return await<ConsentSnapshot>([this](auto answer) { service->getConsentSnapshot("765", &context, answer); });
    }
    // For calls that report nothing but success or failure. A null pointer means success, which is
    // why tests write EXPECT_FALSE(run(...)) for a call that should work.
    std::exception_ptr run(const std::function<void(ConsentService::Done)> &start)
    {
        return await<std::exception_ptr>([&start](auto answer) { start(answer); });
    }

    // The order of these members matters, because they are destroyed in reverse: the service goes
    // before the client it was built on, and the data source's owners go before the keychain and
    // storage it was given.
    FakeBackend backend;
    TempDir dir;
    RecordingErrorSink errors;
    std::unique_ptr<StorageService> storage;
    InMemorySecureStorage keychain;
    std::shared_ptr<AuthLocalDataSource> local;
    std::unique_ptr<ConsentApiService> api;
    std::unique_ptr<ConsentService> service;
    QObject context;
};

// One case of the comparison: `legal` is the body of the legal-versions reply, `records` the list
// in the records reply. `name` ends up in the test's name, so it must be unique and hold letters
// and digits only.
struct ReconsentRow {
    const char *name;
    QJsonObject legal;
    QJsonArray records;
    bool expected;
};

class Reconsent : public ConsentTest, public ::testing::WithParamInterface<ReconsentRow> {};

TEST_P(Reconsent, ComparesTheRemoteVersionsWithTheNewestRecord)
{
    const ReconsentRow &row = GetParam();
    backend.reply("GET", "/consent/legal-versions", FakeBackend::json(200, row.legal));
    backend.reply("GET", "/consent/records", FakeBackend::json(200, records(row.records)));
    EXPECT_EQ(needsReconsent(), row.expected);
}

const QJsonObject kV1Record{{"terms_of_use_version", "v1"}, {"privacy_policy_version", "p1"}};

// A difference in either version is enough: TermsDiffer sends no policy version at all and still
// expects true. Remote versions that are empty or absent ask for nothing, and neither does a user
// without a record. In Same an older v0 record follows the matching one, which shows that the
// first in the list is the newest and the rest are ignored. ComparedUntrimmed differs by one
// trailing blank, "v1 " against "v1", and that counts as a change.
INSTANTIATE_TEST_SUITE_P(
    ConsentService, Reconsent,
    ::testing::Values(
        ReconsentRow{"TermsDiffer", {{"terms_of_use_version", "v2"}}, {kV1Record}, true},
        ReconsentRow{"PolicyDiffers", {{"terms_of_use_version", "v1"}, {"privacy_policy_version", "p2"}}, {kV1Record}, true},
        ReconsentRow{"BothEmpty", {{"terms_of_use_version", ""}, {"privacy_policy_version", ""}}, {kV1Record}, false},
        ReconsentRow{"BothAbsent", {}, {QJsonObject{}}, false},
        ReconsentRow{"NoRecord", {{"terms_of_use_version", "v2"}}, {}, false},
        ReconsentRow{"Same", {{"terms_of_use_version", "v1"}, {"privacy_policy_version", "p1"}},
                     {kV1Record, QJsonObject{{"terms_of_use_version", "v0"}}}, false},
        ReconsentRow{"ComparedUntrimmed", {{"terms_of_use_version", "v1 "}}, {kV1Record}, true}),
    [](const auto &info) { return std::string(info.param.name); });

// An error must not send the user back to the consent screen, so a failed lookup answers false
// even though v2 was on offer.
TEST_F(ConsentTest, AFailedLookupNeedsNoReconsent)
{
    backend.reply("GET", "/consent/legal-versions", FakeBackend::json(200, QJsonObject{{"terms_of_use_version", "v2"}}));
    backend.reply("GET", "/consent/records", FakeBackend::json(500, QJsonObject{}));
    EXPECT_FALSE(needsReconsent());
    // The 500 for the records is still in force, so from here both lookups fail.
    backend.reply("GET", "/consent/legal-versions", FakeBackend::json(503, QJsonObject{}));
    EXPECT_FALSE(needsReconsent());
}

// Separates three outcomes that are easy to mix up. An empty list and a body without the list both
// mean no consent, a null telemetry value means a consent whose choice is unknown, and a server
// error means that nothing can be said. With two records, false then true, the first one decides
// and the result is false.
TEST_F(ConsentTest, SnapshotOfTheNewestRecord)
{
    struct Row {
        HttpResponse reply;
        ConsentLookup lookup;
        std::optional<bool> telemetry;
    };
    const std::vector<Row> rows = {
        {FakeBackend::json(200, records({})), ConsentLookup::noConsent, std::nullopt},
        {FakeBackend::json(200, QJsonObject{}), ConsentLookup::noConsent, std::nullopt},
        {FakeBackend::json(200, records({QJsonObject{{"telemetry_consent", QJsonValue::Null}}})), ConsentLookup::hasConsent, std::nullopt},
        {FakeBackend::json(200, records({QJsonObject{{"telemetry_consent", false}}, QJsonObject{{"telemetry_consent", true}}})),
         ConsentLookup::hasConsent, false},
        {FakeBackend::json(500, QJsonObject{}), ConsentLookup::unavailable, std::nullopt},
    };
    for (const Row &row : rows) {
        backend.reply("GET", "/consent/records", row.reply);
        const ConsentSnapshot got = snapshot();
        EXPECT_EQ(consentLookupName(got.lookup), consentLookupName(row.lookup));
        EXPECT_EQ(got.telemetryConsent, row.telemetry);
    }
    // Every row sent a request of its own; the first stands for them all. The assertion keeps the
    // index below from reading an empty list.
    const auto asked = backend.requests("GET", "/consent/records");
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked[0].query(), QByteArray("limit=5"));
    EXPECT_EQ(asked[0].header("X-API-Key"), QByteArray(kConsentKey));
}

// The stored versions are cleaned up first: " v3 " is posted as "v3", and an empty version becomes
// "v1.0". This differs from the reconsent check, which compares without trimming. The body is
// compared byte by byte, so the order of the keys counts too; a QJsonObject would sort them and
// put the underscore keys first.
TEST_F(ConsentTest, RecordConsentPostsTheSevenKeysInOrder)
{
    backend.reply("GET", "/consent/legal-versions",
                  FakeBackend::json(200, QJsonObject{{"terms_of_use_version", " v3 "}, {"privacy_policy_version", ""}}));
    backend.reply("POST", "/consent/records", FakeBackend::json(200, QJsonObject{{"doc_id", "d1"}}));
    // The service answers with two values, an id and an error, while await() takes one, so the
    // inner lambda packs them into a pair.
    const auto answer = await<std::pair<QString, std::exception_ptr>>([this](auto done) {
        service->recordConsent("765", true, &context,
                               [done](const QString &id, const std::exception_ptr &e) { done(std::pair(id, e)); });
    });
    EXPECT_FALSE(answer.second);
    EXPECT_EQ(answer.first, QStringLiteral("d1"));
    const auto posts = backend.requests("POST", "/consent/records");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].body, QByteArray(R"({"telemetry_consent":true,"terms_of_use_version":"v3",)"
                                        R"("privacy_policy_version":"v1.0","consent_method":"clickwrap_checkbox",)"
                                        R"("_is_mls_pp":false,"_is_mls_ac":false,"_is_mls_firstcoachmatch":false})"));
    // The legal versions are asked without the key.
    EXPECT_FALSE(backend.requests("GET", "/consent/legal-versions")[0].hasHeader("X-API-Key"));
}

// Consent is still recorded when the version lookup fails: both versions fall back to "v1.0". A
// 201 without a doc_id is a success with an empty id.
TEST_F(ConsentTest, RecordConsentSurvivesUnreadableVersionsAndAMissingId)
{
    backend.reply("GET", "/consent/legal-versions", FakeBackend::json(500, QJsonObject{}));
    backend.reply("POST", "/consent/records", FakeBackend::json(201, QJsonObject{}));
    const auto answer = await<std::pair<QString, std::exception_ptr>>([this](auto done) {
        service->recordConsent("765", false, &context,
                               [done](const QString &id, const std::exception_ptr &e) { done(std::pair(id, e)); });
    });
    EXPECT_FALSE(answer.second);
    EXPECT_EQ(answer.first, QString());
    const QJsonObject posted = QJsonDocument::fromJson(backend.requests("POST", "/consent/records")[0].body).object();
    EXPECT_EQ(posted.value("terms_of_use_version"), QStringLiteral("v1.0"));
    EXPECT_EQ(posted.value("privacy_policy_version"), QStringLiteral("v1.0"));

    // The versions still answer 500 here, as they did above without causing an error, so the
    // failure reported now comes from the POST.
    backend.reply("POST", "/consent/records", FakeBackend::json(500, QJsonObject{}));
    const auto failed = await<std::pair<QString, std::exception_ptr>>([this](auto done) {
        service->recordConsent("765", false, &context,
                               [done](const QString &id, const std::exception_ptr &e) { done(std::pair(id, e)); });
    });
    EXPECT_TRUE(failed.second);
}

// The record covers the three states of a field: `_is_mls_ac` is true, `_is_mls_firstcoachmatch`
// is null and `_is_mls_pp` is absent. Only true counts as done; null and absent are both pending.
TEST_F(ConsentTest, MilestonesArePendingUntilTrueAndBackfillWritesOnlyTheMissingFields)
{
    backend.reply("GET", "/consent/records",
                  FakeBackend::json(200, records({QJsonObject{{"_doc_id", "r1"}, {"_is_mls_ac", true},
                                                              {"_is_mls_firstcoachmatch", QJsonValue::Null}}})));
    backend.reply("PATCH", "/consent/records/r1", FakeBackend::json(200, QJsonObject{}));
    const auto pending = [this](const char *field) {
        return await<bool>([this, field](auto answer) {
            service->isMilestonePending(field, &context, [answer](bool value, const std::exception_ptr &) { answer(value); });
        });
    };
    EXPECT_FALSE(pending(ConsentService::kMilestoneAccountCreated));
    EXPECT_TRUE(pending(ConsentService::kMilestoneProfile));
    EXPECT_TRUE(pending(ConsentService::kMilestoneFirstCoachMatch));

    // The canned record does not change after a PATCH, so the second call finds r1 in the same
    // state as the first. The two patches are recorded in call order, which the indexes below rely
    // on.
    EXPECT_FALSE(run([this](auto done) { service->ensureMilestoneFieldsOnLatestConsent("765", &context, done); }));
    EXPECT_FALSE(run([this](auto done) { service->markMilestoneCompleted("_is_mls_pp", &context, done); }));
    const auto patches = backend.requests("PATCH", "/consent/records/r1");
    ASSERT_EQ(patches.size(), 2);
    // The backfill writes false into the null and the absent field and leaves out the one that is
    // already true, as sending it would reset a finished milestone.
    EXPECT_EQ(patches[0].body, QByteArray(R"({"_is_mls_pp":false,"_is_mls_firstcoachmatch":false})"));
    EXPECT_EQ(patches[1].body, QByteArray(R"({"_is_mls_pp":true})"));
    EXPECT_EQ(patches[1].header("X-API-Key"), QByteArray(kConsentKey));
}

// The id becomes part of the PATCH path, so one holding a slash, blank, question mark or percent
// sign has to be refused. ".." needs a rule of its own: the dot is an allowed character, as the
// accepted id at the end shows, yet as a whole segment it means the parent folder.
TEST_F(ConsentTest, ARecordIdFromTheServerNeverShapesAnotherPath)
{
    for (const char *id : {"../../account/delete", "a/b", "..", "a b", "x?y=1", "a%2Fb"}) {
        SCOPED_TRACE(id);
        backend.reply("GET", "/consent/records", FakeBackend::json(200, records({QJsonObject{{"_doc_id", id}}})));
        const std::exception_ptr error =
            run([this](auto done) { service->markMilestoneCompleted("_is_mls_pp", &context, done); });
        ASSERT_TRUE(error);
        EXPECT_TRUE(errorText(error).contains(QLatin1String("Invalid consent record id")));
    }
    // The refusal has to come before anything is sent: after all six ids the backend has seen GET
    // requests and nothing else.
    for (const auto &request : backend.requests())
        EXPECT_EQ(request.method, QByteArray("GET"));
    // An id of the allowed kind travels as one segment.
    backend.reply("GET", "/consent/records", FakeBackend::json(200, records({QJsonObject{{"_doc_id", "Ab-9_x.~"}}})));
    backend.reply("PATCH", "/consent/records/Ab-9_x.~", FakeBackend::json(200, QJsonObject{}));
    EXPECT_FALSE(run([this](auto done) { service->markMilestoneCompleted("_is_mls_pp", &context, done); }));
}

// The token set on the client comes first and the keychain second. With neither, the call fails
// before it reaches the network, hence the request count of 0.
TEST_F(ConsentTest, KeyedRequestsFallBackToTheKeychainAndFailWithoutAnyKey)
{
    backend.reply("POST", "/posthog-mapping", FakeBackend::json(200, QJsonObject{}));
    api->clearApiToken();
    const std::exception_ptr missing = run([this](auto done) { api->savePosthogMapping("d-1", &context, done); });
    ASSERT_TRUE(missing);
    EXPECT_TRUE(errorText(missing).contains(QLatin1String("[ConsentApiService] No API key available")));
    EXPECT_EQ(backend.requestCount(), 0);

    // The same client picks up the key on its next call, so an earlier miss must not be
    // remembered.
    keychain.set("api_key", "keychain-key-5512");
    EXPECT_FALSE(run([this](auto done) { api->savePosthogMapping("d-1", &context, done); }));
    const auto posts = backend.requests("POST", "/posthog-mapping");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].header("X-API-Key"), QByteArray("keychain-key-5512"));
    EXPECT_EQ(posts[0].body, QByteArray(R"({"distinct_id":"d-1"})"));
}

} // namespace
