#pragma once

#include <QFuture>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrevan {

// One named box of the key-value store: text keys to plain JSON values (booleans, numbers,
// texts, objects, arrays). Failures (an unreadable or unwritable file) are thrown; a box that
// writes its changes later gives their failures through flush() instead.
class KeyValueBox {
public:
    virtual ~KeyValueBox() = default;

    virtual QString name() const = 0;

    // The value under `key`, or nothing when absent.
    virtual std::optional<QJsonValue> get(const QString &key) const = 0;
    virtual bool contains(const QString &key) const { return get(key).has_value(); }
    virtual QStringList keys() const = 0;

    virtual void put(const QString &key, const QJsonValue &value) = 0;
    // Deletes the given keys in one write; missing keys are ignored.
    virtual void remove(const QStringList &keys) = 0;
    virtual void clear() = 0;
    // Rewrites the backing file so that deleted values do not linger in it.
    virtual void compact() = 0;

    // Finishes once every change made before the call is on disk, or fails with the write's
    // error. A box that writes each change before returning is always flushed.
    virtual QFuture<void> flush() { return QtFuture::makeReadyFuture(); }
    // Writes what is still pending on the caller's thread and waits for a write under way.
    virtual void close() {}
};

} // namespace kestrevan
