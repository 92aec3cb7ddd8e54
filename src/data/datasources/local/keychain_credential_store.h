#pragma once

#include "data/datasources/local/secure_credential_store.h"

namespace kestrevan {

// The sign-in secrets in the system keychain, through the host's secure-storage service. Without
// one (not registered, or a placeholder) every call fails.
class KeychainCredentialStore final : public SecureCredentialStore {
public:
    // The service registered with the platform registry, looked up at each call.
    KeychainCredentialStore() = default;
    // A given service (not owned), e.g. an in-memory one in tests.
    explicit KeychainCredentialStore(platform::SecureStorage *storage) : m_storage(storage) {}

    void read(const QString &key, QObject *context, Done done) const override;
    void write(const QString &key, const QString &value, QObject *context, Done done) const override;
    void remove(const QString &key, QObject *context, Done done) const override;

private:
    platform::SecureStorage *storage() const;
    static void fail(QObject *context, Done done);

    platform::SecureStorage *m_storage = nullptr;
};

} // namespace kestrevan
