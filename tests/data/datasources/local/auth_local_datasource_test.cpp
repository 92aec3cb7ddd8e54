#include "core/errors/file_system_exception.h"
#include "core/services/sentry_service.h"
#include "core/services/storage_service.h"
#include "data/datasources/local/auth_local_datasource.h"
#include "data/datasources/local/keychain_credential_store.h"
#include "in_memory_key_value_box.h"
#include "fake_services.h"
#include "in_memory_secure_storage.h"
#include "read_only_folder.h"
#include "temp_dir.h"
#include "wait.h"
#include "console_capture.h"

#include <gtest/gtest.h>

#include <map>

using namespace kestrevan;
using namespace kestrevan::test;

namespace {

const QString kApiKey = QStringLiteral("key-5f1c9a77e0");


// Hands back a different "api_key" than was written, like a keychain that lost the write.
class TamperingStore final : public SecureCredentialStore {
public:
    explicit TamperingStore(platform::SecureStorage *storage) : m_inner(storage) {}
    void read(const QString &key, QObject *context, Done done) const override
    {
        m_inner.read(key, context, [key, done = std::move(done), armed = m_armed](Result result) {
            if (*armed && key == QLatin1String("api_key") && result.value)
                result.value = *result.value + QStringLiteral("-stale");
            done(result);
        });
    }
    void write(const QString &key, const QString &value, QObject *context, Done done) const override
    {
        if (key == QLatin1String("api_key"))
            *m_armed = true;
        m_inner.write(key, value, context, std::move(done));
    }
    void remove(const QString &key, QObject *context, Done done) const override
    {
        m_inner.remove(key, context, std::move(done));
    }

private:
    KeychainCredentialStore m_inner;
    std::shared_ptr<bool> m_armed = std::make_shared<bool>(false);
};

class AuthLocalDataSourceTest : public ::testing::Test {
protected:
    AuthLocalDataSourceTest()
    {
        StorageService::Options options;
        options.directory = dir.path();
        options.openBox = [this](const QString &, const QString &name) {
            auto box = std::make_unique<InMemoryKeyValueBox>(name);
            boxes[name] = box.get();
            return box;
        };
        storage = std::make_unique<StorageService>(errors, options);
        storage->initialize();
    }
    ~AuthLocalDataSourceTest() override
    {
        for (const QString &line : console.lines())
            EXPECT_FALSE(line.contains(kApiKey)) << line.toStdString();
    }

    AuthLocalDataSource source(std::shared_ptr<const SecureCredentialStore> store = nullptr)
    {
        return AuthLocalDataSource(*storage, store ? store : std::make_shared<KeychainCredentialStore>(&keychain));
    }
    InMemoryKeyValueBox &authBox() { return *boxes.at("auth_box"); }

