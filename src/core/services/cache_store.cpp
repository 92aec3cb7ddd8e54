/*
 * Keeps each value in a checksummed file of its own, while an index in memory holds the entries'
 * sizes and order of use. Stores, removals and renewing reads queue at most one change per key in
 * m_pending; when a write starts, the whole set moves to m_writing and a self-contained job
 * applies it to the folder. get() consults both sets before the disk, so a change is visible
 * before it is written. When a job fails, its changes return to m_pending unless newer ones
 * supersede them. Evictions go through remove() and so take the same path.
 */
#include "core/services/cache_store.h"

#include "core/errors/file_system_exception.h"
#include "core/services/file_key_value_box.h"
#include "core/services/write_behind.h"
#include "core/utils/atomic_file_write.h"
#include "core/utils/clock.h"
#include "core/utils/plain_file_reader.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace kestrevan {

namespace {

constexpr char kCacheEntryMagic[] = "kvcache1";
constexpr qsizetype kCacheHeaderBytes = 8 + 4; // magic, CRC-32 of the value (big-endian)

// Covers the bytes from `from` to the end; an empty range gives 0. zlib takes the length as a
// 32-bit uInt, so longer data is fed in chunks of at most 1 GiB, each continuing the sum of the
// one before.
quint32 cacheCrc(const QByteArray &bytes, qsizetype from = 0)
{
    uLong crc = ::crc32(0L, Z_NULL, 0);
    const auto *data = reinterpret_cast<const Bytef *>(bytes.constData()) + from;
    for (qsizetype left = bytes.size() - from; left > 0;) {
        const uInt chunk = uInt(std::min<qsizetype>(left, 1 << 30));
        crc = ::crc32(crc, data, chunk);
        data += chunk;
        left -= chunk;
    }
    return quint32(crc);
}

QByteArray encodeCacheEntry(const QByteArray &value)
{
    QByteArray file;
    file.reserve(kCacheHeaderBytes + value.size());
    // Exactly 8 bytes: the array's closing zero stays out, which puts the checksum at offset 8 and
    // the value at offset 12.
    file.append(kCacheEntryMagic, 8);
    const quint32 crc = qToBigEndian(cacheCrc(value));
    file.append(reinterpret_cast<const char *>(&crc), 4);
    file.append(value);
    return file;
}

// Keys come from features and may hold any character: the file name is their UTF-8 in hex.
QString cacheFileName(const QString &key)
{
    // Hex doubles the length: "ab" becomes "6162.entry", and a key of kMaxKeyBytes gives 240 + 6 =
    // 246 characters, under the usual file name limit of 255 bytes.
    return QString::fromLatin1(key.toUtf8().toHex()) + QLatin1String(CacheStore::kEntrySuffix);
}

std::optional<QString> cacheKeyOf(const QString &fileName)
{
    // sizeof counts the closing zero, hence 7 - 1 = 6 characters to cut. The name must be at least
    // that long, which the filter in index() ensures.
    const QString hex = fileName.chopped(int(sizeof(CacheStore::kEntrySuffix) - 1));
    static const QRegularExpression pattern(QStringLiteral("^(?:[0-9a-f]{2})+$"));
    if (!pattern.match(hex).hasMatch())
        return std::nullopt;
    const QByteArray utf8 = QByteArray::fromHex(hex.toLatin1());
    if (utf8.size() > CacheStore::kMaxKeyBytes)
        return std::nullopt;
    return QString::fromUtf8(utf8);
}

// `value` is filled only for Value and `problem` only for Unreadable; a missing file carries
// neither.
struct CacheEntryRead {
    enum class Outcome { Missing, Value, Unreadable };
    Outcome outcome = Outcome::Missing;
    QByteArray value;
    QString problem;
};

// Only a plain file within the bound is read: never a link, and nothing that could block.
CacheEntryRead readCacheEntry(const QString &path, qint64 maxValueBytes)
{
    auto unreadable = [&](const QString &problem) {
        return CacheEntryRead{CacheEntryRead::Outcome::Unreadable, {}, problem + QStringLiteral(": ") + path};
    };
    PlainFileRead entry = readPlainFile(path, kCacheHeaderBytes + maxValueBytes);
    switch (entry.kind) {
    case PlainFileRead::Kind::Missing:
        return {};
    case PlainFileRead::Kind::Failed:
        return unreadable(QStringLiteral("cache entry cannot be read (errno %1)").arg(entry.error));
    case PlainFileRead::Kind::Foreign:
        return unreadable(QStringLiteral("cache entry is not a plain file within its bound"));
    case PlainFileRead::Kind::Plain:
        break;
    }
    const QByteArray &file = entry.content;
    // The size test must come first, as the checksum is then read from offsets 8 to 11 unchecked.
    // A file of exactly 12 bytes passes and holds an empty value.
    if (file.size() < kCacheHeaderBytes || !file.startsWith(kCacheEntryMagic))
        return unreadable(QStringLiteral("cache entry is torn or not ours"));
    const quint32 crc = qFromBigEndian<quint32>(file.constData() + 8);
    if (cacheCrc(file, kCacheHeaderBytes) != crc)
        return unreadable(QStringLiteral("cache entry does not match its checksum"));
    return {CacheEntryRead::Outcome::Value, file.mid(kCacheHeaderBytes), {}};
}

// ENOENT counts as success, because a queued removal or stamp may concern a file that is already
// gone or was never written. Pass the system call's result directly: another call in between could
// overwrite errno.
void throwUnlessGone(int result, const char *action, const QString &path)
{
    if (result != 0 && errno != ENOENT)
        throw FileSystemException(QLatin1String(action), path, errno);
}

} // namespace

