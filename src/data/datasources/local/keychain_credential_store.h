#pragma once

#include "data/datasources/local/secure_credential_store.h"

namespace kestrevan {

// The sign-in secrets in the system keychain, through the host's secure-storage service. Without
// one every call fails. A value holding a NUL character is
// refused before anything is written: the keyring would keep only the text before it. A null
// `context` is refused at once: `done` runs with a failure before the call returns, since there is
// nothing to deliver a later answer to, and the keychain is not touched. Every other answer,
// failures included, arrives later through `context`.
class KeychainCredentialStore final : public SecureCredentialStore {
public:
    // `storage` is not owned; null: there is none.
    explicit KeychainCredentialStore(platform::SecureStorage *storage) : m_storage(storage) {}

    void read(const QString &key, QObject *context, Done done) const override;
    void write(const QString &key, const QString &value, QObject *context, Done done) const override;
    void remove(const QString &key, QObject *context, Done done) const override;

private:
    static void fail(QObject *context, Done done, const QString &error);
    // True when `context` is null, after answering `done` with the refusal.
    static bool refuseWithoutContext(QObject *context, const Done &done);
    static QString unavailable();

    platform::SecureStorage *m_storage;
};

} // namespace kestrevan
