#pragma once

#include "platform/secure_storage.h"

namespace kestrevan::host {

// The system keyring over QtKeychain (Secret Service on Linux). Entries are kept under one
// service name; the plaintext fallback stays off, so with no keyring every call fails instead of
// writing secrets to a settings file.
class SecureStorageImpl final : public platform::SecureStorage {
public:
    static constexpr char kServiceName[] = "Kestrevan";

    explicit SecureStorageImpl(QString service = QString::fromLatin1(kServiceName));

    void read(const QString &key, QObject *context, Done done) override;
    void write(const QString &key, const QString &value, QObject *context, Done done) override;
    void remove(const QString &key, QObject *context, Done done) override;

private:
    QString m_service;
};

} // namespace kestrevan::host