// The clock is chosen from m_options, not from the moved-from parameter; this relies on m_options
// being declared before m_clock.
CacheStore::CacheStore(Options options)
    : m_options(std::move(options)), m_clock(m_options.clock ? *m_options.clock : Clock::instance())
{
    if (m_options.bounds.maxEntries < 1 || m_options.bounds.maxBytes < 0)
        throw std::invalid_argument("a feature cache keeps at least one entry");
    WriteBehind::Owner owner;
    owner.prepare = [this]() -> WriteBehind::Job {
        // m_pending is left empty for changes made during the write, while m_writing still answers
        // reads of the values being written.
        m_writing = std::exchange(m_pending, {});
        QList<std::pair<QString, Change>> changes;
        for (auto it = m_writing.cbegin(); it != m_writing.cend(); ++it)
            changes.append({filePath(it.key()), it.value()});
        // The job owns its list, with the paths already resolved, so it touches no member of the
        // store while it runs.
        return [changes = std::move(changes)] {
            // A throw skips the rest of the list, and the whole batch is then queued again.
            // Repeating the part already done is harmless: a write replaces the file and a removal
            // accepts that it is gone.
            for (const auto &[path, change] : changes) {
                const QByteArray name = QFile::encodeName(path);
                if (change.kind == Change::Kind::Write) {
                    AtomicFileWrite{path, encodeCacheEntry(change.value), QStringLiteral("cache entry"), change.stamp}
                        .run();
                } else if (change.kind == Change::Kind::Remove) {
                    throwUnlessGone(::unlink(name.constData()), "Cannot remove cache entry", path);
                } else {
                    const qint64 ms = change.stamp.toMSecsSinceEpoch();
                    // Access and modification time both get the stamp: 5123 ms becomes 5 s and
                    // 123000000 ns.
                    const struct timespec times[2] = {{ms / 1000, (ms % 1000) * 1000000},
                                                      {ms / 1000, (ms % 1000) * 1000000}};
                    throwUnlessGone(::utimensat(AT_FDCWD, name.constData(), times, AT_SYMLINK_NOFOLLOW),
                                    "Cannot stamp cache entry", path);
                }
            }
        };
    };
    owner.settled = [this](const std::exception_ptr &error) {
        // A failed write's changes go back in line, behind any newer change of the same entry; a
        // later read only moves the entry's time.
        if (error) {
            for (auto it = m_writing.cbegin(); it != m_writing.cend(); ++it) {
                const auto pending = m_pending.find(it.key());
                if (pending == m_pending.end()) {
                    m_pending.insert(it.key(), it.value());
                } else if (pending->kind == Change::Kind::Touch) {
                    // The bytes come from the failed write and the time from the newer read: a
                    // write stamped 1000 under a touch stamped 5000 is queued again as a write
                    // stamped 5000.
                    const QDateTime stamp = pending->stamp;
                    *pending = it.value();
                    pending->stamp = stamp;
                }
            }
        }
        m_writing.clear();
    };
    owner.reportFailure = m_options.reportWriteFailure;
    m_writer = std::make_unique<WriteBehind>(std::move(owner), m_clock, FileKeyValueBox::kFlushDelay);
    // Must follow the creation of m_writer, since evicting entries here already queues removals
    // and marks the writer.
    index();
}

