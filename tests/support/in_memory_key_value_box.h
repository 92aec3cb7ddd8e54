#pragma once

#include "core/services/key_value_box.h"

#include <QHash>

#include <stdexcept>

namespace kestrevan::test {

// A key-value box held in memory, with switchable read and write failures.
class InMemoryKeyValueBox final : public KeyValueBox {
public:
    explicit InMemoryKeyValueBox(QString name = QStringLiteral("box")) : m_name(std::move(name)) {}

    QString name() const override { return m_name; }
    std::optional<QJsonValue> get(const QString &key) const override;
    QStringList keys() const override;
    void put(const QString &key, const QJsonValue &value) override;
    void remove(const QStringList &keys) override;
    void clear() override;
    void compact() override;

    void setFailReads(bool fail) { m_failReads = fail; }
    void setFailWrites(bool fail) { m_failWrites = fail; }
    int writeCount() const { return m_writes; } // successful put/remove/clear calls
    int compactCount() const { return m_compactions; }

private:
    void checkWrite();

    QString m_name;
    QHash<QString, QJsonValue> m_values;
    bool m_failReads = false;
    bool m_failWrites = false;
    int m_writes = 0;
    int m_compactions = 0;
};

// Thrown by the in-memory fakes when a failure was switched on.
class InjectedFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace kestrevan::test
