#pragma once

#include "platform/secure_storage.h"

#include <QString>

class QObject;

namespace kestrevan {

// Read, write and delete of a text entry in a secret store. Each call answers once, later, on the
// calling thread, through `done`, unless `context` is destroyed first. Deleting a missing entry
// succeeds; reading one gives ok with no value. A null `context` is a caller's mistake: the call
// is refused with a failure given at once, before it returns.
class SecureCredentialStore {
public:
    using Result = platform::SecureStorageResult;
    using Done = platform::SecureStorage::Done;

    virtual ~SecureCredentialStore() = default;

    virtual void read(const QString &key, QObject *context, Done done) const = 0;
    virtual void write(const QString &key, const QString &value, QObject *context, Done done) const = 0;
    virtual void remove(const QString &key, QObject *context, Done done) const = 0;
};

} // namespace kestrevan
