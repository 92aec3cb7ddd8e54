#include "core/di/provider_tree.h"

#include <QMetaMethod>

namespace kestrevan {

ProviderTree::Entry ProviderTree::existing(const QByteArray &key, QObject *value)
{
    Entry entry;
    entry.key = key;
    entry.kind = Kind::Existing;
    entry.value = value;
    return entry;
}

ProviderTree::ProviderTree(QList<Entry> entries, QObject *parent) : QObject(parent)
{
    m_slots.reserve(size_t(entries.size()));
    for (Entry &entry : entries) {
        if (contains(entry.key))
            throw std::invalid_argument("ProviderTree: " + entry.key.toStdString() + " is listed twice");
        for (const QByteArray &dependency : entry.dependsOn) {
            if (!contains(dependency))
                throw std::invalid_argument("ProviderTree: " + entry.key.toStdString() + " depends on " +
                                            dependency.toStdString() + ", which is not above it");
        }
        Slot slot;
        slot.entry = std::move(entry);
        m_slots.push_back(std::move(slot));
    }
    for (int i = 0; i < int(m_slots.size()); ++i) {
        Slot &slot = m_slots[size_t(i)];
        if (slot.entry.kind == Kind::Existing) {
            slot.object = slot.entry.value;
            slot.created = true;
            watch(i);
        }
    }
}

ProviderTree::~ProviderTree()
{
    // Lowest first: a provider may hold on to the ones above it until it goes.
    for (auto it = m_slots.rbegin(); it != m_slots.rend(); ++it) {
        if (it->object)
            disconnect(it->object, nullptr, this, nullptr);
        it->object = nullptr;
        it->owned.reset();
    }
}

int ProviderTree::indexOf(const QByteArray &key) const
{
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].entry.key == key)
            return int(i);
    }
    return -1;
}

bool ProviderTree::isCreated(const QByteArray &key) const
{
    const int index = indexOf(key);
    return index >= 0 && m_slots[size_t(index)].created;
}

QList<QByteArray> ProviderTree::keys() const
{
    QList<QByteArray> keys;
    for (const Slot &slot : m_slots)
        keys.append(slot.entry.key);
    return keys;
}

QObject *ProviderTree::readObject(const QByteArray &key)
{
    const int index = indexOf(key);
    if (index < 0)
        throw std::out_of_range("ProviderTree: no provider " + key.toStdString());
    if (!m_readers.empty() && index >= m_readers.back()) {
        throw std::logic_error("ProviderTree: " + m_slots[size_t(m_readers.back())].entry.key.toStdString() +
                               " reads " + key.toStdString() + ", which is not above it");
    }
    return bring(index);
}

QObject *ProviderTree::bring(int index)
{
    Slot &slot = m_slots[size_t(index)];
    if (!slot.created)
        create(index);
    else if (slot.dirty)
        runUpdate(index);
    return m_slots[size_t(index)].object;
}

void ProviderTree::create(int index)
{
    m_readers.push_back(index);
    std::unique_ptr<QObject> object;
    try {
        object = m_slots[size_t(index)].entry.factory(*this);
    } catch (...) {
        m_readers.pop_back();
        throw;
    }
    m_readers.pop_back();
    Slot &slot = m_slots[size_t(index)];
    if (!object)
        throw std::logic_error("ProviderTree: the factory of " + slot.entry.key.toStdString() + " made nothing");
    slot.object = object.get();
    slot.owned = std::move(object);
    slot.created = true;
    watch(index);
    if (slot.entry.kind == Kind::Proxy)
        runUpdate(index);
}

void ProviderTree::runUpdate(int index)
{
    Slot &slot = m_slots[size_t(index)];
    if (slot.updating)
        return; // a notification from inside its own update step
    slot.dirty = false;
    slot.updating = true;
    m_readers.push_back(index);
    try {
        slot.entry.update(*this, *slot.object);
    } catch (...) {
        m_readers.pop_back();
        m_slots[size_t(index)].updating = false;
        throw;
    }
    m_readers.pop_back();
    m_slots[size_t(index)].updating = false;
}

void ProviderTree::watch(int index)
{
    QObject *object = m_slots[size_t(index)].object;
    if (!object)
        return;
    const int signal = object->metaObject()->indexOfSignal("changed()");
    if (signal < 0)
        return;
    const int slot = metaObject()->indexOfSlot("onProviderChanged()");
    connect(object, object->metaObject()->method(signal), this, metaObject()->method(slot));
}

void ProviderTree::onProviderChanged()
{
    QObject *source = sender();
    int index = -1;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].object == source)
            index = int(i);
    }
    if (index < 0)
        return;
    const QByteArray key = m_slots[size_t(index)].entry.key;
    bool marked = false;
    for (Slot &slot : m_slots) {
        if (slot.created && slot.entry.kind == Kind::Proxy && slot.entry.dependsOn.contains(key)) {
            slot.dirty = true;
            marked = true;
        }
    }
    if (marked)
        scheduleFlush();
    emit providerChanged(key);
}

void ProviderTree::scheduleFlush()
{
    // The readers of a notifying provider re-read it on the next turn; so do the proxies here,
    // so an update reaches a provider even when nothing reads it in between.
    if (m_flushScheduled)
        return;
    m_flushScheduled = true;
    QMetaObject::invokeMethod(this, &ProviderTree::flushUpdates, Qt::QueuedConnection);
}

void ProviderTree::flushUpdates()
{
    m_flushScheduled = false;
    // One pass in list order suffices: a proxy that notifies during its update marks only the
    // proxies below it, which this pass has not reached yet.
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].created && m_slots[i].dirty)
            runUpdate(int(i));
    }
}

} // namespace kestrevan
