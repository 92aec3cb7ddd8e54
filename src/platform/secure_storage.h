#pragma once

#include "platform/platform_service.h"

#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace kestrevan::platform {

// Outcome of one secure-storage call. `value` is set by a successful read of an existing entry.
struct SecureStorageResult {
    bool ok = false;
    std::optional<QString> value;
    QString error;
};

// The system's credential store (a keyring). Calls complete asynchronously; `done` runs once on
// the calling thread unless `context` is destroyed first.
class SecureStorage : public PlatformService {
public:
    using Done = std::function<void(const SecureStorageResult &)>;

    SecureStorage() : PlatformService(ServiceKind::SecureStorage) {}

    virtual void read(const QString &key, QObject *context, Done done) = 0;
    virtual void write(const QString &key, const QString &value, QObject *context, Done done) = 0;
    // Deleting a missing entry succeeds.
    virtual void remove(const QString &key, QObject *context, Done done) = 0;
};

} // namespace kestrevan::platform