CacheStore::~CacheStore()
{
    close();
}

void CacheStore::index()
{
    const QString &directory = m_options.directory;
    if (!QDir().mkpath(directory))
        qWarning().noquote() << "[CacheStore] cannot create the cache folder" << directory;
    for (const QString &path : removeStaleTemporarySiblings(directory, QString::fromLatin1(kEntrySuffix)))
        qInfo().noquote() << "[CacheStore] removed a stale temporary copy:" << path;
    struct Found {
        QString key;
        qint64 bytes;
        qint64 modified;
    };
    QList<Found> found;
    const QDir dir(directory);
    for (const QString &name :
         dir.entryList({QStringLiteral("*") + QString::fromLatin1(kEntrySuffix)}, QDir::Files | QDir::Hidden | QDir::System)) {
        const auto key = cacheKeyOf(name);
        struct stat info {};
        // Only plain files are entries; a link in an entry's place is replaced by the next write.
        if (!key || ::lstat(QFile::encodeName(dir.filePath(name)).constData(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        // A file shorter than the header counts as 0 bytes rather than a negative size. Contents
        // are not checked here; a damaged file is found when get() reads it.
        const qint64 bytes = std::max<qint64>(0, info.st_size - kCacheHeaderBytes);
        found.append({*key, bytes, qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000});
    }
    // Oldest first, so the counter below rebuilds the order of use: files modified at 5000 and
    // 7000 ms get uses 1 and 2. The key settles equal times, which keeps the order repeatable.
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        return a.modified != b.modified ? a.modified < b.modified : a.key < b.key;
    });
    for (const Found &entry : found) {
        m_entries.insert(entry.key, Entry{entry.bytes, ++m_uses});
        m_totalBytes += entry.bytes;
    }
    evictPastBounds();
}

QString CacheStore::filePath(const QString &key) const
{
    return QDir(m_options.directory).filePath(cacheFileName(key));
}

void CacheStore::put(const QString &key, const QByteArray &value)
{
    if (key.isEmpty() || key.toUtf8().size() > kMaxKeyBytes)
        throw std::invalid_argument("a feature cache key is empty or too long");
    if (m_options.bounds.maxBytes > 0 && value.size() > m_options.bounds.maxBytes) {
        // Removing the old value keeps a later get() from returning outdated data for this key.
        remove(key);
        return;
    }
    Entry &entry = m_entries[key];
    // A new entry starts at 0 bytes, so one line serves both cases: replacing 100 bytes with 40
    // adds -60. `entry` must not be used after the eviction below, which alters the hash.
    m_totalBytes += value.size() - entry.bytes;
    entry.bytes = value.size();
    entry.lastUse = ++m_uses;
    change(key, Change{Change::Kind::Write, value, m_clock.wallNow()});
    evictPastBounds();
}

std::optional<QByteArray> CacheStore::pendingValue(const QString &key, bool *known) const
{
    // m_pending is searched first because its changes are newer. A touch holds no value, so the
    // search goes on to the write under way and then, in get(), to the file.
    for (const QHash<QString, Change> *changes : {&m_pending, &m_writing}) {
        const auto it = changes->constFind(key);
        if (it == changes->constEnd() || it->kind == Change::Kind::Touch)
            continue;
        *known = true;
        // A removal is known but has no value, which tells the caller not to read the file that
        // may still be there.
        return it->kind == Change::Kind::Write ? std::optional<QByteArray>(it->value) : std::nullopt;
    }
    *known = false;
    return std::nullopt;
}

std::optional<QByteArray> CacheStore::get(const QString &key)
{
    if (!m_entries.contains(key))
        return std::nullopt;
    bool known = false;
    std::optional<QByteArray> value = pendingValue(key, &known);
    if (!known) {
        const qint64 limit = m_options.bounds.maxBytes > 0 ? m_options.bounds.maxBytes : kMaxValueBytes;
        CacheEntryRead read = readCacheEntry(filePath(key), limit);
        if (read.outcome != CacheEntryRead::Outcome::Value) {
            if (read.outcome == CacheEntryRead::Outcome::Unreadable) {
                qWarning().noquote() << "[CacheStore] dropped an unreadable entry:" << read.problem;
                if (m_options.reportCorruptEntry)
                    m_options.reportCorruptEntry(read.problem, key);
            }
            // A missing file also ends here, without a report, so that the index and the byte
            // total stop counting it.
            remove(key);
            return std::nullopt;
        }
        value = std::move(read.value);
    }
    if (m_options.bounds.recency == CacheBounds::Recency::Used)
        renew(key);
    return value;
}

void CacheStore::renew(const QString &key)
{
    m_entries[key].lastUse = ++m_uses;
    const auto pending = m_pending.find(key);
    // A queued write keeps its bytes and only gets a later stamp; inserting a touch over it would
    // lose the value.
    if (pending != m_pending.end())
        pending->stamp = m_clock.wallNow();
    else
        change(key, Change{Change::Kind::Touch, {}, m_clock.wallNow()});
}

QStringList CacheStore::keys() const
{
    QStringList keys = m_entries.keys();
    std::sort(keys.begin(), keys.end(),
              [&](const QString &a, const QString &b) { return m_entries.value(a).lastUse < m_entries.value(b).lastUse; });
    return keys;
}

void CacheStore::remove(const QString &key)
{
    const auto it = m_entries.constFind(key);
    if (it == m_entries.constEnd())
        return;
    const QString doomed = key; // `key` may be the entry's own, gone with it
    m_totalBytes -= it->bytes;
    m_entries.erase(it);
    change(doomed, Change{Change::Kind::Remove, {}, {}});
}

void CacheStore::clear()
{
    for (const QString &key : m_entries.keys())
        remove(key);
}

void CacheStore::evictPastBounds()
{
    const CacheBounds &bounds = m_options.bounds;
    // Ends at the latest when the index is empty, as the total is then 0, so min_element finds an
    // entry on each pass. An entry just put has the highest use and fits the byte bound alone, so
    // it is not evicted.
    while (m_entries.size() > bounds.maxEntries || (bounds.maxBytes > 0 && m_totalBytes > bounds.maxBytes)) {
        const auto oldest = std::min_element(m_entries.cbegin(), m_entries.cend(), [](const Entry &a, const Entry &b) {
            return a.lastUse < b.lastUse;
        });
        remove(oldest.key());
    }
}

void CacheStore::change(const QString &key, Change change)
{
    // Replaces an earlier queued change of the same key, so only the last one reaches the disk.
    m_pending.insert(key, std::move(change));
    m_writer->markChanged();
}

QFuture<void> CacheStore::flush()
{
    return m_writer->flush();
}

void CacheStore::close()
{
    m_writer->close();
}

} // namespace kestrevan
