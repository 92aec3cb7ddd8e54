#pragma once

#include "data/datasources/local/secure_credential_store.h"

#include <functional>

namespace kestrevan {

// The sign-in secrets in the system keychain, through the host's secure-storage service. Without
// one every call fails. A value holding a NUL character is
// refused before anything is written: the keyring would keep only the text before it. A null
// `context` is refused at once: `done` runs with a failure before the call returns, since there is
// nothing to deliver a later answer to, and the keychain is not touched. Every other answer,
// failures included, arrives later through `context`.
class KeychainCredentialStore final : public SecureCredentialStore {
public:
    // Gives the host's secure-storage service at each call (not owned; null: there is none).
    using Storage = std::function<platform::SecureStorage *()>;

    explicit KeychainCredentialStore(Storage storage) : m_storage(std::move(storage)) {}
    // Always `storage`.
    explicit KeychainCredentialStore(platform::SecureStorage *storage)
        : KeychainCredentialStore(Storage([storage] { return storage; }))
    {
    }

    void read(const QString &key, QObject *context, Done done) const override;
    void write(const QString &key, const QString &value, QObject *context, Done done) const override;
    void remove(const QString &key, QObject *context, Done done) const override;

private:
    static void fail(QObject *context, Done done, const QString &error);
    // True when `context` is null, after answering `done` with the refusal.
    static bool refuseWithoutContext(QObject *context, const Done &done);
    static QString unavailable();

    platform::SecureStorage *storage() const { return m_storage ? m_storage() : nullptr; }

    Storage m_storage;
};

} // namespace kestrevan
