#pragma once

#include "platform/secure_storage.h"

#include <QHash>
#include <QStringList>

namespace kestrevan::test {

// A keyring held in memory. Answers arrive from the event loop, like a real keyring's. Failures
// can be injected per operation; a failed call changes nothing.
class InMemorySecureStorage final : public platform::SecureStorage {
public:
    void read(const QString &key, QObject *context, Done done) override;
    void write(const QString &key, const QString &value, QObject *context, Done done) override;
    void remove(const QString &key, QObject *context, Done done) override;

    // The n-th write from now (1 = the next one) fails; 0 turns this off.
    void failOnWrite(int n) { m_failWriteAt = n; }
    void setFailReads(bool fail) { m_failReads = fail; }
    void setFailWrites(bool fail) { m_failWrites = fail; }
    void setFailDeletes(bool fail) { m_failDeletes = fail; }

    // Direct access for arranging and checking state.
    QHash<QString, QString> entries() const { return m_entries; }
    void set(const QString &key, const QString &value) { m_entries.insert(key, value); }
    // "read:key", "write:key", "delete:key", in call order (values are never logged).
    QStringList operations() const { return m_operations; }

private:
    void answer(QObject *context, Done done, platform::SecureStorageResult result);

    QHash<QString, QString> m_entries;
    QStringList m_operations;
    int m_failWriteAt = 0;
    bool m_failReads = false;
    bool m_failWrites = false;
    bool m_failDeletes = false;
};

} // namespace kestrevan::test
