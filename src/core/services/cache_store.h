#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class Clock;
class WriteBehind;

// How many entries a feature cache keeps and which go first: the least recently used.
struct CacheBounds {
    int maxEntries = 1;  // at least 1
    qint64 maxBytes = 0; // the values' total size; 0: no byte bound
    enum class Recency {
        Written, // only a write renews an entry
        Used,    // a read renews it too
    };
    Recency recency = Recency::Used;
};

// A feature's cache of values that grow with use (analyses, match history), kept out of the
// shared boxes so that their size never slows or endangers the settings: one file per entry,
// "<hex of the key>.entry", in a folder of the feature's own. A file holds a header with the
// value's CRC-32 and the value's bytes, as the feature gave them. Changes are made in memory at
// once (a read right after sees them) and written by a worker within FileKeyValueBox::kFlushDelay,
// at flush() or at close(); each entry file is replaced whole, as a box is. A failed write keeps
// the change in memory, is reported once until a write succeeds and is tried again at the next
// flush. An entry file that does not read back (torn, altered, not a plain file) is dropped
// alone and reported. The order of use survives restarts as the files' modification times.
// Only the holder of the store's lock may open a cache.
class CacheStore {
public:
    static constexpr char kEntrySuffix[] = ".entry";
    static constexpr int kMaxKeyBytes = 120;
    // The largest value read back when the cache has no byte bound.
    static constexpr qint64 kMaxValueBytes = 64 * 1024 * 1024;

    struct Options {
        QString directory; // created when missing
        CacheBounds bounds;
        Clock *clock = nullptr; // default: the process clock
        std::function<void(const QString &error)> reportWriteFailure{};
        std::function<void(const QString &error, const QString &key)> reportCorruptEntry{};
    };

    // Indexes the entry files in the folder, removes the temporary copies of writes a crash cut
    // short and the entries past the bounds. Never throws for the folder: a cache whose folder
    // cannot be made or read starts empty and reports its writes failing.
    explicit CacheStore(Options options);
    ~CacheStore();
    CacheStore(const CacheStore &) = delete;
    CacheStore &operator=(const CacheStore &) = delete;

    // Keeps `value` under `key`, then removes the least recently used entries past the bounds. A
    // value larger than the byte bound is not kept (nor an older value under its key). Throws
    // std::invalid_argument for an empty key or one longer than kMaxKeyBytes in UTF-8.
    void put(const QString &key, const QByteArray &value);
    // The value, from memory while its write is pending, otherwise read from its file on this
    // thread (a plain read: the bytes are the feature's to decode, on a worker when large).
    std::optional<QByteArray> get(const QString &key);
    bool contains(const QString &key) const { return m_entries.contains(key); }
    // Least recently used first.
    QStringList keys() const;
    qint64 totalBytes() const { return m_totalBytes; }
    void remove(const QString &key);
    void clear();

    // As KeyValueBox::flush and close.
    QFuture<void> flush();
    void close();

    QString directory() const { return m_options.directory; }
    QString filePath(const QString &key) const;

private:
    struct Entry {
        qint64 bytes = 0;
        quint64 lastUse = 0;
    };
    // What the next write does to one entry's file.
    struct Change {
        enum class Kind { Write, Remove, Touch };
        Kind kind = Kind::Write;
        QByteArray value;
        QDateTime stamp; // the file's modification time: the entry's last use
    };

    void index();
    void renew(const QString &key);
    void evictPastBounds();
    void change(const QString &key, Change change);
    std::optional<QByteArray> pendingValue(const QString &key, bool *known) const;

    Options m_options;
    Clock &m_clock;
    QHash<QString, Entry> m_entries;
    qint64 m_totalBytes = 0;
    quint64 m_uses = 0;
    QHash<QString, Change> m_pending; // not yet handed to a write
    QHash<QString, Change> m_writing; // the write under way
    std::unique_ptr<WriteBehind> m_writer;
};

} // namespace kestrevan