    template <class Call> std::optional<QString> readValue(Call call)
    {
        std::optional<std::optional<QString>> result;
        call(&context, [&](const std::optional<QString> &value) { result = value; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(std::nullopt);
    }

    std::exception_ptr saveSession(const AuthLocalDataSource &s, const std::optional<QString> &token)
    {
        std::optional<std::exception_ptr> result;
        s.saveSession(kApiKey, token, "uid-1", "765", &context,
                      [&](const std::exception_ptr &e) { result = e; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(nullptr);
    }

    AuthLocalDataSource::MigrationResult migrate(const AuthLocalDataSource &s)
    {
        std::optional<AuthLocalDataSource::MigrationResult> result;
        s.migrateLegacyLocalStoreCredentials(&context, [&](const auto &r) { result = r; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(AuthLocalDataSource::MigrationResult{});
    }

    TempDir dir;
    std::map<QString, InMemoryKeyValueBox *> boxes;
    RecordingErrorSink errors;
    std::unique_ptr<StorageService> storage;
    InMemorySecureStorage keychain;
    QObject context;
    // Every console line of the test, to check that no secret is ever printed.
    test::ConsoleCapture console;
};

} // namespace

TEST_F(AuthLocalDataSourceTest, ReadsGiveNothingForMissingEmptyOrFailedEntries)
{
    const auto s = source();
    auto apiKey = [&] { return readValue([&](QObject *c, auto done) { s.getApiKey(c, done); }); };
    EXPECT_EQ(apiKey(), std::nullopt);
    keychain.set("api_key", "");
    EXPECT_EQ(apiKey(), std::nullopt);
    keychain.set("api_key", kApiKey);
    keychain.set("firebase_token", "ft");
    EXPECT_EQ(apiKey(), kApiKey);
    EXPECT_EQ(readValue([&](QObject *c, auto done) { s.getFirebaseToken(c, done); }), QString("ft"));

    keychain.setFailReads(true);
    EXPECT_EQ(apiKey(), std::nullopt);
    EXPECT_TRUE(console.lines().contains("[AuthLocal] secure storage read failed (api_key): injected read failure"));
}

TEST_F(AuthLocalDataSourceTest, SteamIdFallsBackToTheLocalCopy)
{
    const auto s = source();
    auto steamId = [&] { return readValue([&](QObject *c, auto done) { s.getSteamId(c, done); }); };
    EXPECT_EQ(steamId(), std::nullopt);
    storage->saveAuthMetadata("uid-1", "765");
    EXPECT_EQ(steamId(), QString("765"));
    keychain.set("steam_id", "766");
    EXPECT_EQ(steamId(), QString("766"));
    keychain.setFailReads(true);
    EXPECT_EQ(steamId(), QString("765"));
    EXPECT_EQ(readValue([&](QObject *c, auto done) { s.getFirebaseUidFromLocalStore(c, done); }),
              QString("uid-1"));
}

TEST_F(AuthLocalDataSourceTest, SaveSessionStoresEverythingAndDropsAStaleToken)
{
    const auto s = source();
    EXPECT_EQ(saveSession(s, QString("ft-1")), nullptr);
    EXPECT_EQ(
        keychain.entries(),
        (QHash<QString, QString>{{"steam_id", "765"}, {"api_key", kApiKey}, {"firebase_token", "ft-1"}}));
    EXPECT_EQ(storage->getAuthSteamId(), QString("765"));
    EXPECT_EQ(storage->getAuthFirebaseUid(), QString("uid-1"));
    EXPECT_FALSE(authBox().contains("api_key"));

    EXPECT_EQ(saveSession(s, QString("")), nullptr);
    EXPECT_FALSE(keychain.entries().contains("firebase_token"));
    EXPECT_EQ(keychain.operations().mid(3),
              (QStringList{"write:steam_id", "write:api_key", "delete:firebase_token"}));
}

TEST_F(AuthLocalDataSourceTest, AKeychainFailingOnAnyWriteLeavesNoPartialSignIn)
{
    for (int failing = 1; failing <= 3; ++failing) {
        SCOPED_TRACE(failing);
        keychain.set("firebase_token", "from-an-earlier-sign-in");
        authBox().clear();
        keychain.failOnWrite(failing);
        const std::exception_ptr error = saveSession(source(), QString("ft-1"));
        ASSERT_NE(error, nullptr);
        try {
            std::rethrow_exception(error);
        } catch (const SecureStorageUnavailableException &e) {
            EXPECT_STREQ(
                e.what(),
                "Couldn't save your sign-in securely: the system credential store is unavailable. Restart "
                "the app and try again; on Linux, make sure a keyring service (GNOME Keyring or KWallet) is "
                "running.");
        } catch (...) {
            FAIL() << "expected SecureStorageUnavailableException";
        }
        EXPECT_TRUE(keychain.entries().isEmpty());
        EXPECT_TRUE(authBox().keys().isEmpty());
        EXPECT_TRUE(console.lines().contains("[AuthLocal] secure storage write failed: injected write failure"));
    }
}

TEST_F(AuthLocalDataSourceTest, AFailedMetadataWriteComesBackAsThrown)
{
    authBox().setFailWrites(true);
    const std::exception_ptr error = saveSession(source(), std::nullopt);
    EXPECT_THROW(std::rethrow_exception(error), InjectedFailure);
}

// The store writes its boxes behind: a sign-in answers once its metadata is on disk, and a disk
// that refuses it fails the sign-in as a failing box did.
TEST(AuthLocalDataSourceOnDisk, ASignInAnswersOnceItsMetadataIsOnDiskAndFailsWhenTheDiskDoes)
{
    TempDir dir;
    RecordingErrorSink errors;
    InMemorySecureStorage keychain;
    QObject context;
    StorageService storage(errors, {dir.path(), {}});
    storage.initialize();
    const AuthLocalDataSource source(storage, std::make_shared<KeychainCredentialStore>(&keychain));
    auto save = [&](const QString &steamId) {
        std::optional<std::exception_ptr> result;
        source.saveSession(kApiKey, std::nullopt, "uid-1", steamId, &context,
                           [&](const std::exception_ptr &e) { result = e; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(nullptr);
    };

    EXPECT_EQ(save("765"), nullptr);
    EXPECT_TRUE(dir.read("auth_box.box.json").contains("\"steam_id\":\"765\""));

    ReadOnlyFolder readOnly(dir.path());
    if (!readOnly.isReadOnly())
        GTEST_SKIP() << "this system lets the process create files in a folder it made read-only";
    EXPECT_THROW(std::rethrow_exception(save("766")), FileSystemException);
}

TEST_F(AuthLocalDataSourceTest, ClearDeletesEveryEntryEvenWhenOneDeleteFails)
{
    keychain.set("steam_id", "765");
    keychain.set("api_key", kApiKey);
    storage->saveAuthMetadata("uid-1", "765");
    storage->cacheString("game_analysis_42", "{}");

    std::optional<std::exception_ptr> result;
    keychain.setFailDeletes(true);
    source().clear(&context, [&](const std::exception_ptr &e) { result = e; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, nullptr);
    EXPECT_EQ(keychain.operations(),
              (QStringList{"delete:api_key", "delete:firebase_token", "delete:steam_id"}));
    EXPECT_EQ(console.lines().filter("[AuthLocal] secure storage delete failed (").size(), 3);
    EXPECT_TRUE(authBox().keys().isEmpty()); // the session is cleared anyway
    EXPECT_EQ(storage->getCachedString("game_analysis_42"), std::nullopt);

    keychain.setFailDeletes(false);
    result.reset();
    source().clear(&context, [&](const std::exception_ptr &e) { result = e; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(keychain.entries().isEmpty());
}

TEST_F(AuthLocalDataSourceTest, LegacyMigrationOutcomes)
{
    using M = LegacyCredentialMigration;
    using Entries = QHash<QString, QString>;
    struct Case {
        const char *name;
        Entries legacy;   // in auth_box
        Entries keychain; // before
        int failWrite = 0;
        bool failReads = false;
        bool tamper = false;
        M outcome;
        Entries after; // keychain after
        bool keychainWritten = false;
    };
    const Entries full = {{"steam_id", "765"}, {"api_key", kApiKey}, {"firebase_token", "ft"}};
    const Case cases[] = {
        {"nothing legacy", {{"steam_id", "765"}}, {}, 0, false, false, M::none, {}},
        {"no steam id",
         {{"api_key", kApiKey}, {"firebase_token", "ft"}},
         {{"api_key", "other"}},
         0,
         false,
         false,
         M::dropped,
         {{"api_key", "other"}}},
        {"token without key",
         {{"steam_id", "765"}, {"firebase_token", "ft"}},
         {},
         0,
         false,
         false,
         M::dropped,
         {}},
        {"already in the keychain",
         {{"steam_id", "765"}, {"api_key", kApiKey}},
         {{"api_key", kApiKey}},
         0,
         false,
         false,
         M::duplicateRemoved,
         {{"api_key", kApiKey}}},
        {"moved", full, {}, 0, false, false, M::moved, full, true},
        {"moved over another key", full, {{"api_key", "other"}}, 0, false, false, M::moved, full, true},
        {"moved without a token",
         {{"steam_id", "765"}, {"api_key", kApiKey}},
         {{"firebase_token", "old"}},
         0,
         false,
         false,
         M::moved,
         {{"steam_id", "765"}, {"api_key", kApiKey}},
         true},
        {"write fails", full, {{"firebase_token", "old"}}, 2, false, false, M::dropped, {}, true},
        {"read fails", full, {{"api_key", "other"}}, 0, true, false, M::dropped, {}},
        {"read-back differs", full, {}, 0, false, true, M::dropped, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InMemorySecureStorage store;
        for (auto it = c.keychain.cbegin(); it != c.keychain.cend(); ++it)
            store.set(it.key(), it.value());
        store.failOnWrite(c.failWrite);
        store.setFailReads(c.failReads);
        authBox().clear();
        for (auto it = c.legacy.cbegin(); it != c.legacy.cend(); ++it)
            authBox().put(it.key(), it.value());
        const int compactions = authBox().compactCount();

        std::shared_ptr<const SecureCredentialStore> credentials =
            c.tamper ? std::shared_ptr<const SecureCredentialStore>(std::make_shared<TamperingStore>(&store))
                     : std::make_shared<KeychainCredentialStore>(&store);
        const auto result = migrate(source(credentials));

        EXPECT_EQ(result.outcome, c.outcome) << legacyCredentialMigrationName(result.outcome).toStdString();
        EXPECT_EQ(result.error, nullptr);
        EXPECT_EQ(store.entries(), c.after);
        EXPECT_EQ(!store.operations().filter("write:").isEmpty(), c.keychainWritten)
            << store.operations().join(' ').toStdString();
        // auth_box never holds a secret afterwards, and its file is rewritten.
        EXPECT_FALSE(authBox().contains("api_key"));
        EXPECT_FALSE(authBox().contains("firebase_token"));
        EXPECT_EQ(authBox().compactCount(), compactions + 1);
        EXPECT_EQ(storage->getAuthSteamId(),
                  c.legacy.contains("steam_id") ? std::optional<QString>("765") : std::nullopt);
        EXPECT_TRUE(console.lines().contains("[AuthLocal] legacy credential migration: " +
                                      legacyCredentialMigrationName(c.outcome)));
    }
}

TEST_F(AuthLocalDataSourceTest, AFailedPurgeComesBackWithTheOutcome)
{
    authBox().put("steam_id", "765");
    authBox().put("api_key", kApiKey);
    authBox().setFailWrites(true);
    const auto result = migrate(source());
    EXPECT_EQ(result.outcome, LegacyCredentialMigration::moved);
    EXPECT_THROW(std::rethrow_exception(result.error), InjectedFailure);
}

TEST_F(AuthLocalDataSourceTest, ASignInOutlivesItsCallerButDoesNotAnswerIt)
{
    auto gone = std::make_unique<QObject>();
    bool answered = false;
    source().saveSession(kApiKey, std::nullopt, "uid-1", "765", gone.get(),
                         [&](const auto &) { answered = true; });
    gone.reset();
    ASSERT_TRUE(waitUntil([&] { return storage->getAuthSteamId().has_value(); }));
    drainEvents();
    EXPECT_FALSE(answered);
    // Finished whole, not cut off half-way.
    EXPECT_EQ(keychain.entries(), (QHash<QString, QString>{{"steam_id", "765"}, {"api_key", kApiKey}}));
    EXPECT_EQ(storage->getAuthFirebaseUid(), QString("uid-1"));
}

TEST_F(AuthLocalDataSourceTest, WithoutAKeychainServiceSignInFailsCleanly)
{
    const std::exception_ptr error = saveSession(
        AuthLocalDataSource(*storage, std::make_shared<KeychainCredentialStore>(nullptr)), QString("ft"));
    EXPECT_THROW(std::rethrow_exception(error), SecureStorageUnavailableException);
    EXPECT_TRUE(authBox().keys().isEmpty());
}
