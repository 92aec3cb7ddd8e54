/*
 * Puts each credential call through a fixed row of gates before the host's secure storage sees it:
 * the context check, then for a write the NUL check, then the lookup of the service, made anew on
 * each call. A call that passes hands `done` to the service, which then owes the answer. A call
 * stopped at a later gate is answered by a queued failure instead.
 */
#include "data/datasources/local/keychain_credential_store.h"

#include "platform/secure_storage.h"

#include <QObject>

namespace kestrevan {

// Needs a non-null `context`, so callers go through refuseWithoutContext first. The failure is
// queued on that object, and Qt drops it if the object is destroyed before its turn comes.
void KeychainCredentialStore::fail(QObject *context, Done done, const QString &error)
{
    // Answer later, like a real keychain, so callers see one behaviour.
    QMetaObject::invokeMethod(
        context, [done = std::move(done), error] { done({false, std::nullopt, error}); }, Qt::QueuedConnection);
}

bool KeychainCredentialStore::refuseWithoutContext(QObject *context, const Done &done)
{
    if (context)
        return false;
    // `done` may be empty here; the call is still refused.
    if (done)
        done({false, std::nullopt, QStringLiteral("no context to answer on")});
    return true;
}

void KeychainCredentialStore::read(const QString &key, QObject *context, Done done) const
{
    if (refuseWithoutContext(context, done))
        return;
    if (auto *s = storage())
        s->read(key, context, std::move(done));
    else
        fail(context, std::move(done), unavailable());
}

void KeychainCredentialStore::write(const QString &key, const QString &value, QObject *context,
                                    Done done) const
{
    if (refuseWithoutContext(context, done))
        return;
    // The keyring keeps text up to its first NUL: such a value would read back cut.
    if (value.contains(QChar(u'\0')))
        return fail(context, std::move(done),
                    QStringLiteral("the value holds a NUL character, which the keychain cannot store"));
    if (auto *s = storage())
        s->write(key, value, context, std::move(done));
    else
        fail(context, std::move(done), unavailable());
}

void KeychainCredentialStore::remove(const QString &key, QObject *context, Done done) const
{
    if (refuseWithoutContext(context, done))
        return;
    if (auto *s = storage())
        s->remove(key, context, std::move(done));
    else
        fail(context, std::move(done), unavailable());
}

QString KeychainCredentialStore::unavailable()
{
    return QStringLiteral("the system credential store is not available");
}

} // namespace kestrevan
