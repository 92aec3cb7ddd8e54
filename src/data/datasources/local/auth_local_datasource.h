#pragma once

#include "data/datasources/local/secure_credential_store.h"
#include "data/datasources/local/secure_storage_unavailable_exception.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace kestrevan {

class StorageService;

// What the one-time move of secrets out of auth_box did.
enum class LegacyCredentialMigration {
    none,             // nothing legacy was found
    moved,            // copied into the keychain and verified
    duplicateRemoved, // the keychain already held the same API key
    dropped,          // the legacy secrets could not be used and were discarded
};

QString legacyCredentialMigrationName(LegacyCredentialMigration outcome);

// The signed-in user's secrets ("steam_id", "api_key", "firebase_token") in the keychain, and the
// non-secret sign-in metadata in the store's auth_box. Every operation answers later through
// `done`, on the calling thread, unless `context` is destroyed first. Instances keep no state
// beyond the credential store, so any number may exist at once.
class AuthLocalDataSource {
public:
    using ValueDone = std::function<void(const std::optional<QString> &value)>;
    // `error` is null on success.
    using Done = std::function<void(const std::exception_ptr &error)>;
    struct MigrationResult {
        LegacyCredentialMigration outcome = LegacyCredentialMigration::none;
        // Set when auth_box could not be read or purged; `outcome` then says what happened to the
        // keychain up to that point.
        std::exception_ptr error;
    };
    using MigrationDone = std::function<void(const MigrationResult &result)>;

    static constexpr char kSteamIdKey[] = "steam_id";
    static constexpr char kApiKeyKey[] = "api_key";
    static constexpr char kFirebaseTokenKey[] = "firebase_token";

    // `storage` must outlive the datasource; `store` is the secret store (the system keychain).
    AuthLocalDataSource(StorageService &storage, std::shared_ptr<const SecureCredentialStore> store);

    // The keychain entry, or nothing when it is absent, empty or unreadable. Never fails.
    void getApiKey(QObject *context, ValueDone done) const;
    void getFirebaseToken(QObject *context, ValueDone done) const;
    // The keychain entry, else the copy kept in auth_box.
    void getSteamId(QObject *context, ValueDone done) const;
    void getFirebaseUidFromLocalStore(QObject *context, ValueDone done) const;

    // Stores a sign-in all-or-nothing. When the keychain refuses any step, all three entries are
    // deleted, auth_box is left alone and `done` gets SecureStorageUnavailableException. A failed
    // metadata write comes back as the store threw it.
    void saveSession(const QString &apiKey, const std::optional<QString> &firebaseToken,
                     const std::optional<QString> &firebaseUid, const QString &steamId, QObject *context,
                     Done done) const;

    // Sign-out: deletes the keychain entries, then clears the store's sign-in session.
    void clear(QObject *context, Done done) const;

    // Moves secrets that earlier versions kept in auth_box into the keychain; afterwards auth_box
    // holds no secret, whatever happened.
    void migrateLegacyLocalStoreCredentials(QObject *context, MigrationDone done) const;

private:
    void readEntry(const QString &key, QObject *context, ValueDone done) const;

    StorageService &m_storage;
    std::shared_ptr<const SecureCredentialStore> m_store;
};

} // namespace kestrevan
