#pragma once

#include "core/services/key_value_box.h"

#include <QJsonObject>
#include <QMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class Clock;
class WriteBehind;

// A box kept as one JSON object in "<name>.box.json". A write puts the whole box in a temporary
// sibling "<file>.XXXXXX" (mode 0600: boxes hold tokens), syncs it once and renames it over the
// file, so a write that is cut short leaves the previous content intact; the rename replaces the
// entry itself, so a link put in the file's place is replaced, never written through. Reads are
// served from memory.
class FileKeyValueBox final : public KeyValueBox {
public:
    static constexpr char kFileSuffix[] = ".box.json";
    // The largest box file read: boxes hold settings and tokens, far below this.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    // How changes reach the file.
    enum class Writes {
        // Written and synced on the caller's thread before the change returns; a failure is
        // thrown and leaves the box unchanged.
        Immediate,
        // The change is made in memory at once (a read right after sees it) and a worker writes
        // the newest state within kFlushDelay, at flush() or at close(). A failed write keeps the
        // change in memory, is told to onWriteFailed (once, until a write succeeds again) and is
        // tried again at the next flush.
        Deferred,
    };
    // The longest a deferred change waits before its write starts, on the box's clock.
    static constexpr std::chrono::milliseconds kFlushDelay{500};

    struct WriteOptions {
        Writes writes = Writes::Immediate;
        Clock *clock = nullptr; // default: the process clock
        std::function<void(const QString &error)> onWriteFailed{};
    };

    // Opens the box `name` in `directory`; a missing file is an empty box. Anything else that does
    // not hold a box is moved aside to "<file>.corrupt-<local time>" unread and the box starts
    // empty; recoveredFrom() then names the moved entry. That covers content that is not a JSON
    // object, and an entry that is not a plain file (a link, followed or not, a folder, a fifo,
    // a device) or is larger than kMaxFileBytes. Never blocks. Throws FileSystemException when
    // the entry cannot be inspected, read or moved aside.
    static std::unique_ptr<FileKeyValueBox> open(const QString &directory, const QString &name);
    static std::unique_ptr<FileKeyValueBox> open(const QString &directory, const QString &name,
                                                 const WriteOptions &writes);
    ~FileKeyValueBox() override;

    // Deletes the temporary copies a write cut short by a crash left in `directory` (plain files
    // named "<box file>.XXXXXX"); returns their paths. Only for the holder of the store's lock:
    // another process's write in progress would lose its copy.
    static QStringList removeStaleTemporaryCopies(const QString &directory);

    QString name() const override { return m_name; }
    QString filePath() const { return m_path; }
    std::optional<QString> recoveredFrom() const { return m_recoveredFrom; }

    std::optional<QJsonValue> get(const QString &key) const override;
    bool contains(const QString &key) const override { return m_values.contains(key); }
    QStringList keys() const override;

    // Immediate writes throw FileSystemException when the file cannot be written; the box is then
    // unchanged.
    void put(const QString &key, const QJsonValue &value) override;
    void remove(const QStringList &keys) override;
    void clear() override;
    void compact() override;

    QFuture<void> flush() override;
    // Deferred writes: what is pending is written before this returns, and later changes are
    // written at once on the caller's thread.
    void close() override;

    // Test hook: runs after the new content is written and before it replaces the file. Throwing
    // from it stands for a write cut short (a crash, a full disk).
    void setBeforeReplaceHookForTesting(std::function<void()> hook) { m_beforeReplace = std::move(hook); }

private:
    // A map of values rather than a QJsonObject: a change to a large box, or one holding large
    // values, then costs the caller a few pointers, not a copy of every value's bytes.
    using Values = QMap<QString, QJsonValue>;

    FileKeyValueBox(QString name, QString path, const QJsonObject &values, std::optional<QString> recoveredFrom);

    static QByteArray encode(const Values &values);
    void save(const Values &values);
    void startDeferredWrites(const WriteOptions &options);

    QString m_name;
    QString m_path;
    Values m_values;
    std::optional<QString> m_recoveredFrom;
    std::function<void()> m_beforeReplace;
    std::unique_ptr<WriteBehind> m_writer; // deferred writes only
};

} // namespace kestrevan
