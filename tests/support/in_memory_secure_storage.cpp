/*
 * Serves keyring calls from a hash: each call is logged, checked for an injected failure and
 * applied at once, while its result goes through answer and arrives later. A write is therefore
 * visible in the entries before its done callback runs.
 */
#include "in_memory_secure_storage.h"

#include <QObject>

namespace kestrevan::test {

namespace {

platform::SecureStorageResult failure(const QString &what)
{
    return {false, std::nullopt, QStringLiteral("injected %1 failure").arg(what)};
}

} // namespace

void InMemorySecureStorage::answer(QObject *context, Done done, platform::SecureStorageResult result)
{
    // Queued even on the same thread, so done cannot run before the caller returns. If context is
    // destroyed first, done is dropped.
    QMetaObject::invokeMethod(
        context, [done = std::move(done), result = std::move(result)] { done(result); }, Qt::QueuedConnection);
}

void InMemorySecureStorage::read(const QString &key, QObject *context, Done done)
{
    m_operations.append(QStringLiteral("read:") + key);
    if (m_failReads)
        return answer(context, std::move(done), failure(QStringLiteral("read")));
    const auto it = m_entries.constFind(key);
    // A missing key is a success without a value, not a failure.
    answer(context, std::move(done),
           {true, it == m_entries.cend() ? std::nullopt : std::optional<QString>(*it), QString()});
}

void InMemorySecureStorage::write(const QString &key, const QString &value, QObject *context, Done done)
{
    m_operations.append(QStringLiteral("write:") + key);
    bool fail = m_failWrites;
    // After failOnWrite(2) the first write lowers the counter to 1, the second lowers it to 0 and
    // fails, and 0 then stays off.
    if (m_failWriteAt > 0 && --m_failWriteAt == 0)
        fail = true;
    if (fail)
        return answer(context, std::move(done), failure(QStringLiteral("write")));
    m_entries.insert(key, value);
    answer(context, std::move(done), {true, std::nullopt, QString()});
}

void InMemorySecureStorage::remove(const QString &key, QObject *context, Done done)
{
    m_operations.append(QStringLiteral("delete:") + key);
    if (m_failDeletes)
        return answer(context, std::move(done), failure(QStringLiteral("delete")));
    m_entries.remove(key);
    answer(context, std::move(done), {true, std::nullopt, QString()});
}

} // namespace kestrevan::test
