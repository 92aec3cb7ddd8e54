#include "data/datasources/local/auth_local_datasource.h"

#include "core/services/storage_service.h"
#include "core/utils/constant_time.h"
#include "core/utils/future_result.h"
#include "data/datasources/local/keychain_credential_store.h"

#include <QDebug>
#include <QList>
#include <QObject>
#include <QPointer>

namespace kestrevan {

namespace {

using Store = std::shared_ptr<const SecureCredentialStore>;
using Result = SecureCredentialStore::Result;

const QString kSteamId = QString::fromLatin1(AuthLocalDataSource::kSteamIdKey);
const QString kApiKey = QString::fromLatin1(AuthLocalDataSource::kApiKeyKey);
const QString kFirebaseToken = QString::fromLatin1(AuthLocalDataSource::kFirebaseTokenKey);

void debugLine(const QString &line)
{
    qDebug().noquote() << line;
}

// Runs `work` from the event loop, so every answer arrives later, like a keychain's.
void postLater(QObject *context, std::function<void()> work)
{
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

// A multi-step operation runs to its end even when the caller's context goes away, so the keychain
// and auth_box are never left half-written; only the caller's answer is then dropped.
class Operation {
public:
    explicit Operation(QObject *caller) : m_caller(caller), m_guard(new QObject) {}

    QObject *guard() const { return m_guard; }
    // Ends the operation: `answer` runs only while the caller is still there.
    void finish(const std::function<void()> &answer) const
    {
        m_guard->deleteLater();
        if (m_caller)
            answer();
    }

private:
    QPointer<QObject> m_caller;
    QObject *m_guard;
};

struct KeychainStep {
    bool isWrite;
    QString key;
    QString value;
};

// Runs the steps in order and stops at the first failure, whose error `done` gets.
void runSteps(const Store &store, QList<KeychainStep> steps, QObject *context,
              std::function<void(const std::optional<QString> &failure)> done)
{
    if (steps.isEmpty())
        return done(std::nullopt);
    const KeychainStep step = steps.takeFirst();
    auto next = [store, steps = std::move(steps), context, done](const Result &result) {
        if (!result.ok)
            return done(result.error);
        runSteps(store, steps, context, done);
    };
    if (step.isWrite)
        store->write(step.key, step.value, context, std::move(next));
    else
        store->remove(step.key, context, std::move(next));
}

// Deletes the three entries, each in its own attempt: a failed delete does not stop the others.
void deleteAll(const Store &store, QObject *context, std::function<void()> done, int index = 0)
{
    static const QString keys[] = {kApiKey, kFirebaseToken, kSteamId};
    if (index == int(std::size(keys)))
        return done();
    const QString key = keys[index];
    store->remove(key, context, [store, context, done, index, key](const Result &result) {
        if (!result.ok)
            debugLine(
                QStringLiteral("[AuthLocal] secure storage delete failed (%1): %2").arg(key, result.error));
        deleteAll(store, context, done, index + 1);
    });
}

} // namespace

QString legacyCredentialMigrationName(LegacyCredentialMigration outcome)
{
    switch (outcome) {
    case LegacyCredentialMigration::none:
        return QStringLiteral("none");
    case LegacyCredentialMigration::moved:
        return QStringLiteral("moved");
    case LegacyCredentialMigration::duplicateRemoved:
        return QStringLiteral("duplicateRemoved");
    case LegacyCredentialMigration::dropped:
        return QStringLiteral("dropped");
    }
    return QStringLiteral("unknown");
}

AuthLocalDataSource::AuthLocalDataSource(StorageService &storage,
                                         std::shared_ptr<const SecureCredentialStore> store)
    : m_storage(storage),
      m_store(store ? std::move(store) : std::make_shared<KeychainCredentialStore>(nullptr))
{
}

void AuthLocalDataSource::readEntry(const QString &key, QObject *context, ValueDone done) const
{
    m_store->read(key, context, [key, done = std::move(done)](const Result &result) {
        if (!result.ok) {
            debugLine(
                QStringLiteral("[AuthLocal] secure storage read failed (%1): %2").arg(key, result.error));
            return done(std::nullopt);
        }
        done(result.value && !result.value->isEmpty() ? result.value : std::nullopt);
    });
}

void AuthLocalDataSource::getApiKey(QObject *context, ValueDone done) const
{
    readEntry(kApiKey, context, std::move(done));
}

void AuthLocalDataSource::getFirebaseToken(QObject *context, ValueDone done) const
{
    readEntry(kFirebaseToken, context, std::move(done));
}

void AuthLocalDataSource::getSteamId(QObject *context, ValueDone done) const
{
    StorageService *storage = &m_storage;
    readEntry(kSteamId, context, [storage, done = std::move(done)](const std::optional<QString> &value) {
        if (value)
            return done(value);
        std::optional<QString> fallback;
        try {
            fallback = storage->getAuthSteamId();
        } catch (const std::exception &e) {
            debugLine(QStringLiteral("[AuthLocal] local store read failed (steam_id): %1")
                          .arg(QString::fromUtf8(e.what())));
        }
        done(fallback);
    });
}

void AuthLocalDataSource::getFirebaseUidFromLocalStore(QObject *context, ValueDone done) const
{
    StorageService *storage = &m_storage;
    postLater(context, [storage, done = std::move(done)] {
        std::optional<QString> uid;
        try {
            uid = storage->getAuthFirebaseUid();
        } catch (const std::exception &e) {
            debugLine(QStringLiteral("[AuthLocal] local store read failed (firebase_uid): %1")
                          .arg(QString::fromUtf8(e.what())));
        }
        done(uid);
    });
}

void AuthLocalDataSource::saveSession(const QString &apiKey, const std::optional<QString> &firebaseToken,
                                      const std::optional<QString> &firebaseUid, const QString &steamId,
                                      QObject *context, Done done) const
{
    QList<KeychainStep> steps = {{true, kSteamId, steamId}, {true, kApiKey, apiKey}};
    if (firebaseToken && !firebaseToken->isEmpty())
        steps.append({true, kFirebaseToken, *firebaseToken});
    else
        steps.append({false, kFirebaseToken, {}}); // no token of an earlier sign-in survives

    StorageService *storage = &m_storage;
    const Store store = m_store;
    const Operation operation(context);
    runSteps(store, steps, operation.guard(),
             [store, storage, operation, firebaseUid, steamId, done](const std::optional<QString> &failure) {
                 if (failure) {
                     debugLine(QStringLiteral("[AuthLocal] secure storage write failed: %1").arg(*failure));
                     return deleteAll(store, operation.guard(), [operation, done] {
                         operation.finish(
                             [done] { done(std::make_exception_ptr(SecureStorageUnavailableException())); });
                     });
                 }
                 std::exception_ptr error;
                 try {
                     storage->saveAuthMetadata(firebaseUid, steamId);
                 } catch (...) {
                     error = std::current_exception();
                 }
                 if (error)
                     return operation.finish([done, error] { done(error); });
                 // The sign-in holds once its metadata is on disk: the store writes it later, and a
                 // failed write must still fail the sign-in.
                 QFuture<void> written = storage->flush();
                 onFutureResult(written, operation.guard(), [operation, done, written]() mutable {
                     std::exception_ptr failure;
                     try {
                         written.waitForFinished(); // rethrows what the write failed with
                     } catch (...) {
                         failure = std::current_exception();
                     }
                     operation.finish([done, failure] { done(failure); });
                 });
             });
}

void AuthLocalDataSource::clear(QObject *context, Done done) const
{
    StorageService *storage = &m_storage;
    const Operation operation(context);
    deleteAll(m_store, operation.guard(), [storage, operation, done] {
        std::exception_ptr error;
        try {
            storage->clearAuthSession();
        } catch (...) {
            error = std::current_exception();
        }
        operation.finish([done, error] { done(error); });
    });
}

void AuthLocalDataSource::migrateLegacyLocalStoreCredentials(QObject *context, MigrationDone done) const
{
    using Outcome = LegacyCredentialMigration;
    StorageService *storage = &m_storage;
    const Store store = m_store;
    const Operation operation(context);
    QObject *guard = operation.guard();

    // Steps 5 and 6: purge the legacy keys whatever the outcome, then answer.
    auto finish = [storage, operation, done](Outcome outcome) {
        MigrationResult result{outcome, nullptr};
        try {
            storage->purgeLegacyAuthSecrets();
            debugLine(QStringLiteral("[AuthLocal] legacy credential migration: %1")
                          .arg(legacyCredentialMigrationName(outcome)));
        } catch (...) {
            result.error = std::current_exception();
        }
        operation.finish([done, result] { done(result); });
    };

    std::optional<QString> apiKey;
    std::optional<QString> token;
    std::optional<QString> steamId;
    try {
        apiKey = storage->legacyAuthApiKey();
        token = storage->legacyAuthFirebaseToken();
        if (apiKey || token)
            steamId = storage->getAuthSteamId();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        return postLater(guard, [operation, done, error] {
            operation.finish([done, error] { done({Outcome::none, error}); });
        });
    }

    if (!apiKey && !token)
        return postLater(guard, [finish] { finish(Outcome::none); });
    if (!apiKey || !steamId)
        return postLater(guard, [finish] { finish(Outcome::dropped); }); // the keychain is not touched

    // Any failure from here on discards the legacy secrets and whatever the keychain holds.
    auto failed = [store, guard, finish](const QString &error) {
        debugLine(QStringLiteral("[AuthLocal] legacy credential migration failed: %1").arg(error));
        deleteAll(store, guard, [finish] { finish(Outcome::dropped); });
    };

    const QString key = *apiKey;
    store->read(kApiKey, guard, [=](const Result &current) {
        if (!current.ok)
            return failed(current.error);
        if (current.value && constantTimeEquals(*current.value, key))
            return finish(Outcome::duplicateRemoved);

        QList<KeychainStep> steps = {{true, kSteamId, *steamId}, {true, kApiKey, key}};
        steps.append(token ? KeychainStep{true, kFirebaseToken, *token}
                           : KeychainStep{false, kFirebaseToken, {}});
        runSteps(store, steps, guard, [=](const std::optional<QString> &failure) {
            if (failure)
                return failed(*failure);
            store->read(kApiKey, guard, [=](const Result &readBack) {
                if (!readBack.ok)
                    return failed(readBack.error);
                if (!readBack.value || !constantTimeEquals(*readBack.value, key))
                    return failed(QStringLiteral("secure storage read-back mismatch"));
                finish(Outcome::moved);
            });
        });
    });
}

} // namespace kestrevan
