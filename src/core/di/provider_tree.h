#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kestrevan {

// The registry of change-notifying providers that sit above the root view. It holds three kinds
// of entry, in a fixed order:
//   existing  an object made elsewhere (a process-wide service); exposed, never disposed;
//   created   made by its factory the first time anything reads it; disposed with the tree;
//   proxy     created like the above; its update step runs right after creation and again at the
//             next read (or the next event-loop turn) after one of the providers it depends on
//             has notified. The update step never replaces the object.
// A provider's factory and update step may read only the entries above it. Providers notify
// through a signal named `changed()`; the tree re-emits it as providerChanged(key).
class ProviderTree final : public QObject {
    Q_OBJECT

public:
    enum class Kind { Existing, Created, Proxy };
    using Factory = std::function<std::unique_ptr<QObject>(ProviderTree &)>;
    using Update = std::function<void(ProviderTree &, QObject &)>;

    struct Entry {
        QByteArray key; // the provided type's class name
        Kind kind = Kind::Existing;
        QObject *value = nullptr; // existing only; may be null (an absent service)
        Factory factory{};
        QList<QByteArray> dependsOn{};
        Update update{};
    };

    template <class T> static QByteArray keyOf() { return QByteArray(T::staticMetaObject.className()); }

    static Entry existing(const QByteArray &key, QObject *value);
    template <class T> static Entry existing(T *value) { return existing(keyOf<T>(), value); }

    template <class T> static Entry created(std::function<std::unique_ptr<T>(ProviderTree &)> factory)
    {
        Entry entry;
        entry.key = keyOf<T>();
        entry.kind = Kind::Created;
        entry.factory = [factory = std::move(factory)](ProviderTree &tree) -> std::unique_ptr<QObject> {
            return factory(tree);
        };
        return entry;
    }

    template <class T>
    static Entry proxy(QList<QByteArray> dependsOn, std::function<std::unique_ptr<T>(ProviderTree &)> factory,
                       std::function<void(ProviderTree &, T &)> update)
    {
        Entry entry = created<T>(std::move(factory));
        entry.kind = Kind::Proxy;
        entry.dependsOn = std::move(dependsOn);
        entry.update = [update = std::move(update)](ProviderTree &tree, QObject &object) {
            update(tree, static_cast<T &>(object));
        };
        return entry;
    }

    // Throws std::invalid_argument for a repeated key or a dependency that is not above its entry.
    explicit ProviderTree(QList<Entry> entries, QObject *parent = nullptr);
    // Disposes the created objects, the lowest first.
    ~ProviderTree() override;
    ProviderTree(const ProviderTree &) = delete;
    ProviderTree &operator=(const ProviderTree &) = delete;

    // The object under `key`, created and brought up to date first. Null only for an existing
    // entry without a value. Throws std::out_of_range for an unknown key and std::logic_error when
    // a factory or update step reads an entry that is not above its own.
    QObject *readObject(const QByteArray &key);

    template <class T> T &read()
    {
        QObject *object = readObject(keyOf<T>());
        if (!object)
            throw std::logic_error("ProviderTree: " + keyOf<T>().toStdString() + " has no value");
        return *static_cast<T *>(object);
    }
    // Like read(), but null for an absent value.
    template <class T> T *find() { return static_cast<T *>(readObject(keyOf<T>())); }

    bool contains(const QByteArray &key) const { return indexOf(key) >= 0; }
    bool isCreated(const QByteArray &key) const;
    QList<QByteArray> keys() const;

    // Runs every pending update step, in list order.
    void flushUpdates();

signals:
    void providerChanged(const QByteArray &key);

private slots:
    void onProviderChanged();

private:
    struct Slot {
        Entry entry;
        std::unique_ptr<QObject> owned;
        QPointer<QObject> object; // an existing value may go first
        bool created = false;
        bool dirty = false;
        bool updating = false;
    };

    int indexOf(const QByteArray &key) const;
    QObject *bring(int index);
    void create(int index);
    void runUpdate(int index);
    void watch(int index);
    void scheduleFlush();

    std::vector<Slot> m_slots;
    std::vector<int> m_readers; // entries whose factory or update step is running
    bool m_flushScheduled = false;
};

} // namespace kestrevan
