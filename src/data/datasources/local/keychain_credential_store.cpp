#include "data/datasources/local/keychain_credential_store.h"

#include "platform/platform_registry.h"

#include <QObject>

namespace kestrevan {

platform::SecureStorage *KeychainCredentialStore::storage() const
{
    if (m_storage)
        return m_storage;
    return platform::PlatformRegistry::instance().find<platform::SecureStorage>(
        platform::ServiceKind::SecureStorage);
}

void KeychainCredentialStore::fail(QObject *context, Done done)
{
    // Answer later, like a real keychain, so callers see one behaviour.
    QMetaObject::invokeMethod(
        context,
        [done = std::move(done)] {
            done({false, std::nullopt, QStringLiteral("the system credential store is not available")});
        },
        Qt::QueuedConnection);
}

void KeychainCredentialStore::read(const QString &key, QObject *context, Done done) const
{
    if (auto *s = storage())
        s->read(key, context, std::move(done));
    else
        fail(context, std::move(done));
}

void KeychainCredentialStore::write(const QString &key, const QString &value, QObject *context,
                                    Done done) const
{
    if (auto *s = storage())
        s->write(key, value, context, std::move(done));
    else
        fail(context, std::move(done));
}

void KeychainCredentialStore::remove(const QString &key, QObject *context, Done done) const
{
    if (auto *s = storage())
        s->remove(key, context, std::move(done));
    else
        fail(context, std::move(done));
}

} // namespace kestrevan
